#include "image/tiff_layout.h"

namespace {

// Colours, alpha and a few more: a file that claims thousands of samples a pixel
// is not a picture.
constexpr std::uint16_t kMostSamplesPerPixel = 8;

// libjpeg converts JPEG-compressed YCbCr to RGB itself, and libtiff's LogLuv codec
// gives 8-bit values (RGB, or grey for LogL), as libtiff's own RGBA reader asks
// them; the tags read afterwards describe the samples so given.
bool ReadyCodec(TIFF* tiff, std::uint16_t photometric, std::uint16_t compression, std::uint16_t planar)
{
    if (photometric == PHOTOMETRIC_YCBCR && compression == COMPRESSION_JPEG)
        return TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB) == 1;
    if (photometric == PHOTOMETRIC_LOGLUV || photometric == PHOTOMETRIC_LOGL) {
        return (compression == COMPRESSION_SGILOG || compression == COMPRESSION_SGILOG24)
            && planar == PLANARCONFIG_CONTIG && TIFFSetField(tiff, TIFFTAG_SGILOGDATAFMT, SGILOGDATAFMT_8BIT) == 1;
    }
    return true;
}

std::optional<TiffColours> ColoursOf(TIFF* tiff, std::uint16_t photometric, std::uint16_t compression)
{
    switch (photometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_LOGL:
        return TiffColours::kGrey;
    case PHOTOMETRIC_RGB:
    case PHOTOMETRIC_LOGLUV:
        return TiffColours::kRgb;
    case PHOTOMETRIC_PALETTE:
        return TiffColours::kPalette;
    case PHOTOMETRIC_YCBCR:
        return compression == COMPRESSION_JPEG ? TiffColours::kRgb : TiffColours::kYCbCr;
    case PHOTOMETRIC_SEPARATED: {
        std::uint16_t inks = INKSET_CMYK;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &inks);
        if (inks != INKSET_CMYK)
            return std::nullopt;
        return TiffColours::kCmyk;
    }
    default:
        return std::nullopt;
    }
}

std::uint16_t ColourSamples(TiffColours colours)
{
    switch (colours) {
    case TiffColours::kRgb:
    case TiffColours::kYCbCr:
        return 3;
    case TiffColours::kCmyk:
        return 4;
    default:
        return 1;
    }
}

std::optional<TiffNumbers> NumbersOf(std::uint16_t format, std::uint16_t bits)
{
    switch (format) {
    case SAMPLEFORMAT_UINT:
    case SAMPLEFORMAT_VOID: // untyped: read as unsigned, as libtiff's own readers do
        return bits <= 32 ? std::optional(TiffNumbers::kUnsigned) : std::nullopt;
    case SAMPLEFORMAT_INT:
        return bits <= 32 ? std::optional(TiffNumbers::kSigned) : std::nullopt;
    case SAMPLEFORMAT_IEEEFP:
        return bits == 16 || bits == 32 || bits == 64 ? std::optional(TiffNumbers::kFloat) : std::nullopt;
    default:
        return std::nullopt;
    }
}

// The first extra sample marked as alpha; those marked unspecified (0) are other
// data, which TIFF 6.0 says a reader ignores.
void ReadAlpha(TIFF* tiff, TiffLayout& layout)
{
    std::uint16_t extraCount = 0;
    std::uint16_t* extra = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    const int available = layout.samplesPerPixel - layout.colourSamples;
    for (int i = 0; i < extraCount && i < available; ++i) {
        if (extra[i] == EXTRASAMPLE_ASSOCALPHA || extra[i] == EXTRASAMPLE_UNASSALPHA) {
            layout.alphaSample = static_cast<std::uint16_t>(layout.colourSamples + i);
            layout.associatedAlpha = extra[i] == EXTRASAMPLE_ASSOCALPHA;
            return;
        }
    }
}

