/*
 * Writes rows of sample levels into a QImage's memory as finished pixels, already turned as the
 * orientation tag asks. Construction reduces the orientation to a start address and two signed
 * byte steps, so the writing loops never look at it again. Samples stored together become a pixel
 * in one go; separate planes build it up over several passes, each reading back what earlier ones
 * left in the image. Those passes therefore have to come in the order PlaneOrder gives. Both ways
 * share the rounding helpers and, for palette files, a colour map scaled beforehand to the image's
 * depth.
 */
#include "image/tiff_pixels.h"

#include <QRgb>
#include <QRgba64>

#include <algorithm>

namespace {

// One pixel's channels at the image's levels.
struct Channels {
    std::uint32_t red = 0;
    std::uint32_t green = 0;
    std::uint32_t blue = 0;
    std::uint32_t alpha = 0;
};

// Left undefined, so that a pixel type other than the two below fails to compile.
template <typename Pixel>
struct PixelOf;

template <>
struct PixelOf<QRgb> {
    static QRgb Make(const Channels& c) { return qRgba(int(c.red), int(c.green), int(c.blue), int(c.alpha)); }
    static Channels Split(QRgb p)
    {
        return {std::uint32_t(qRed(p)), std::uint32_t(qGreen(p)), std::uint32_t(qBlue(p)), std::uint32_t(qAlpha(p))};
    }
};

template <>
struct PixelOf<QRgba64> {
    static QRgba64 Make(const Channels& c)
    {
        return QRgba64::fromRgba64(quint16(c.red), quint16(c.green), quint16(c.blue), quint16(c.alpha));
    }
    static Channels Split(QRgba64 p) { return {p.red(), p.green(), p.blue(), p.alpha()}; }
};

// a × b ÷ max, rounded.
std::uint32_t Scale(std::uint32_t a, std::uint32_t b, std::uint32_t max)
{
    // Adding half the divisor turns truncation into rounding: 51 × 200 ÷ 255 gives 40.
    return static_cast<std::uint32_t>((std::uint64_t{a} * b + max / 2) / max);
}

// A colour stored multiplied by its alpha, divided back; transparent pixels are black.
std::uint32_t Straight(std::uint32_t colour, std::uint32_t alpha, std::uint32_t max)
{
    // Also keeps the division below from dividing by zero.
    if (alpha == 0)
        return 0;
    // With max 255, colour 64 under alpha 128 gives 128. A colour greater than its alpha would
    // pass the maximum, so it is capped: 200 under alpha 100 comes to 510 and is stored as 255.
    return std::min<std::uint32_t>(max, static_cast<std::uint32_t>((std::uint64_t{colour} * max + alpha / 2) / alpha));
}

// The map's entries as 16-bit levels; old writers stored 8-bit values in it, which
// a map whose every entry is under 256 is taken to hold, as ImageMagick and
// libtiff's RGBA reader take it.
std::optional<std::vector<std::uint16_t>> ReadColourMap(TIFF* tiff, const TiffLayout& layout, std::uint32_t max)
{
    // libtiff owns these three arrays; they are not freed here.
    std::uint16_t* red = nullptr;
    std::uint16_t* green = nullptr;
    std::uint16_t* blue = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue))
        return std::nullopt;
    // ReadTiffLayout accepts palettes of at most 16 bits, so this is 65536 entries at the most.
    const std::size_t entries = std::size_t{1} << layout.bits;
    const bool eightBit = std::all_of(red, red + entries, [](std::uint16_t v) { return v < 256; })
        && std::all_of(green, green + entries, [](std::uint16_t v) { return v < 256; })
        && std::all_of(blue, blue + entries, [](std::uint16_t v) { return v < 256; });
    const auto level = [&](std::uint16_t value) {
        // 257 spreads 8 bits over 16 exactly, as 255 × 257 = 65535. An entry of 128 becomes 32896,
        // which the scaling below turns back into 128 for an 8-bit image.
        const std::uint32_t wide = eightBit ? value * 257u : value;
        return static_cast<std::uint16_t>(Scale(wide, max, 65535));
    };
    // Red, green and blue lie side by side, so entry i starts at 3 * i.
    std::vector<std::uint16_t> map(3 * entries);
    for (std::size_t i = 0; i < entries; ++i) {
        map[3 * i] = level(red[i]);
        map[3 * i + 1] = level(green[i]);
        map[3 * i + 2] = level(blue[i]);
    }
    return map;
}

} // namespace

