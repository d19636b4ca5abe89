#pragma once

#include "jpeg/source_coefficients.h"

#include <QByteArray>
#include <QIODevice>

#include <vector>

// One APPn or COM segment of the file written: its marker and what follows its
// length.
struct JpegSegment {
    int marker;  // JPEG_APP0 + n, or JPEG_COM
    QByteArray bytes;
};

// The source's APPn and COM segments, in the order the file holds them.
std::vector<JpegSegment> SourceSegments(const SourceCoefficients& source);

// Writes `source`'s coefficients to `out` as a JPEG, with `segments` after its
// start in that order: nothing else of the source's markers, no JFIF or Adobe
// segment of libjpeg's own. A progressive source stays progressive (libjpeg's
// simple progression), a restart interval is kept, and the Huffman tables are made
// for the picture's own coefficients (an arithmetic-coded source is written with
// them: every viewer reads Huffman coding). Looks at the thread's decode stop at
// each row of blocks.
enum class KeptJpegWrite {
    kWritten,
    kNotWritten,    // `out` refused a write (its device says why), the stop came, or
                    // memory ran short
    kNotTranscoded, // libjpeg will not write these coefficients (a damaged file's
                    // beyond baseline's range, which its decoder reads all the same)
};
KeptJpegWrite WriteKeptJpeg(SourceCoefficients& source, const std::vector<JpegSegment>& segments, QIODevice& out);
