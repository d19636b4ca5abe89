#pragma once

#include <QtGlobal>

#include <span>

// Qt's JPEG decoder gives an image cut short with its missing part filled in grey
// and reports success: libjpeg decodes a file that ends early as if its end marker
// had been there, and Qt passes on the warning only as a message. Whether the JPEG
// file `jpeg`, whole, ends before the marker that ends its image. (BMP and GIF
// files have checks of their own, in bmp_file.cpp and gif_file.cpp.)
bool JpegEndsEarly(std::span<const uchar> jpeg);
