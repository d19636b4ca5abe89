// Prints, for each image, the memory the run's budget expects captioning it to
// hold at its peak (ExpectedMemoryToCaption) and the reader that decodes it; with
// --keep-jpeg, as a run that keeps JPEG sources as JPEG expects it.
//
//   expected_memory [--keep-jpeg] IMAGE...
#include "image/declared_size.h"
#include "image/image_format.h"

#include <QFile>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const bool keepJpeg = argc > 1 && QByteArray(argv[1]) == "--keep-jpeg";
    for (int i = keepJpeg ? 2 : 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        QFile file(path);
        const ImageFormat* format = file.open(QIODevice::ReadOnly) ? FindImageFormat(file, file.peek(kFileStartBytes))
                                                                   : nullptr;
        std::printf("%llu %s\n", static_cast<unsigned long long>(ExpectedMemoryToCaption(path, keepJpeg)),
                    format ? format->name : "-");
    }
    return 0;
}
