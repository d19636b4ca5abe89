#include "image/orientation.h"

#include <QColorSpace>
#include <QTransform>

#include <algorithm>

namespace {

QImage TurnedQuarter(const QImage& image, qreal degrees)
{
    QImage turned = image.transformed(QTransform().rotate(degrees));
    // Qt 6.4's transformed() drops the colour space; the pixels are the same
    // colours, only placed elsewhere, so they keep the profile they were in.
    turned.setColorSpace(image.colorSpace());
    return turned;
}

} // namespace

QImage Oriented(const QImage& image, QImageIOHandler::Transformations turn)
{
    if (turn == QImageIOHandler::TransformationRotate270)
        return TurnedQuarter(image, 270);
    QImage oriented = image.mirrored(turn & QImageIOHandler::TransformationMirror,
                                     turn & QImageIOHandler::TransformationFlip);
    if (turn & QImageIOHandler::TransformationRotate90)
        oriented = TurnedQuarter(oriented, 90);
    return oriented;
}

QImage Unoriented(const QImage& image, QImageIOHandler::Transformations turn)
{
    QImage stored = image;
    if (turn & QImageIOHandler::TransformationRotate90)
        stored = TurnedQuarter(stored, 270);
    return stored.mirrored(turn & QImageIOHandler::TransformationMirror, turn & QImageIOHandler::TransformationFlip);
}

QSize ShownSize(QSize stored, QImageIOHandler::Transformations turn)
{
    return turn & QImageIOHandler::TransformationRotate90 ? stored.transposed() : stored;
}

namespace {

// Where Oriented moves the stored pixel `at`: mirrored first, then turned a quarter
// clockwise. (Rotate270 is all three at once.)
QPoint ShownPixel(QPoint at, QSize stored, QImageIOHandler::Transformations turn)
{
    const int x = turn & QImageIOHandler::TransformationMirror ? stored.width() - 1 - at.x() : at.x();
    const int y = turn & QImageIOHandler::TransformationFlip ? stored.height() - 1 - at.y() : at.y();
    if (turn & QImageIOHandler::TransformationRotate90)
        return {stored.height() - 1 - y, x};
    return {x, y};
}

// The stored pixel Oriented moves to `at`.
QPoint StoredPixel(QPoint at, QSize stored, QImageIOHandler::Transformations turn)
{
    QPoint mirrored = at;
    if (turn & QImageIOHandler::TransformationRotate90)
        mirrored = {at.y(), stored.height() - 1 - at.x()};
    const int x = turn & QImageIOHandler::TransformationMirror ? stored.width() - 1 - mirrored.x() : mirrored.x();
    const int y = turn & QImageIOHandler::TransformationFlip ? stored.height() - 1 - mirrored.y() : mirrored.y();
    return {x, y};
}

// The rectangle whose opposite corners are the pixels `a` and `b`.
QRect Spanning(QPoint a, QPoint b)
{
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

} // namespace

QRect StoredRect(QRect shown, QSize stored, QImageIOHandler::Transformations turn)
{
    if (shown.isEmpty())
        return {};
    return Spanning(StoredPixel(shown.topLeft(), stored, turn), StoredPixel(shown.bottomRight(), stored, turn));
}

QRect ShownRect(QRect stored, QSize storedSize, QImageIOHandler::Transformations turn)
{
    if (stored.isEmpty())
        return {};
    return Spanning(ShownPixel(stored.topLeft(), storedSize, turn), ShownPixel(stored.bottomRight(), storedSize, turn));
}

QImageIOHandler::Transformations TurnOfOrientation(std::uint16_t orientation)
{
    switch (orientation) {
    case 2:
        return QImageIOHandler::TransformationMirror;
    case 3:
        return QImageIOHandler::TransformationRotate180;
    case 4:
        return QImageIOHandler::TransformationFlip;
    case 5: // rows and columns swapped: flipped, then turned
        return QImageIOHandler::TransformationFlipAndRotate90;
    case 6:
        return QImageIOHandler::TransformationRotate90;
    case 7: // swapped the other way: mirrored, then turned
        return QImageIOHandler::TransformationMirrorAndRotate90;
    case 8:
        return QImageIOHandler::TransformationRotate270;
    default:
        return QImageIOHandler::TransformationNone;
    }
}

std::uint16_t OrientationOfTurn(QImageIOHandler::Transformations turn)
{
    // Searched in TurnOfOrientation's table so the mapping is written once.
    for (std::uint16_t orientation = 2; orientation <= 8; ++orientation) {
        if (TurnOfOrientation(orientation) == turn)
            return orientation;
    }
    return 1;
}
