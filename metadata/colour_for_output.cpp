/*
 * Copies the source's colour chunks through and lets its ICC profile follow only if the length and
 * colour space in the profile's own header allow it.
 */
#include "metadata/colour_for_output.h"

#include "metadata/file_bytes.h"

using namespace std::string_view_literals;

namespace {

constexpr std::size_t kIccHeaderBytes = 128;
constexpr std::size_t kIccColourSpaceAt = 16;

// The view points into `profile` and checks no length, so Whole must have passed first.
std::string_view ProfileColourSpace(const std::vector<std::uint8_t>& profile)
{
    return {reinterpret_cast<const char*>(profile.data()) + kIccColourSpaceAt, 4};
}

// The profile's header says how long it is, as libpng checks before it takes one.
bool Whole(const std::vector<std::uint8_t>& profile)
{
    return profile.size() >= kIccHeaderBytes && BigEndian32(profile, 0) == profile.size();
}

} // namespace

PngColour ColourForOutput(const PhotoMetadata& source, MetadataBlocks& damaged)
{
    PngColour colour;
    colour.fromSource = source.colourRead;
    colour.chunks = source.colourChunks;
    const std::vector<std::uint8_t>& profile = source.iccProfile;
    if (profile.empty())
        return colour;
    // Whole is tested first in both conditions, so a short profile is never indexed. A whole
    // "CMYK" profile meets neither and is dropped without a flag.
    if (Whole(profile) && ProfileColourSpace(profile) == "RGB "sv)
        colour.iccProfile = profile;
    else if (!Whole(profile) || ProfileColourSpace(profile) == "GRAY"sv)
        damaged |= kIccProfileBlock;
    return colour;
}