std::optional<TiffPixels> TiffPixels::For(TIFF* tiff, const TiffLayout& layout, QImage& image)
{
    TiffPixels pixels(layout, image);
    if (layout.colours == TiffColours::kPalette) {
        std::optional<std::vector<std::uint16_t>> map = ReadColourMap(tiff, layout, pixels.max_);
        if (!map)
            return std::nullopt;
        pixels.map_ = std::move(*map);
    }
    return pixels;
}

TiffPixels::TiffPixels(const TiffLayout& layout, QImage& image)
    : layout_(layout), max_(layout.deep() ? 65535 : 255), origin_(image.bits())
{
    // The image has the seen size, while the last column and row below are the stored ones. For
    // transposed orientations a step along a stored row is thus a whole image line, and a step to
    // the next stored row is one pixel.
    const std::ptrdiff_t pixel = image.depth() / 8;
    const std::ptrdiff_t line = image.bytesPerLine();
    const std::ptrdiff_t lastColumn = std::ptrdiff_t{layout.width} - 1;
    const std::ptrdiff_t lastRow = std::ptrdiff_t{layout.height} - 1;
    // Each orientation names where the stored first row and first column are seen.
    switch (layout.orientation) {
    case ORIENTATION_TOPRIGHT:
        origin_ += lastColumn * pixel, alongRow_ = -pixel, acrossRows_ = line;
        break;
    case ORIENTATION_BOTRIGHT:
        origin_ += lastColumn * pixel + lastRow * line, alongRow_ = -pixel, acrossRows_ = -line;
        break;
    case ORIENTATION_BOTLEFT:
        origin_ += lastRow * line, alongRow_ = pixel, acrossRows_ = -line;
        break;
    case ORIENTATION_LEFTTOP:
        alongRow_ = line, acrossRows_ = pixel;
        break;
    case ORIENTATION_RIGHTTOP:
        // A stored 3 × 2 picture is seen as 2 × 3 here: stored (0, 0) lands at (1, 0), and stored
        // (2, 1) at (0, 2).
        origin_ += lastRow * pixel, alongRow_ = line, acrossRows_ = -pixel;
        break;
    case ORIENTATION_RIGHTBOT:
        origin_ += lastRow * pixel + lastColumn * line, alongRow_ = -line, acrossRows_ = -pixel;
        break;
    case ORIENTATION_LEFTBOT:
        origin_ += lastColumn * line, alongRow_ = -line, acrossRows_ = pixel;
        break;
    default:
        alongRow_ = pixel, acrossRows_ = line;
        break;
    }
}

uchar* TiffPixels::At(std::uint32_t x, std::uint32_t y) const
{
    return origin_ + std::ptrdiff_t{x} * alongRow_ + std::ptrdiff_t{y} * acrossRows_;
}

std::vector<std::uint16_t> TiffPixels::PlaneOrder(const TiffLayout& layout)
{
    std::vector<std::uint16_t> order;
    // Alpha goes first because PutSamplesAs needs it in the pixel to divide associated colours.
    if (layout.alphaSample)
        order.push_back(*layout.alphaSample);
    // Black goes before the other inks: it sets all three channels to the light it leaves, and
    // each ink then takes its share from one of them. Read later, it would overwrite them.
    if (layout.colours == TiffColours::kCmyk)
        order.insert(order.end(), {3, 0, 1, 2});
    else
        for (std::uint16_t sample = 0; sample < layout.colourSamples; ++sample)
            order.push_back(sample);
    return order;
}

void TiffPixels::PutPixels(const std::uint16_t* levels, std::uint32_t x, std::uint32_t y, std::size_t count)
{
    if (layout_.deep())
        PutPixelsAs<QRgba64>(levels, At(x, y), count);
    else
        PutPixelsAs<QRgb>(levels, At(x, y), count);
}

