// One pair's whole work on arbitrary bytes: every decoder Qt has, the drawing and
// the PNG writer. Whatever is written must be a whole PNG of the decoded size.
#include "glyphane/output_name.h"
#include "image/image_format.h"
#include "image/image_loader.h"
#include "image/text_drawing.h"
#include "run/overlay_pair.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr int kLibpngLargestSide = 1'000'000;
constexpr std::int64_t kLargestFuzzedPixels = 16'000'000;

QGuiApplication* application = nullptr;
QTemporaryDir* folder = nullptr;
OverlayTools* tools = nullptr;  // made once, as a run makes them once for all its pairs

// The size the file declares, learnt as the run's memory budget learns it: from
// its format's header read, never from its pixels.
QSize DeclaredSize(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray fileStart = file.peek(kFileStartBytes);
    const ImageFormat* format = FindImageFormat(file, fileStart);
    if (!format)
        return {};
    const std::optional<ImageHeader> header = format->readHeader(file, fileStart);
    return header ? header->size : QSize();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    application = new QGuiApplication(*argc, *argv);
    folder = new QTemporaryDir;
    tools = new OverlayTools(MakeOverlayTools({3, 2, 9, 0x00FFFF}));
    // Fontconfig fills its caches once, on first use: here, rather than inside the
    // leak check of the first input.
    QImage warmUp(8, 8, QImage::Format_RGB32);
    DrawOverlayText(warmUp, QStringLiteral("W"), *tools->font, QPointF(), tools->color);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString image = folder->filePath("input");
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size))
        std::abort();
    file.close();

    // Images as large as the loader accepts (up to 2 GB decoded) are legitimate and
    // tested elsewhere; here they would only make every run slow.
    const QSize declared = DeclaredSize(image);
    if (std::int64_t{declared.width()} * declared.height() > kLargestFuzzedPixels)
        return 0;

    const std::string path = image.toStdString();
    const QString output = MakeOutputName(path);
    QFile::remove(output);
    const std::optional<PairFailure> failure = OverlayPair({path, "Légende\n"}, *tools).failure;

    if (failure == PairFailure::kOutputNotWritten)
        std::abort();
    if (!failure) {
        const std::optional<QImage> decoded = LoadImageToDraw(image);
        if (!decoded)
            std::abort();
        // Qt reads PNG through libpng, which refuses sides over a million pixels
        // by default, valid as such files are.
        if (decoded->width() > kLibpngLargestSide || decoded->height() > kLibpngLargestSide)
            return 0;
        QImageReader written(output, "png");
        if (written.size() != decoded->size() || written.read().isNull())
            std::abort();
    }
    return 0;
}
