#include "run/pair_metadata.h"

#include "glyphane/utf8_text.h"
#include "image/mapped_file.h"
#include "metadata/output_metadata.h"

#include <QFile>

namespace {

// The text drawn: the list line's break is no part of it.
QString Caption(const std::string& text)
{
    QString caption = TextFromUtf8(text);
    while (caption.endsWith(QLatin1Char('\n')) || caption.endsWith(QLatin1Char('\r')))
        caption.chop(1);
    return caption;
}

OutputMetadata SourceMetadata(const std::string& imagePath, QSize outputSize)
{
    return MetadataForOutput(ReadImageFileMetadata(imagePath), outputSize);
}

} // namespace

// The file is read again, after its pixels: it is mapped, so only the pages that
// hold metadata are read, and the page cache has them from the decode.
PhotoMetadata ReadImageFileMetadata(const std::string& imagePath)
{
    QFile file(TextFromUtf8(imagePath));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const MappedFile bytes = MapWholeFile(file);
    if (!bytes)
        return {};
    return ReadPhotoMetadata({bytes.get(), static_cast<std::size_t>(file.size())});
}

PairMetadata MetadataOfPair(const ImageTextPair& pair, QSize outputSize, bool resolutionRecorded,
                            const OutputOptions& options)
{
    PairMetadata metadata;
    if (options.keepMetadata) {
        OutputMetadata source = SourceMetadata(pair.imagePath, outputSize);
        metadata.chunks = std::move(source.chunks);
        metadata.damagedLeftOut = source.damagedLeftOut;
    }
    metadata.chunks.resolution = resolutionRecorded;
    const QString caption = Caption(pair.text);
    if (!caption.isEmpty())
        metadata.chunks.comments.push_back(caption);
    return metadata;
}
