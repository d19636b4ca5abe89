// A JPEG kept as JPEG on arbitrary bytes: the coefficients read, the MCUs under the
// text coded again, the file written from them. Whatever is written must be a whole
// JPEG of the size its source declares, which libjpeg decodes without a warning of
// damage; a source that is refused must be refused by the PNG path too.
#include "image/jpeg_decoder.h"
#include "run/overlay_pair.h"

#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

QGuiApplication* application = nullptr;
QTemporaryDir* folder = nullptr;
RunTools* keeping = nullptr;
RunTools* asPng = nullptr;

// Keeps the picture small, so that each input runs in moments: larger JPEGs are
// tested elsewhere.
constexpr std::int64_t kLargestFuzzedPixels = 4'000'000;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    application = new QGuiApplication(*argc, *argv);
    folder = new QTemporaryDir;
    // An outline and a box, so that the text's reach spans several MCUs.
    OverlaySettings settings{3, 2, 9, 0x00FFFF};
    settings.look.outlineWidth = 2;
    settings.look.box = true;
    asPng = new RunTools{settings};
    keeping = new RunTools{settings};
    keeping->output.keepJpeg = true;
    QImage warmUp(8, 8, QImage::Format_RGB32);
    DrawPairText(warmUp, "W", keeping->settings);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const uchar> bytes(data, size);
    const std::optional<JpegFacts> facts = ReadJpegFacts(bytes);
    if (!facts || std::int64_t{facts->width} * facts->height > kLargestFuzzedPixels)
        return 0;
    const QString image = folder->filePath("input.jpg");
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size))
        std::abort();
    file.close();
    const QString jpeg = image + "_txt.jpg";
    const QString png = image + "_txt.png";
    QFile::remove(jpeg);
    QFile::remove(png);

    const std::string path = image.toStdString();
    const PairResult kept = OverlayPair({path, "Légende\n"}, *keeping);
    if (kept.failure == PairFailure::kOutputNotWritten)
        std::abort();
    if (kept.failure) {
        // Refused as the PNG path refuses it, never for a reason of its own.
        if (!OverlayPair({path, "Légende\n"}, *asPng).failure)
            std::abort();
        return 0;
    }
    if (!QFile::exists(jpeg))
        return 0;  // written as PNG, with its warning
    QFile written(jpeg);
    if (!written.open(QIODevice::ReadOnly))
        std::abort();
    const QByteArray output = written.readAll();
    const std::span<const uchar> outputBytes(reinterpret_cast<const uchar*>(output.constData()),
                                             static_cast<std::size_t>(output.size()));
    const std::optional<JpegFacts> writtenFacts = ReadJpegFacts(outputBytes);
    if (!writtenFacts || writtenFacts->width != facts->width || writtenFacts->height != facts->height
        || writtenFacts->components != facts->components)
        std::abort();
    if (!DecodeJpegFile(written, outputBytes))
        std::abort();
    return 0;
}
