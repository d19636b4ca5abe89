// One pair's whole work on arbitrary bytes: every decoder Qt has, the drawing and
// the PNG writer. Whatever is written must be a whole PNG of the decoded size.
#include "overlay/image_loader.h"
#include "overlay/overlay_font.h"
#include "overlay/overlay_pair.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

QGuiApplication* application = nullptr;
QTemporaryDir* folder = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    application = new QGuiApplication(*argc, *argv);
    folder = new QTemporaryDir;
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

    const std::string path = image.toStdString();
    const QString output = MakeOutputName(path);
    QFile::remove(output);
    OverlayTools tools;
    tools.settings = {3, 2, 9, 0x00FFFF};
    tools.font = CreateOverlayFont(tools.settings.textSize);
    tools.color = TextColor(tools.settings.textColor);
    tools.pngEncoder = FindPngEncoder();
    const std::optional<PairFailure> failure = OverlayPair({path, "Légende\n"}, tools);

    if (failure == PairFailure::kOutputNotWritten)
        std::abort();
    if (!failure) {
        const std::optional<QImage> decoded = LoadImageToDraw(image);
        QImageReader written(output, "png");
        if (!decoded || written.size() != decoded->size() || written.read().isNull())
            std::abort();
    }
    return 0;
}
