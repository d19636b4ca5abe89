// Prints, for each image, the memory the run's budget expects captioning it to
// hold at its peak (ExpectedMemoryOfPair: its pixels and its metadata) and the
// reader that decodes it.
//
//   expected_memory IMAGE...
#include "image/image_format.h"
#include "run/pair_memory.h"

#include <QFile>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        QFile file(path);
        const ImageFormat* format = file.open(QIODevice::ReadOnly) ? FindImageFormat(file, file.peek(kFileStartBytes))
                                                                   : nullptr;
        std::printf("%llu %s\n", static_cast<unsigned long long>(ExpectedMemoryOfPair(path)),
                    format ? format->name : "-");
    }
    return 0;
}
