// Every kind of TIFF file cameras, scanners, GIS tools and image editors write,
// made with libtiff. What each must decode to follows the rule of tiff_samples.h,
// worked out here from the samples written.

#include "pixel_kinds.h"
#include "support/image_fixtures.h"

#include <QFloat16>
#include <QPoint>

#include <tiffio.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using Samples = std::vector<double>;

// A TIFF of kWidth × kHeight pixels whose pixel (x, y) stores `stored(x, y)` and
// must be seen as `seen(x, y)`.
Fixture Tiff(TiffSamples tiff, bool deep, const std::function<Samples(int x, int y)>& stored,
             const std::function<QRgba64(int x, int y)>& seen)
{
    tiff.width = kWidth;
    tiff.height = kHeight;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Samples pixel = stored(x, y);
            tiff.samples.insert(tiff.samples.end(), pixel.begin(), pixel.end());
        }
    }
    return {MakeTruth(seen), deep, [tiff](const QString& path) { return WriteTiffSamples(tiff, path); }};
}

TiffSamples Stored(int photometric, int bits, int sampleFormat = SAMPLEFORMAT_UINT)
{
    TiffSamples tiff;
    tiff.photometric = photometric;
    tiff.bits = bits;
    tiff.sampleFormat = sampleFormat;
    return tiff;
}

TiffSamples WithExtra(TiffSamples tiff, int extraSample)
{
    tiff.extraSample = extraSample;
    return tiff;
}

TiffSamples InPlanes(TiffSamples tiff)
{
    tiff.planes = true;
    return tiff;
}

TiffSamples InTiles(TiffSamples tiff)
{
    tiff.tileSize = 16; // 40 × 24 pixels: the right and bottom tiles are partly outside
    return tiff;
}

TiffSamples BigEndian(TiffSamples tiff)
{
    tiff.bigEndian = true;
    return tiff;
}

// An unsigned sample of `bits` bits at the 8-bit level it stands for.
int Level8(double value, int bits)
{
    return static_cast<int>(std::lround(value * 255 / ((1 << bits) - 1)));
}

// The same at 16 bits.
quint16 Level16(double value, int bits)
{
    return static_cast<quint16>(std::llround(value * 65535 / (std::ldexp(1.0, bits) - 1)));
}

// A floating-point sample: 0 to 1 is black to white.
quint16 FloatLevel(double value)
{
    if (!(value > 0))
        return 0;
    return value >= 1 ? 65535 : static_cast<quint16>(std::lround(value * 65535));
}

QRgba64 Grey16(quint16 level) { return QRgba64::fromRgba64(level, level, level, 65535); }

QRgba64 Opaque8(int r, int g, int b) { return Rgba8(r, g, b, 255); }

// What ink leaves of the light the black ink lets through, rounded, at levels of
// 0 to `max`.
int Inked(int ink, int black, int max)
{
    const int light = max - black;
    return light - static_cast<int>(std::lround(static_cast<double>(ink) * light / max));
}

// Samples that differ from pixel to pixel and channel to channel, 0 to `largest`.
double Varied(int x, int y, int channel, double largest)
{
    const std::uint64_t mixed = static_cast<std::uint64_t>(x) * 2654435761u + static_cast<std::uint64_t>(y) * 40503u
        + static_cast<std::uint64_t>(channel) * 977u;
    return static_cast<double>(mixed % (static_cast<std::uint64_t>(largest) + 1));
}

// --- The kinds that were written wrongly ---

// Planes of 16-bit samples, which Qt read as if interleaved.
Fixture Rgb16Planes(bool bigEndian)
{
    TiffSamples tiff = InPlanes(Stored(PHOTOMETRIC_RGB, 16));
    if (bigEndian)
        tiff = BigEndian(tiff);
    return Tiff(
        tiff, true, [](int x, int y) { return Samples{Varied(x, y, 0, 65535), Varied(x, y, 1, 65535), Varied(x, y, 2, 65535)}; },
        [](int x, int y) {
            return QRgba64::fromRgba64(quint16(Varied(x, y, 0, 65535)), quint16(Varied(x, y, 1, 65535)),
                                       quint16(Varied(x, y, 2, 65535)), 65535);
        });
}

