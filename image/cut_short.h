#pragma once

#include <QByteArray>
#include <QFile>

// Qt's JPEG and BMP decoders give an image cut short with its missing part filled
// in (grey at the bottom of a JPEG, black in a BMP) and report success. Whether
// the file, whose first bytes are `fileStart`, is a JPEG file that ends before
// the marker that ends its image, or an uncompressed BMP file shorter than its
// header says its pixels are. Any other file is not judged: false.
bool IsCutShort(QFile& file, const QByteArray& fileStart);
