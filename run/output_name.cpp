/*
 * Derives the path of a pair's output from its image's path, or from the output path the pair
 * already carries. The suffix follows the image's full name, extension included, so a.png and
 * a.jpg in one folder get different outputs. PairOutputName opens the image to choose the suffix;
 * the other naming functions work on text alone.
 */
#include "glyphane/output_name.h"

#include "glyphane/utf8_text.h"
#include "image/jpeg_decoder.h"
#include "image/jpeg_file.h"
#include "image/mapped_file.h"

#include <QFile>

QString MakeOutputName(const std::string& imagePath)
{
    return TextFromUtf8(imagePath) + QLatin1String(kOutputSuffix);
}

QString MakeJpegOutputName(const std::string& imagePath)
{
    return TextFromUtf8(imagePath) + QLatin1String(kJpegOutputSuffix);
}

QString OutputNameOf(const ImageTextPair& pair, bool jpeg)
{
    if (pair.outputPath.empty())
        return jpeg ? MakeJpegOutputName(pair.imagePath) : MakeOutputName(pair.imagePath);
    // This path must end in kOutputSuffix: for a JPEG that length is cut off unchecked, less one
    // for sizeof's closing null.
    const QString placed = TextFromUtf8(pair.outputPath);
    if (!jpeg)
        return placed;
    // PlaceOutputsIn names the PNG; the kept JPEG lies beside it, under its own suffix.
    return placed.chopped(qsizetype(sizeof kOutputSuffix) - 1) + QLatin1String(kJpegOutputSuffix);
}

namespace {

bool KeptAsJpeg(const std::string& imagePath)
{
    QFile file(TextFromUtf8(imagePath));
    if (imagePath.empty() || !file.open(QIODevice::ReadOnly) || !IsJpeg(file, file.peek(2)))
        return false;
    const MappedFile mapped = MapWholeFile(file);
    const std::optional<JpegFacts> facts = mapped ? ReadJpegFacts(MappedBytes(mapped, file)) : std::nullopt;
    return facts && !facts->cmyk;
}

} // namespace

QString PairOutputName(const ImageTextPair& pair, const OutputOptions& options)
{
    return OutputNameOf(pair, options.keepJpeg && KeptAsJpeg(pair.imagePath));
}