// A tile's side against the image's.
bool TileSideFits(std::uint32_t tile, std::uint32_t image)
{
    constexpr std::uint64_t kTileUnit = 16;
    const std::uint64_t rounded = (std::uint64_t{image} + kTileUnit - 1) / kTileUnit * kTileUnit;
    return tile != 0 && (tile <= rounded || tile <= kLargestTileSide);
}

// Why a layout read whole is not decoded; nothing where it is.
std::optional<FailureCause> WhyNotDecodable(const TiffLayout& layout)
{
    if (layout.width == 0 || layout.height == 0 || layout.bits == 0 || layout.samplesPerPixel < layout.colourSamples)
        return FailureCause::kDamaged;
    if (layout.tiled && !(TileSideFits(layout.tileWidth, layout.width) && TileSideFits(layout.tileHeight, layout.height)))
        return FailureCause::kUnsupportedKind;
    if (layout.samplesPerPixel > kMostSamplesPerPixel)
        return FailureCause::kUnsupportedKind;
    // An index is a whole number of at most 16 bits: the map has 2^bits entries.
    if (layout.colours == TiffColours::kPalette && !(layout.numbers == TiffNumbers::kUnsigned && layout.bits <= 16))
        return FailureCause::kUnsupportedKind;
    // libtiff's RGBA reader converts 8-bit YCbCr only.
    if (layout.colours == TiffColours::kYCbCr && !(layout.numbers == TiffNumbers::kUnsigned && layout.bits == 8))
        return FailureCause::kUnsupportedKind;
    return std::nullopt;
}

} // namespace

QSize TiffLayout::seenSize() const
{
    const QSize stored(static_cast<int>(width), static_cast<int>(height));
    return transposed() ? stored.transposed() : stored;
}

QImage::Format TiffLayout::format() const
{
    if (deep())
        return alpha() ? QImage::Format_RGBA64 : QImage::Format_RGBX64;
    return alpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
}

// libtiff reads the tags of a file whatever its compression, and only fails at
// its first strip where it has no codec for it: that is a kind not decoded here,
// not damage.
OrRefusal<TiffLayout> ReadTiffLayout(TIFF* tiff)
{
    std::uint16_t photometric = 0;
    std::uint16_t compression = COMPRESSION_NONE;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    TiffLayout layout;
    if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &layout.width) || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &layout.height)
        || !TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric))
        return FailureCause::kDamaged;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    if (!TIFFIsCODECConfigured(compression))
        return FailureCause::kUnsupportedKind;
    const std::optional<TiffColours> colours = ColoursOf(tiff, photometric, compression);
    if (!colours || !ReadyCodec(tiff, photometric, compression, planar))
        return FailureCause::kUnsupportedKind;
    std::uint16_t format = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &layout.bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &layout.samplesPerPixel);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &layout.orientation);
    const std::optional<TiffNumbers> numbers = NumbersOf(format, layout.bits);
    if (!numbers)
        return FailureCause::kUnsupportedKind;
    layout.colours = *colours;
    layout.numbers = *numbers;
    layout.colourSamples = ColourSamples(*colours);
    layout.whiteIsZero = photometric == PHOTOMETRIC_MINISWHITE;
    layout.planes = planar == PLANARCONFIG_SEPARATE && layout.samplesPerPixel > 1;
    layout.tiled = TIFFIsTiled(tiff) != 0;
    if (layout.tiled
        && (!TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &layout.tileWidth)
            || !TIFFGetField(tiff, TIFFTAG_TILELENGTH, &layout.tileHeight)))
        return FailureCause::kDamaged;
    if (layout.orientation < ORIENTATION_TOPLEFT || layout.orientation > ORIENTATION_LEFTBOT)
        layout.orientation = ORIENTATION_TOPLEFT;
    if (const std::optional<FailureCause> refusal = WhyNotDecodable(layout))
        return *refusal;
    // libtiff's RGBA reader premultiplies alpha; the YCbCr it converts stays opaque.
    if (layout.colours != TiffColours::kYCbCr)
        ReadAlpha(tiff, layout);
    return layout;
}
