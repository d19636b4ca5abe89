#pragma once

#include "jpeg/mcu_grid.h"
#include "jpeg/source_coefficients.h"

#include <QImage>
#include <QPoint>

#include <functional>

// Draws on a part of the stored picture: `part` holds its pixels as the decoder
// gives them (RGB32), from the stored picture's pixel `origin` on; the drawing is
// left in `part`, the same size.
using DrawOnStoredPart = std::function<void(QImage& part, QPoint origin)>;

// Codes again the MCUs `span` of `source`, with `draw`'s drawing on them, in place
// of their coefficients; every other block keeps its own. Their pixels are decoded
// with a margin of one MCU around them (WithMargin), so that the decoder's
// upsampling of their chroma sees the neighbours it sees in the whole picture, and
// their pixels are those of the whole picture's decoding; the margin's blocks are
// not pasted. Coded with the source's own quantisation tables, sampling factors and
// component ids. False where libjpeg fails, or memory for the part cannot be had.
bool RecodeMcus(SourceCoefficients& source, McuSpan span, const DrawOnStoredPart& draw);