// Unassociated alpha: the colours are stored as they are seen, whatever the alpha.
Fixture Rgba8Unassociated()
{
    const std::vector<int> alphas = {25, 0, 255, 128, 1};
    const auto pixel = [&](int x, int y) {
        if (x == 0 && y == 0)
            return std::array<int, 4>{25, 0, 15, 25};
        return std::array<int, 4>{int(Varied(x, y, 0, 255)), int(Varied(x, y, 1, 255)), int(Varied(x, y, 2, 255)),
                                  Cycle(alphas, x)};
    };
    return Tiff(
        WithExtra(Stored(PHOTOMETRIC_RGB, 8), EXTRASAMPLE_UNASSALPHA),
        false,
        [&](int x, int y) {
            const auto p = pixel(x, y);
            return Samples{double(p[0]), double(p[1]), double(p[2]), double(p[3])};
        },
        [&](int x, int y) {
            const auto p = pixel(x, y);
            return Rgba8(p[0], p[1], p[2], p[3]);
        });
}

// Associated alpha: the colours stored multiplied by alpha, divided back, rounded.
Fixture Rgba8Associated()
{
    const std::vector<int> alphas = {25, 0, 255, 128, 7};
    const auto stored = [&](int x, int y, int channel) {
        const int alpha = Cycle(alphas, x);
        return channel == 3 ? alpha : static_cast<int>(Varied(x, y, channel, alpha));
    };
    return Tiff(
        WithExtra(Stored(PHOTOMETRIC_RGB, 8), EXTRASAMPLE_ASSOCALPHA), false,
        [&](int x, int y) {
            return Samples{double(stored(x, y, 0)), double(stored(x, y, 1)), double(stored(x, y, 2)),
                           double(stored(x, y, 3))};
        },
        [&](int x, int y) {
            const int alpha = stored(x, y, 3);
            const auto straight = [&](int c) {
                return alpha == 0 ? 0 : static_cast<int>(std::lround(stored(x, y, c) * 255.0 / alpha));
            };
            return Rgba8(straight(0), straight(1), straight(2), alpha);
        });
}

// A colour map of `entries` entries: 16-bit values, some not multiples of 257.
std::vector<std::uint16_t> ColourMap(std::size_t entries)
{
    std::vector<std::uint16_t> map(3 * entries);
    for (std::size_t i = 0; i < map.size(); ++i)
        map[i] = static_cast<std::uint16_t>((i * 40503u + 12345u) % 65536u);
    return map;
}

QRgba64 MapEntry(const std::vector<std::uint16_t>& map, std::size_t index, bool deep, int alpha8)
{
    const std::size_t entries = map.size() / 3;
    const quint16 r = map[index], g = map[entries + index], b = map[2 * entries + index];
    if (deep)
        return QRgba64::fromRgba64(r, g, b, 65535);
    // An 8-bit image's colours: the nearest 8-bit level, v ÷ 257 rounded.
    const auto level = [](quint16 v) { return static_cast<int>(std::lround(v / 257.0)); };
    return Rgba8(level(r), level(g), level(b), alpha8);
}

Fixture PaletteWithAlpha()
{
    TiffSamples tiff = WithExtra(Stored(PHOTOMETRIC_PALETTE, 8), EXTRASAMPLE_UNASSALPHA);
    tiff.colourMap = ColourMap(256);
    const std::vector<int> alphas = {0, 255, 25, 128};
    const std::vector<std::uint16_t> map = tiff.colourMap;
    return Tiff(
        tiff, false, [&](int x, int y) { return Samples{Varied(x, y, 0, 255), double(Cycle(alphas, x))}; },
        [=](int x, int y) { return MapEntry(map, std::size_t(Varied(x, y, 0, 255)), false, Cycle(alphas, x)); });
}

