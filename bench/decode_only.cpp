// Decodes each image of a list as glyphane-batch -j 1 does, and does nothing else:
// the floor under one image's whole path (decode, draw, filter, compress, write).
//
//   decode_only LIST
#include "glyphane/list_file.h"
#include "glyphane/utf8_text.h"
#include "image/image_loader.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: decode_only LIST\n", stderr);
        return 2;
    }
    const OrRefusal<ListReading> list = ReadPairList(QString::fromLocal8Bit(argv[1]));
    if (!list)
        return 2;
    int decoded = 0;
    for (const ImageTextPair& pair : list->pairs)
        decoded += DecodeImagePixels(TextFromUtf8(pair.imagePath)).has_value();
    std::printf("%d of %zu images decoded\n", decoded, list->pairs.size());
    return decoded == static_cast<int>(list->pairs.size()) ? 0 : 1;
}
