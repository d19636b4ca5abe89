#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

// `path` as the application hands it to WritePng: decoded, in Format_RGB32 (what
// a JPEG decodes to), with a line of text drawn near the bottom. Null if unreadable.
inline QImage CaptionedImage(const QString& path)
{
    QImage image = QImage(path).convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return image;
    QPainter painter(&image);
    QFont font("Liberation Sans");
    font.setPixelSize(image.height() / 20);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(image.rect().adjusted(0, 0, 0, -image.height() / 20),
                     Qt::AlignHCenter | Qt::AlignBottom, "Plage de l'Espiguette, août 2026");
    return image;
}