Fixture Palette16()
{
    TiffSamples tiff = Stored(PHOTOMETRIC_PALETTE, 16);
    tiff.colourMap = ColourMap(65536);
    const std::vector<std::uint16_t> map = tiff.colourMap;
    return Tiff(
        tiff, true, [](int x, int y) { return Samples{Varied(x, y, 0, 65535)}; },
        [=](int x, int y) { return MapEntry(map, std::size_t(Varied(x, y, 0, 65535)), true, 255); });
}

// An extra sample marked unspecified is other data, not alpha: it is left out.
Fixture RgbWithUnspecifiedExtra()
{
    return Tiff(
        WithExtra(Stored(PHOTOMETRIC_RGB, 8), EXTRASAMPLE_UNSPECIFIED), false,
        [](int x, int y) { return Samples{Varied(x, y, 0, 255), Varied(x, y, 1, 255), Varied(x, y, 2, 255), 3}; },
        [](int x, int y) { return Opaque8(int(Varied(x, y, 0, 255)), int(Varied(x, y, 1, 255)), int(Varied(x, y, 2, 255))); });
}

// CMYK of `bits` bits; with an alpha sample when `alpha`.
Fixture Cmyk(TiffSamples tiff, bool alpha)
{
    const bool deep = tiff.bits > 8;
    const int max = deep ? 65535 : 255;
    const std::vector<int> alphas = {0, max, max / 10, max / 2};
    return Tiff(
        alpha ? WithExtra(tiff, EXTRASAMPLE_UNASSALPHA) : tiff, deep,
        [=](int x, int y) {
            Samples samples{Varied(x, y, 0, max), Varied(x, y, 1, max), Varied(x, y, 2, max), Varied(x, y, 3, max)};
            if (alpha)
                samples.push_back(Cycle(alphas, x));
            return samples;
        },
        [=](int x, int y) {
            const int black = int(Varied(x, y, 3, max));
            const int a = alpha ? Cycle(alphas, x) : max;
            const int r = Inked(int(Varied(x, y, 0, max)), black, max);
            const int g = Inked(int(Varied(x, y, 1, max)), black, max);
            const int b = Inked(int(Varied(x, y, 2, max)), black, max);
            return deep ? QRgba64::fromRgba64(quint16(r), quint16(g), quint16(b), quint16(a)) : Rgba8(r, g, b, a);
        });
}

// Floating-point CMYK: the inks' levels first, then the same light.
Fixture FloatCmyk()
{
    const std::vector<double> inks = {0, 0.25, 1, 0.5, -0.1, 1.5, 0.1};
    const auto ink = [&](int x, int y, int c) { return inks[std::size_t(x + 3 * y + c) % inks.size()]; };
    return Tiff(
        Stored(PHOTOMETRIC_SEPARATED, 32, SAMPLEFORMAT_IEEEFP), true,
        [&](int x, int y) { return Samples{ink(x, y, 0), ink(x, y, 1), ink(x, y, 2), ink(x, y, 3)}; },
        [&](int x, int y) {
            const int black = FloatLevel(ink(x, y, 3));
            const auto channel = [&](int c) { return quint16(Inked(FloatLevel(ink(x, y, c)), black, 65535)); };
            return QRgba64::fromRgba64(channel(0), channel(1), channel(2), 65535);
        });
}

// --- The kinds that were refused ---

// Grey or RGB of unsigned samples of `bits` bits, scaled to the output's levels.
Fixture Unsigned(TiffSamples tiff)
{
    const int bits = tiff.bits;
    const int colours = tiff.photometric == PHOTOMETRIC_RGB ? 3 : 1;
    const double largest = std::ldexp(1.0, bits) - 1;
    const bool deep = bits > 8;
    const auto level = [=](double v) {
        if (bits == 32) // as ImageMagick scales 32-bit samples: ÷ 65537, rounded down
            return quint16(std::floor(v / 65537));
        return deep ? Level16(v, bits) : quint16(Level8(v, bits) * 257);
    };
    return Tiff(
        tiff, deep,
        [=](int x, int y) {
            Samples samples;
            for (int c = 0; c < colours; ++c)
                samples.push_back(Varied(x, y, c, largest));
            return samples;
        },
        [=](int x, int y) {
            const quint16 r = level(Varied(x, y, 0, largest));
            if (colours == 1)
                return Grey16(r);
            return QRgba64::fromRgba64(r, level(Varied(x, y, 1, largest)), level(Varied(x, y, 2, largest)), 65535);
        });
}

