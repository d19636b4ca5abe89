// The same work as glyphane-batch -j 1, saved with Qt's own PNG writer instead of
// ours: what the run would cost without it.
//
//   qt_png_batch LIST X Y POINTS #RRGGBB
#include "drawing/text_drawing.h"
#include "drawing/text_font.h"
#include "glyphane/list_file.h"
#include "glyphane/utf8_text.h"
#include "image/image_loader.h"

#include <QColor>
#include <QGuiApplication>
#include <QImageWriter>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 6) {
        std::fputs("usage: qt_png_batch LIST X Y POINTS #RRGGBB\n", stderr);
        return 2;
    }
    const OrRefusal<ListReading> list = ReadPairList(QString::fromLocal8Bit(argv[1]));
    if (!list)
        return 2;
    const QPointF origin(std::atof(argv[2]), std::atof(argv[3]));
    const OverlaySettings settings{.textSize = static_cast<float>(std::atof(argv[4]))};
    const QColor color = QColor::fromString(QLatin1String(argv[5]));
    for (const ImageTextPair& pair : list->pairs) {
        std::optional<QImage> image = DecodeImagePixels(TextFromUtf8(pair.imagePath));
        if (!image)
            continue;
        if (const std::optional<QFont> font = TextFont(settings, *image, image->size()))
            DrawOverlayText(*image, TextFromUtf8(pair.text), *font, origin, color);
        QImageWriter(TextFromUtf8(pair.imagePath) + QStringLiteral("_txt.png"), "png").write(*image);
    }
    return 0;
}
