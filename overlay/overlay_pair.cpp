/*
 * Turns one image and text pair into a PNG beside the image. OverlayPair loads, draws and saves in
 * that order and stops at the first failure. The font, colour and encoder reach it ready-made in
 * an OverlayTools, which it only reads.
 */
#include "overlay/overlay_pair.h"

#include "overlay/image_loader.h"
#include "overlay/overlay_font.h"
#include "overlay/replacing_file.h"
#include "overlay/text_drawing.h"
#include "overlay/utf8_text.h"

#include <utility>

namespace {

bool SaveImage(QImage image, const QString& fileName, ImageEncoder encoder)
{
    if (encoder == nullptr)
        return false;
    ReplacingFile file(fileName);
    // Each step runs only if the one before it succeeded, so a failed encode never reaches Commit.
    return file.Device().isOpen() && encoder(std::move(image), file.Device()) && file.Commit();
}

} // namespace

OverlayTools MakeOverlayTools(const OverlaySettings& settings)
{
    return {settings, CreateOverlayFont(settings.textSize), TextColor(settings.textColor), FindPngEncoder()};
}

QString MakeOutputName(const std::string& imagePath)
{
    return TextFromUtf8(imagePath) + QStringLiteral("_txt.png");
}

QColor TextColor(ColorRef color)
{
    // Red is the lowest byte: 0xFF8000 gives red 0, green 128, blue 255.
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

std::optional<PairFailure> OverlayPair(const ImageTextPair& pair, const OverlayTools& tools)
{
    if (pair.imagePath.empty())
        return PairFailure::kImageNotReadable;
    std::optional<QImage> image = LoadImageToDraw(TextFromUtf8(pair.imagePath));
    if (!image)
        return PairFailure::kImageNotReadable;
    if (tools.font) {
        DrawOverlayText(*image, TextFromUtf8(pair.text), *tools.font,
                        QPointF(tools.settings.posX, tools.settings.posY), tools.color);
    }
    // A null encoder shows up only here, as kOutputNotWritten.
    if (!SaveImage(std::move(*image), MakeOutputName(pair.imagePath), tools.pngEncoder))
        return PairFailure::kOutputNotWritten;
    return std::nullopt;
}