void TiffPixels::PutSamples(std::uint16_t sample, bool first, const std::uint16_t* levels, std::uint32_t x,
                            std::uint32_t y, std::size_t count)
{
    if (layout_.deep())
        PutSamplesAs<QRgba64>(sample, first, levels, At(x, y), count);
    else
        PutSamplesAs<QRgb>(sample, first, levels, At(x, y), count);
}

template <typename Pixel>
void TiffPixels::PutPixelsAs(const std::uint16_t* levels, uchar* at, std::size_t count) const
{
    const std::size_t perPixel = layout_.samplesPerPixel;
    // A palette sample is an index, which dividing by alpha would turn into another entry's.
    const bool divide = layout_.associatedAlpha && layout_.colours != TiffColours::kPalette;
    for (std::size_t i = 0; i < count; ++i, levels += perPixel, at += alongRow_) {
        // Without an alpha sample the pixel is opaque, at the image's own maximum.
        const std::uint32_t alpha = layout_.alphaSample ? levels[*layout_.alphaSample] : max_;
        std::uint32_t colour[4] = {};
        for (std::uint16_t s = 0; s < layout_.colourSamples; ++s)
            colour[s] = divide ? Straight(levels[s], alpha, max_) : levels[s];
        Channels out;
        out.alpha = alpha;
        switch (layout_.colours) {
        case TiffColours::kGrey:
            out.red = out.green = out.blue = colour[0];
            break;
        case TiffColours::kPalette: {
            // The level must be an unscaled index below 2^bits, the number of entries in the map.
            const std::uint16_t* entry = map_.data() + 3 * std::size_t{colour[0]};
            out.red = entry[0], out.green = entry[1], out.blue = entry[2];
            break;
        }
        case TiffColours::kCmyk: {
            // With max 255, black 55 leaves light 200, and cyan 51 takes 40 of it, so red is 160.
            const std::uint32_t light = max_ - colour[3];
            out.red = light - Scale(colour[0], light, max_);
            out.green = light - Scale(colour[1], light, max_);
            out.blue = light - Scale(colour[2], light, max_);
            break;
        }
        default:
            out.red = colour[0], out.green = colour[1], out.blue = colour[2];
            break;
        }
        *reinterpret_cast<Pixel*>(at) = PixelOf<Pixel>::Make(out);
    }
}

template <typename Pixel>
void TiffPixels::PutSamplesAs(std::uint16_t sample, bool first, const std::uint16_t* levels, uchar* at,
                              std::size_t count) const
{
    // False for every sample when the layout has no alpha, as an empty optional equals no value.
    const bool alpha = layout_.alphaSample == sample;
    const bool divide = !alpha && layout_.associatedAlpha && layout_.colours != TiffColours::kPalette;
    for (std::size_t i = 0; i < count; ++i, at += alongRow_) {
        auto* pixel = reinterpret_cast<Pixel*>(at);
        // The first plane starts from opaque black instead of reading the image, so its earlier
        // contents don't matter; later planes keep the channels already written.
        Channels out = first ? Channels{0, 0, 0, max_} : PixelOf<Pixel>::Split(*pixel);
        // out.alpha is the stored alpha by now, its plane having been written before any colour.
        const std::uint32_t level = divide ? Straight(levels[i], out.alpha, max_) : levels[i];
        std::uint32_t* channel[3] = {&out.red, &out.green, &out.blue};
        if (alpha) {
            out.alpha = level;
        } else if (layout_.colours == TiffColours::kGrey) {
            out.red = out.green = out.blue = level;
        } else if (layout_.colours == TiffColours::kPalette) {
            const std::uint16_t* entry = map_.data() + 3 * std::size_t{level};
            out.red = entry[0], out.green = entry[1], out.blue = entry[2];
        } else if (layout_.colours == TiffColours::kCmyk && sample == 3) {
            // Assigns all three channels, which the other inks' planes then reduce to the same
            // result as PutPixelsAs.
            out.red = out.green = out.blue = max_ - level;
        } else if (layout_.colours == TiffColours::kCmyk) {
            *channel[sample] -= Scale(level, *channel[sample], max_);
        } else {
            *channel[sample] = level;
        }
        *pixel = PixelOf<Pixel>::Make(out);
    }
}
