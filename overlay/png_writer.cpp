/*
 * Writes an image as PNG through Qt's writer, refusing null images.
 */
#include "overlay/png_writer.h"

#include <QImageWriter>

bool WritePng(const QImage& image, QIODevice& out)
{
    if (image.isNull())
        return false;
    QImageWriter writer(&out, "png");
    return writer.write(image);
}
