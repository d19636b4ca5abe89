// Decodes each image with the loader and with Qt's plugin alone, the way the loader
// used Qt's TIFF plugin before it read every TIFF file with libtiff (the plugin's
// image, then converted to the format drawn on), and prints the best of five of
// each, in milliseconds.
//
//   decode_against_qt IMAGE...
#include "image/image_loader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kRounds = 5;

QImage DecodeWithQtAlone(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&file);
    QImage image = reader.read();
    if (image.depth() <= 32 && image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::puts("| file | the loader, ms | Qt's plugin, ms |");
    std::puts("|---|---|---|");
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        qint64 loader = -1;
        qint64 qt = -1;
        for (int round = 0; round < kRounds; ++round) {
            QElapsedTimer timer;
            timer.start();
            const bool decoded = DecodeImagePixels(path).has_value();
            const qint64 loaderTime = timer.restart();
            const bool qtDecoded = !DecodeWithQtAlone(path).isNull();
            const qint64 qtTime = timer.elapsed();
            loader = decoded ? (loader < 0 ? loaderTime : std::min(loader, loaderTime)) : loader;
            qt = qtDecoded ? (qt < 0 ? qtTime : std::min(qt, qtTime)) : qt;
        }
        std::printf("| %s | %lld | %lld |\n", argv[i], static_cast<long long>(loader), static_cast<long long>(qt));
    }
    return 0;
}
