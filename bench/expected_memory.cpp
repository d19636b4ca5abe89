// Prints, for each image, the memory the run's budget expects captioning it to
// hold at its peak (ExpectedMemoryOfPair: its pixels, its metadata) and the reader
// that decodes it; with --keep-jpeg, as a run that keeps JPEG sources as JPEG
// expects it. With a list file and glyphane-batch's options instead, prints it for
// each pair of the list, its text drawn with those options' look (PairTextMemory),
// as a run charges it.
//
//   expected_memory [--keep-jpeg] IMAGE...
//   expected_memory --list [GLYPHANE-BATCH OPTIONS] LIST_FILE
#include "cli/batch_options.h"
#include "glyphane/list_file.h"
#include "glyphane/utf8_text.h"
#include "image/image_format.h"
#include "run/overlay_pair.h"
#include "run/pair_memory.h"

#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>

namespace {

const char* ReaderName(const QString& path)
{
    QFile file(path);
    const ImageFormat* format =
        file.open(QIODevice::ReadOnly) ? FindImageFormat(file, file.peek(kFileStartBytes)) : nullptr;
    return format ? format->name : "-";
}

int PrintPairs(const QStringList& arguments)
{
    QString error;
    const std::optional<BatchOptions> options = ParseBatchOptions(arguments, error);
    if (!options) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    const OrRefusal<ListReading> list = ReadPairList(options->listFilePath);
    if (!list)
        return 2;
    const OverlaySettings settings = ParseOverlaySettings(options->overlay);
    for (const ImageTextPair& pair : list->pairs) {
        const QString path = TextFromUtf8(pair.imagePath);
        const std::uint64_t memory = ExpectedMemoryOfPair(
            path, [&](const ImageHeader& header) { return PairTextMemory(header, pair.text, settings); },
            options->output.keepJpeg);
        std::printf("%llu %s\n", static_cast<unsigned long long>(memory), ReaderName(path));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--list") == 0) {
        QStringList arguments;
        for (int i = 2; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        return PrintPairs(arguments);
    }
    const bool keepJpeg = argc > 1 && std::strcmp(argv[1], "--keep-jpeg") == 0;
    for (int i = keepJpeg ? 2 : 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        std::printf("%llu %s\n", static_cast<unsigned long long>(ExpectedMemoryOfPair(path, {}, keepJpeg)),
                    ReaderName(path));
    }
    return 0;
}
