#pragma once

#include <QImage>
#include <QImageIOHandler>

#include <cstdint>

// Turns a decoded image the way its file says it is to be seen, in the order Qt's
// own readers apply one: mirrored first, then turned a quarter.
QImage Oriented(const QImage& image, QImageIOHandler::Transformations turn);

// An orientation tag's value (TIFF's and EXIF's numbering, 1 to 8) as Qt's readers
// name the turn it asks for; none for any other value.
QImageIOHandler::Transformations TurnOfOrientation(std::uint16_t orientation);
