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