// Floating-point grey or RGB of `bits` bits: 0 to 1 is black to white, the rest
// clipped, NaN black.
Fixture Float(TiffSamples tiff)
{
    const std::vector<double> values = {0, 0.25, 1, 0.5, -0.5, 2, 1.0 / 3, 0.999, std::numeric_limits<double>::quiet_NaN()};
    const int colours = tiff.photometric == PHOTOMETRIC_RGB ? 3 : 1;
    const int bits = tiff.bits;
    // The value as the file holds it, to the precision of its samples.
    const auto value = [&](int x, int y, int c) {
        const double wanted = values[std::size_t(x + 5 * y + 2 * c) % values.size()];
        return bits == 16 ? double(float(qfloat16(wanted))) : bits == 32 ? double(float(wanted)) : wanted;
    };
    return Tiff(
        tiff, true,
        [&](int x, int y) {
            Samples samples;
            for (int c = 0; c < colours; ++c)
                samples.push_back(value(x, y, c));
            return samples;
        },
        [&](int x, int y) {
            if (colours == 1)
                return Grey16(FloatLevel(value(x, y, 0)));
            return QRgba64::fromRgba64(FloatLevel(value(x, y, 0)), FloatLevel(value(x, y, 1)), FloatLevel(value(x, y, 2)),
                                       65535);
        });
}

// Signed grey: offset by half the range, so that the most negative value is black.
Fixture Signed(int bits)
{
    const double half = std::ldexp(1.0, bits - 1);
    const auto value = [=](int x, int y) { return Varied(x, y, 0, 2 * half - 1) - half; };
    return Tiff(
        Stored(PHOTOMETRIC_MINISBLACK, bits, SAMPLEFORMAT_INT), bits > 8,
        [=](int x, int y) { return Samples{value(x, y)}; },
        [=](int x, int y) {
            const double offset = value(x, y) + half;
            if (bits == 32)
                return Grey16(quint16(std::floor(offset / 65537)));
            return bits > 8 ? Grey16(Level16(offset, bits)) : Grey16(quint16(Level8(offset, bits) * 257));
        });
}

// --- More of what files hold ---

Fixture GreyMinIsWhite4()
{
    return Tiff(
        Stored(PHOTOMETRIC_MINISWHITE, 4), false, [](int x, int y) { return Samples{Varied(x, y, 0, 15)}; },
        [](int x, int y) {
            const int level = 255 - Level8(Varied(x, y, 0, 15), 4);
            return Opaque8(level, level, level);
        });
}

Fixture Rgba16TiledPlanes()
{
    const std::vector<int> alphas = {0, 65535, 4229, 40000};
    return Tiff(
        InTiles(InPlanes(WithExtra(Stored(PHOTOMETRIC_RGB, 16), EXTRASAMPLE_UNASSALPHA))), true,
        [&](int x, int y) {
            return Samples{Varied(x, y, 0, 65535), Varied(x, y, 1, 65535), Varied(x, y, 2, 65535), double(Cycle(alphas, x))};
        },
        [&](int x, int y) {
            return QRgba64::fromRgba64(quint16(Varied(x, y, 0, 65535)), quint16(Varied(x, y, 1, 65535)),
                                       quint16(Varied(x, y, 2, 65535)), quint16(Cycle(alphas, x)));
        });
}

