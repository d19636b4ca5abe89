#include "run/pair_metadata.h"

#include "glyphane/utf8_text.h"
#include "image/mapped_file.h"
#include "metadata/colour_for_output.h"
#include "metadata/output_metadata.h"

#include <QFile>

namespace {

// Without the photograph's metadata, only how its colours are described is kept.
OutputMetadata SourceMetadata(const PhotoMetadata& source, QSize outputSize, bool keepMetadata)
{
    if (keepMetadata)
        return MetadataForOutput(source, outputSize);
    OutputMetadata colourOnly;
    colourOnly.chunks.colour = ColourForOutput(source, colourOnly.damagedLeftOut);
    return colourOnly;
}

} // namespace

PhotoMetadata ReadImageFileMetadata(const std::string& imagePath, std::string_view format)
{
    QFile file(TextFromUtf8(imagePath));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return ReadImageFileMetadata(file, format);
}

// The file is read again, after its pixels: it is mapped, so only the pages that
// hold metadata are read, and the page cache has them from the decode.
PhotoMetadata ReadImageFileMetadata(QFile& file, std::string_view format)
{
    const MappedFile bytes = MapWholeFile(file);
    if (!bytes)
        return {};
    return ReadPhotoMetadata(MappedBytes(bytes, file), format);
}

QString PairCaption(const std::string& text)
{
    QString caption = TextFromUtf8(text);
    while (caption.endsWith(QLatin1Char('\n')) || caption.endsWith(QLatin1Char('\r')))
        caption.chop(1);
    return caption;
}

PairMetadata MetadataOfPair(const ImageTextPair& pair, QSize outputSize, bool resolutionRecorded,
                            std::string_view format, const OutputOptions& options)
{
    return MetadataOfPair(pair, ReadImageFileMetadata(pair.imagePath, format), outputSize, resolutionRecorded, options);
}

PairMetadata MetadataOfPair(const ImageTextPair& pair, const PhotoMetadata& read, QSize outputSize,
                            bool resolutionRecorded, const OutputOptions& options)
{
    PairMetadata metadata;
    OutputMetadata source = SourceMetadata(read, outputSize, options.keepMetadata);
    metadata.chunks = std::move(source.chunks);
    metadata.damagedLeftOut = source.damagedLeftOut;
    metadata.chunks.resolution = resolutionRecorded;
    const QString caption = PairCaption(pair.text);
    if (!caption.isEmpty())
        metadata.chunks.comments.push_back(caption);
    return metadata;
}
