#pragma once

#include <QImage>
#include <QImageIOHandler>
#include <QRect>
#include <QSize>

#include <cstdint>

// Turns a decoded image the way its file says it is to be seen, in the order Qt's
// own readers apply one: mirrored first, then turned a quarter.
QImage Oriented(const QImage& image, QImageIOHandler::Transformations turn);

// The inverse of Oriented: the image as its file stores it, from the one shown.
QImage Unoriented(const QImage& image, QImageIOHandler::Transformations turn);

// The size of a stored picture of `stored` pixels as shown.
QSize ShownSize(QSize stored, QImageIOHandler::Transformations turn);

// Where a rectangle of the picture shown lies in the one stored, of `stored`
// pixels, and back: the pixels Oriented moves there.
QRect StoredRect(QRect shown, QSize stored, QImageIOHandler::Transformations turn);
QRect ShownRect(QRect stored, QSize storedSize, QImageIOHandler::Transformations turn);

// An orientation tag's value (TIFF's and EXIF's numbering, 1 to 8) as Qt's readers
// name the turn it asks for; none for any other value.
QImageIOHandler::Transformations TurnOfOrientation(std::uint16_t orientation);

// The inverse of TurnOfOrientation: the orientation tag's value (1 to 8) that asks
// for `turn`; 1 for a turn no value asks for.
std::uint16_t OrientationOfTurn(QImageIOHandler::Transformations turn);
