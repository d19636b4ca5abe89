#pragma once

#include "png/png_filter.h"

#include <QIODevice>
#include <QImage>

// How image data is compressed: the row filter and the libdeflate level (0 to 12).
struct PngEncoding {
    PngFilter filter;
    int level;
};

// WritePng with a chosen encoding, so that bench/ can compare encodings; the
// application writes through WritePng. Same output layout, same threads, same
// failures.
bool EncodePng(QImage image, QIODevice& out, PngEncoding encoding, unsigned threads = 1);
