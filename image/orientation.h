#pragma once

#include <QImage>
#include <QImageIOHandler>

// Turns a decoded image the way its file says it is to be seen, in the order Qt's
// own readers apply one: mirrored first, then turned a quarter.
QImage Oriented(const QImage& image, QImageIOHandler::Transformations turn);
