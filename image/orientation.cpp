/*
 * Mirrors the image first, then turns it, as the bits of `turn` say.
 */
#include "image/orientation.h"

#include <QTransform>

QImage Oriented(const QImage& image, QImageIOHandler::Transformations turn)
{
    // Rotate270 sets all three bits (180 + 90 degrees): one turn spares the mirroring.
    if (turn == QImageIOHandler::TransformationRotate270)
        return image.transformed(QTransform().rotate(270));
    QImage oriented = image.mirrored(turn & QImageIOHandler::TransformationMirror,
                                     turn & QImageIOHandler::TransformationFlip);
    if (turn & QImageIOHandler::TransformationRotate90)
        oriented = oriented.transformed(QTransform().rotate(90));
    return oriented;
}
