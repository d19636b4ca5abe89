#include "run/overlay_pair.h"

#include "glyphane/output_name.h"
#include "glyphane/utf8_text.h"
#include "image/image_loader.h"
#include "image/overlay_font.h"
#include "image/text_drawing.h"
#include "platform/replacing_file.h"
#include "png/png_writer.h"
#include "run/pair_metadata.h"

#include <utility>

namespace {

ReplacingFile::Committed SavePng(QImage image, const QString& fileName, unsigned threads, const PngMetadata& metadata,
                                 Compression compression)
{
    ReplacingFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
        || !WritePng(std::move(image), file, threads, metadata, compression))
        return ReplacingFile::Committed::kNot;
    return file.Commit();
}

// The pair's image as the run decodes it, and whether its file records a resolution.
std::optional<DecodedImage> DecodePairImage(const ImageTextPair& pair)
{
    if (pair.imagePath.empty())
        return std::nullopt;
    return DecodeImageToDraw(TextFromUtf8(pair.imagePath));
}

} // namespace

OverlayTools MakeOverlayTools(const OverlaySettings& settings)
{
    return {settings, CreateOverlayFont(settings.textSize), TextColor(settings.textColor), {}};
}

QColor TextColor(ColorRef color)
{
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

std::optional<QImage> LoadPairImage(const ImageTextPair& pair)
{
    std::optional<DecodedImage> image = DecodePairImage(pair);
    if (!image)
        return std::nullopt;
    return std::move(image->pixels);
}

void DrawPairText(QImage& image, const std::string& text, const OverlayTools& tools, QPoint partOrigin)
{
    if (tools.font) {
        DrawOverlayText(image, TextFromUtf8(text), *tools.font,
                        QPointF(tools.settings.posX, tools.settings.posY) - QPointF(partOrigin), tools.color);
    }
}

QRect PairTextReach(const QImage& image, const std::string& text, const OverlayTools& tools)
{
    if (!tools.font)
        return {};
    return OverlayTextReach(image, TextFromUtf8(text), *tools.font,
                            QPointF(tools.settings.posX, tools.settings.posY));
}

PairResult OverlayPair(const ImageTextPair& pair, const OverlayTools& tools, const SaveThreads& threads)
{
    std::optional<DecodedImage> image = DecodePairImage(pair);
    if (!image)
        return {PairFailure::kImageNotReadable, {}};
    const PairMetadata metadata =
        MetadataOfPair(pair, image->pixels.size(), image->resolutionRecorded, tools.output);
    PairResult result;
    if (metadata.damagedLeftOut)
        result.warnings.push_back(PairWarning::kMetadataLeftOut);
    DrawPairText(image->pixels, pair.text, tools);
    switch (SavePng(std::move(image->pixels), MakeOutputName(pair.imagePath), threads(), metadata.chunks,
                    tools.output.compression)) {
    case ReplacingFile::Committed::kNot:
        return {PairFailure::kOutputNotWritten, {}};
    case ReplacingFile::Committed::kNameNotSynced:
        result.warnings.push_back(PairWarning::kFolderNotSynced);
        break;
    case ReplacingFile::Committed::kDurably:
        break;
    }
    return result;
}