// 12-bit grey as scanners write it, turned by `orientation`: a file turned a
// quarter stores kHeight columns and kWidth rows.
QPoint Seen(int orientation, int x, int y)
{
    const int lastColumn = (orientation >= ORIENTATION_LEFTTOP ? kHeight : kWidth) - 1;
    const int lastRow = (orientation >= ORIENTATION_LEFTTOP ? kWidth : kHeight) - 1;
    switch (orientation) {
    case ORIENTATION_TOPRIGHT: // mirrored
        return {lastColumn - x, y};
    case ORIENTATION_BOTRIGHT: // a half turn
        return {lastColumn - x, lastRow - y};
    case ORIENTATION_BOTLEFT: // flipped
        return {x, lastRow - y};
    case ORIENTATION_LEFTTOP: // rows and columns swapped
        return {y, x};
    case ORIENTATION_RIGHTTOP: // a quarter turn clockwise
        return {lastRow - y, x};
    case ORIENTATION_RIGHTBOT: // swapped the other way
        return {lastRow - y, lastColumn - x};
    case ORIENTATION_LEFTBOT: // a quarter turn anticlockwise
        return {y, lastColumn - x};
    default:
        return {x, y};
    }
}

Fixture Tiff12Grey(int orientation)
{
    const bool turned = orientation >= ORIENTATION_LEFTTOP;
    TiffSamples samples = Stored(PHOTOMETRIC_MINISBLACK, 12);
    samples.width = turned ? kHeight : kWidth;
    samples.height = turned ? kWidth : kHeight;
    samples.orientation = orientation;
    const auto grey = [](QPoint seen) { return (seen.x() * 97 + seen.y() * 31) % 4096; };
    for (int y = 0; y < samples.height; ++y) {
        for (int x = 0; x < samples.width; ++x)
            samples.samples.push_back(grey(Seen(orientation, x, y)));
    }
    Truth truth = MakeTruth([&](int x, int y) { return Grey16(Widen16(grey({x, y}), 12)); });
    return {truth, true, [samples](const QString& path) { return WriteTiffSamples(samples, path); }};
}

// 8-bit grey whose alpha is a plane of its own, which Qt dropped.
Fixture TiffGreyAlphaPlanes()
{
    const std::vector<int> alphas = {0, 255, 25, 128};
    return Tiff(
        InPlanes(WithExtra(Stored(PHOTOMETRIC_MINISBLACK, 8), EXTRASAMPLE_UNASSALPHA)), false,
        [&](int x, int y) { return Samples{double(200 - y), double(Cycle(alphas, x))}; },
        [&](int x, int y) { return Rgba8(200 - y, 200 - y, 200 - y, Cycle(alphas, x)); });
}

// 12-bit RGB stored multiplied by its alpha; the values are chosen so that the
// division back is exact: 3 × 1365 / 4095 is 1.
Fixture TiffPremultipliedRgb12()
{
    const std::vector<int> alphas = {0, 4095, 1365};
    const std::vector<int> colours = {4095, 3, 0, 3};
    const auto straight = [&](int x, int y, int c) {
        return c == 0 ? Cycle(colours, x + y) : c == 1 ? Cycle(colours, x + 3 * y + 1) : Cycle(colours, y);
    };
    return Tiff(
        WithExtra(Stored(PHOTOMETRIC_RGB, 12), EXTRASAMPLE_ASSOCALPHA), true,
        [&](int x, int y) {
            const int alpha = Cycle(alphas, x);
            return Samples{double(straight(x, y, 0) * alpha / 4095), double(straight(x, y, 1) * alpha / 4095),
                           double(straight(x, y, 2) * alpha / 4095), double(alpha)};
        },
        [&](int x, int y) {
            const int alpha = Cycle(alphas, x);
            const auto seen = [&](int c) { return alpha == 0 ? quint16{0} : Widen16(straight(x, y, c), 12); };
            return QRgba64::fromRgba64(seen(0), seen(1), seen(2), Widen16(alpha, 12));
        });
}

} // namespace

