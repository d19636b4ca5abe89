// exiv2 only finds IPTC's resource among Photoshop's (Photoshop::locateIptcIrb)
// and writes none of the others: their walk is a few lines.
#include "metadata/photoshop_for_output.h"

#include "metadata/file_bytes.h"

#include <optional>

using namespace std::string_view_literals;

namespace {

constexpr std::uint16_t kIptc = 0x0404;
constexpr std::uint16_t kOldThumbnail = 0x0409;
constexpr std::uint16_t kThumbnail = 0x040C;

// Where the resource at `at` ends: "8BIM", its number, its name (a length byte and
// the bytes, padded to an even count), its size, its data padded to even.
std::optional<std::size_t> ResourceEnd(FileBytes resources, std::size_t at)
{
    if (resources.size() - at < 7 || !StartsWith(From(resources, at), "8BIM"sv))
        return std::nullopt;
    const std::size_t name = (std::size_t{resources[at + 6]} + 2) & ~std::size_t{1};
    const std::size_t sizeAt = at + 6 + name;
    if (sizeAt + 4 > resources.size())
        return std::nullopt;
    const std::size_t size = BigEndian32(resources, sizeAt);
    const std::size_t dataAt = sizeAt + 4;
    if (size > resources.size() - dataAt)
        return std::nullopt;
    // The last resource's padding is often left out.
    return std::min(dataAt + size + (size & 1), resources.size());
}

} // namespace

std::vector<std::uint8_t> PhotoshopForOutput(const std::vector<std::uint8_t>& resources, MetadataBlocks& damaged)
{
    std::vector<std::uint8_t> kept;
    for (std::size_t at = 0; at < resources.size();) {
        const std::optional<std::size_t> end = ResourceEnd(resources, at);
        if (!end) {
            damaged |= kPhotoshopBlock;
            return {};
        }
        const std::uint16_t number = BigEndian16(resources, at + 4);
        if (number != kIptc && number != kOldThumbnail && number != kThumbnail)
            kept.insert(kept.end(), resources.begin() + static_cast<std::ptrdiff_t>(at),
                        resources.begin() + static_cast<std::ptrdiff_t>(*end));
        at = *end;
    }
    return kept;
}
