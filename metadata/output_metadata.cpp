/*
 * Builds the output's metadata from the source's blocks. EXIF, XMP and IPTC each go through Carry,
 * which stores what a callback makes of the block or marks its kind as damaged; Photoshop
 * resources and colour report into the same damage set, which starts from what the readers had
 * already left out.
 */
#include "metadata/output_metadata.h"

#include "metadata/colour_for_output.h"
#include "metadata/exif_for_output.h"
#include "metadata/exiv2_errors.h"
#include "metadata/photoshop_for_output.h"
#include "metadata/xmp_for_output.h"

#include <exiv2/iptc.hpp>

#include <QStringDecoder>

#include <optional>

namespace {

bool IptcReadable(const std::vector<std::uint8_t>& iptc)
{
    // Must be alive before the decode: exiv2 may log an error and still return 0, so both are
    // checked.
    const Exiv2Errors errors;
    Exiv2::IptcData datasets;
    return Exiv2::IptcParser::decode(datasets, iptc.data(), static_cast<std::uint32_t>(iptc.size())) == 0
        && !errors.Any();
}

// Comments were stored as bytes; those that are not UTF-8 are taken for Latin-1,
// as JPEG and GIF writers of old wrote them.
QString CommentText(const std::string& bytes)
{
    const std::string text = bytes.substr(0, bytes.find('\0'));
    // Stateless makes a sequence cut short at the end an error: "caf" and a lone E9 would
    // otherwise wait for more bytes, and never reach the Latin-1 reading, "café".
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = utf8.decode(QByteArrayView(text));
    return utf8.hasError() ? QString::fromLatin1(text) : decoded;
}

// Each block on its own: one that cannot be read is left out, the others kept.
template <typename Block, typename Make>
void Carry(const Block& block, Block& into, MetadataBlocks& damaged, MetadataBlock kind, Make make)
{
    // An empty block is absent, not damaged.
    if (block.empty())
        return;
    try {
        std::optional<Block> made = make();
        if (made)
            into = std::move(*made);
        else
            damaged |= kind;
    } catch (const std::exception&) {
        damaged |= kind;
    }
}

} // namespace

OutputMetadata MetadataForOutput(const PhotoMetadata& source, QSize outputSize)
{
    OutputMetadata output;
    output.damagedLeftOut = source.damagedLeftOut;
    MetadataBlocks& damaged = output.damagedLeftOut;
    PngMetadata& chunks = output.chunks;
    Carry(source.exif, chunks.exif, damaged, kExifBlock,
          [&] { return ExifForOutput(source.exif, outputSize, source.orientationApplied); });
    bool extendedXmpDamaged = false;
    Carry(source.xmp, chunks.xmp, damaged, kXmpBlock, [&] {
        return XmpForOutput(source.xmp, source.extendedXmp, outputSize, source.orientationApplied, extendedXmpDamaged);
    });
    // Carry marks XMP only when no packet comes back, so damage to the extended part is added
    // here.
    if (extendedXmpDamaged)
        damaged |= kXmpBlock;
    Carry(source.iptc, chunks.iptc, damaged, kIptcBlock,
          [&] {
        return IptcReadable(source.iptc) ? std::optional(source.iptc) : std::optional<std::vector<std::uint8_t>>();
    });
    chunks.photoshop = PhotoshopForOutput(source.photoshop, damaged);
    chunks.time = source.time;
    chunks.colour = ColourForOutput(source, damaged);
    chunks.texts = source.texts;
    for (const std::string& comment : source.comments)
        chunks.comments.push_back(CommentText(comment));
    return output;
}