std::vector<Kind> TiffKinds()
{
    return {
        // Written wrongly before.
        {"TiffRgb16Planes", [] { return Rgb16Planes(false); }},
        {"TiffRgb16PlanesBigEndian", [] { return Rgb16Planes(true); }},
        {"TiffRgba8Unassociated", Rgba8Unassociated},
        {"TiffPaletteWithAlpha", PaletteWithAlpha},
        {"TiffRgbWithUnspecifiedExtraSample", RgbWithUnspecifiedExtra},
        {"TiffCmykWithAlpha", [] { return Cmyk(Stored(PHOTOMETRIC_SEPARATED, 8), true); }},
        {"TiffOpaqueCmyk", [] { return Cmyk(Stored(PHOTOMETRIC_SEPARATED, 8), false); }},
        // Refused before.
        {"TiffFloat32Grey", [] { return Float(Stored(PHOTOMETRIC_MINISBLACK, 32, SAMPLEFORMAT_IEEEFP)); }},
        {"TiffCmyk16", [] { return Cmyk(Stored(PHOTOMETRIC_SEPARATED, 16), false); }},
        {"TiffPalette16", Palette16},
        {"TiffRgb2Bit", [] { return Unsigned(Stored(PHOTOMETRIC_RGB, 2)); }},
        {"TiffRgb4Bit", [] { return Unsigned(Stored(PHOTOMETRIC_RGB, 4)); }},
        {"TiffRgb32BitUnsigned", [] { return Unsigned(Stored(PHOTOMETRIC_RGB, 32)); }},
        {"TiffFloat64Rgb", [] { return Float(Stored(PHOTOMETRIC_RGB, 64, SAMPLEFORMAT_IEEEFP)); }},
        {"TiffFloat16Rgb", [] { return Float(Stored(PHOTOMETRIC_RGB, 16, SAMPLEFORMAT_IEEEFP)); }},
        {"TiffSigned8Grey", [] { return Signed(8); }},
        {"TiffCmyk16Planes", [] { return Cmyk(InPlanes(Stored(PHOTOMETRIC_SEPARATED, 16)), true); }},
        {"TiffFloatCmyk", FloatCmyk},
        // Further kinds.
        {"TiffSigned16Grey", [] { return Signed(16); }},
        {"TiffSigned32Grey", [] { return Signed(32); }},
        {"TiffRgba8Associated", Rgba8Associated},
        {"TiffGrey1Bit", [] { return Unsigned(Stored(PHOTOMETRIC_MINISBLACK, 1)); }},
        {"TiffGrey5Bit", [] { return Unsigned(Stored(PHOTOMETRIC_MINISBLACK, 5)); }},
        {"TiffGrey20Bit", [] { return Unsigned(Stored(PHOTOMETRIC_MINISBLACK, 20)); }},
        {"TiffGrey24Bit", [] { return Unsigned(Stored(PHOTOMETRIC_MINISBLACK, 24)); }},
        {"TiffGrey24BitBigEndian", [] { return Unsigned(BigEndian(Stored(PHOTOMETRIC_MINISBLACK, 24))); }},
        {"TiffGreyMinIsWhite4Bit", GreyMinIsWhite4},
        {"TiffRgb8Tiles", [] { return Unsigned(InTiles(Stored(PHOTOMETRIC_RGB, 8))); }},
        {"TiffRgba16TilesInPlanes", Rgba16TiledPlanes},
        {"TiffGreyWithAlphaPlane", TiffGreyAlphaPlanes},
        {"TiffPremultipliedRgb12", TiffPremultipliedRgb12},
        // All eight orientations.
        {"Tiff12BitGrey", [] { return Tiff12Grey(ORIENTATION_TOPLEFT); }},
        {"Tiff12BitGreyMirrored", [] { return Tiff12Grey(ORIENTATION_TOPRIGHT); }},
        {"Tiff12BitGreyTurnedHalf", [] { return Tiff12Grey(ORIENTATION_BOTRIGHT); }},
        {"Tiff12BitGreyFlipped", [] { return Tiff12Grey(ORIENTATION_BOTLEFT); }},
        {"Tiff12BitGreyTransposed", [] { return Tiff12Grey(ORIENTATION_LEFTTOP); }},
        {"Tiff12BitGreyTurnedClockwise", [] { return Tiff12Grey(ORIENTATION_RIGHTTOP); }},
        {"Tiff12BitGreyTransversed", [] { return Tiff12Grey(ORIENTATION_RIGHTBOT); }},
        {"Tiff12BitGreyTurnedAnticlockwise", [] { return Tiff12Grey(ORIENTATION_LEFTBOT); }},
    };
}
