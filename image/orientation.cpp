#include "image/orientation.h"

#include <QColorSpace>
#include <QTransform>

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
