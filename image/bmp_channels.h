#pragma once

#include <QByteArray>
#include <QImage>

// Qt 6.4's BMP decoder shifts the channels of 16-bit pixels into place instead of
// scaling them: a 5-bit channel at its top, 31, comes out as 248, not 255. Given the
// first bytes of the file (its headers) and the image Qt decoded from it, spreads
// each such channel over the full 0-255 range. Does nothing for any other file.
void ExpandShortBmpChannels(const QByteArray& fileStart, QImage& image);

// How many of the file's first bytes ExpandShortBmpChannels looks at.
inline constexpr int kBmpHeaderBytes = 14 + 40 + 12;
