#include "support/printers.h"
#include "support/image_fixtures.h"

#include "glyphane/pair_preview.h"
#include "drawing/text_font.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QPainter>
#include <QTemporaryDir>

#include <png.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// A pixel as four channels from 0 to 1, not premultiplied.
struct Rgba {
    double r, g, b, a;
};

Rgba At(const QImage& image, int x, int y)
{
    const QRgba64 p = image.pixelColor(x, y).rgba64();
    return {p.red() / 65535.0, p.green() / 65535.0, p.blue() / 65535.0, p.alpha() / 65535.0};
}

// Source-over of `top` with coverage `cover` onto `under`, as image editors
// composite: the colours weighted by their alphas.
Rgba Over(Rgba top, double cover, Rgba under)
{
    const double a = top.a * cover;
    const double out = a + under.a * (1 - a);
    if (out == 0)
        return {0, 0, 0, 0};
    const auto mix = [&](double t, double u) { return (t * a + u * under.a * (1 - a)) / out; };
    return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), out};
}

// Colours count only where they show: a transparent pixel's colour is none.
double Distance(Rgba p, Rgba q)
{
    const double colour = std::min(p.a, q.a) > 0.01
                              ? std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)})
                              : 0;
    return std::max(colour, std::abs(p.a - q.a));
}

// Sources of every kind, each one colour, so that what the text does to each pixel
// can be foretold from the plain text's coverage there.
struct Kind {
    const char* name;
    int colourType;
    int bitDepth;
};

const Kind kKinds[] = {
    {"Rgb", PNG_COLOR_TYPE_RGB, 8},      {"Rgb16", PNG_COLOR_TYPE_RGB, 16},
    {"Grey", PNG_COLOR_TYPE_GRAY, 8},    {"Alpha", PNG_COLOR_TYPE_RGB_ALPHA, 8},
    {"Alpha16", PNG_COLOR_TYPE_RGB_ALPHA, 16},
};

void PrintTo(const Kind& kind, std::ostream* out)
{
    *out << kind.name;
}

bool WriteKind(const Kind& kind, const QString& path)
{
    const bool grey = kind.colourType == PNG_COLOR_TYPE_GRAY;
    const bool alpha = kind.colourType == PNG_COLOR_TYPE_RGB_ALPHA;
    const std::vector<int> channels = grey ? std::vector<int>{90} : alpha ? std::vector<int>{200, 120, 40, 140}
                                                                         : std::vector<int>{60, 110, 150};
    PngSamples samples{260, 110, kind.colourType, kind.bitDepth, {}, std::nullopt};
    for (int i = 0; i < samples.width * samples.height; ++i) {
        for (const int value : channels) {
            if (kind.bitDepth == 16)
                samples.bytes.push_back(static_cast<std::uint8_t>(value));
            samples.bytes.push_back(static_cast<std::uint8_t>(value));
        }
    }
    return WritePngSamples(samples, path);
}

constexpr int kX = 30;
constexpr int kY = 25;
constexpr int kPoints = 30;
const std::string kText = "Gavroche";
const Rgba kWhite{1, 1, 1, 1};

class LookTest : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(WriteKind(GetParam(), dir_.filePath("image.png")));
        const std::optional<QImage> image = LoadPairImage({dir_.filePath("image.png").toStdString(), kText}).image;
        ASSERT_TRUE(image);
        source_ = *image;
        plain_ = Caption({});
        coverage_ = Coverage();
    }

    QImage Caption(const TextLook& look) const
    {
        OverlayFields fields{.posXText = QString::number(kX), .posYText = QString::number(kY),
                             .textSizeText = QString::number(kPoints), .look = look};
        fields.look.textColor = MakeColorRef(255, 255, 255);
        return CaptionPairImage(source_, kText, fields);
    }

    // How much of each pixel the plain white text covers, from 0 to 1, read from
    // the plain text's pixels: the channel that white moves furthest.
    std::vector<double> Coverage() const
    {
        std::vector<double> cover;
        for (int y = 0; y < source_.height(); ++y) {
            for (int x = 0; x < source_.width(); ++x) {
                const Rgba s = At(source_, x, y);
                const Rgba p = At(plain_, x, y);
                // White over s: alpha goes a + s.a(1 - a), so a = (p.a - s.a) / (1 - s.a)
                // where s is translucent; its colour moves toward white otherwise.
                cover.push_back(s.a < 0.999 ? (p.a - s.a) / (1 - s.a) : (p.r - s.r) / (1 - s.r));
            }
        }
        return cover;
    }

    double CoverAt(int x, int y) const { return coverage_[static_cast<std::size_t>(y * source_.width() + x)]; }

    // The plain text's ink grown by `radius` pixels: each pixel within that
    // distance of the centre of a pixel the text covers more than `inked` of.
    std::vector<bool> Grown(double radius, double inked = 0.02) const
    {
        const int w = source_.width();
        const int h = source_.height();
        const int reach = static_cast<int>(std::ceil(radius));
        std::vector<bool> grown(static_cast<std::size_t>(w * h), false);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (CoverAt(x, y) <= inked)
                    continue;
                for (int dy = -reach; dy <= reach; ++dy) {
                    for (int dx = -reach; dx <= reach; ++dx) {
                        if (dx * dx + dy * dy <= radius * radius && x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h)
                            grown[static_cast<std::size_t>((y + dy) * w + x + dx)] = true;
                    }
                }
            }
        }
        return grown;
    }

    QTemporaryDir dir_;
    QImage source_;
    QImage plain_;
    std::vector<double> coverage_;
};

// 16 bits keep what 8-bit rounding loses; either way, within two steps of 8 bits.
constexpr double kTolerance = 2.5 / 255;

TEST_P(LookTest, OpacityBlendsTheTextAsALayerOfThatOpacity)
{
    const QImage half = Caption({.opacity = 40});
    for (int y = 0; y < source_.height(); ++y) {
        for (int x = 0; x < source_.width(); ++x) {
            const Rgba expected = Over(kWhite, 0.4 * CoverAt(x, y), At(source_, x, y));
            ASSERT_LE(Distance(At(half, x, y), expected), kTolerance) << x << ", " << y;
        }
    }
}

TEST_P(LookTest, OutlineIsTheInkGrownByItsWidthInItsColour)
{
    constexpr double kWidth = 3;
    const Rgba red{1, 0, 0, 1};
    const QImage outlined = Caption({.outlineWidth = kWidth, .outlineColor = MakeColorRef(255, 0, 0)});
    // The outline follows the letters' exact shapes, which the letters' own pixels
    // may be hinted off by half a pixel.
    const std::vector<bool> core = Grown(kWidth - 1.5, 0.5);
    const std::vector<bool> bound = Grown(kWidth + 1.5);
    for (int y = 0; y < source_.height(); ++y) {
        for (int x = 0; x < source_.width(); ++x) {
            const std::size_t i = static_cast<std::size_t>(y * source_.width() + x);
            const Rgba s = At(source_, x, y);
            const Rgba p = At(outlined, x, y);
            if (!bound[i]) {
                ASSERT_LE(Distance(p, s), 0) << "changed beyond the outline at " << x << ", " << y;
            } else if (core[i]) {
                // The letters over their outline: white where they cover it, red around.
                ASSERT_LE(Distance(p, Over(kWhite, CoverAt(x, y), red)), kTolerance) << x << ", " << y;
            } else {
                // The outline's anti-aliased edge: red over the source, never lighter.
                const double cover = s.a < 0.999 ? (p.a - s.a) / (1 - s.a) : (s.g - p.g) / s.g;
                ASSERT_LE(Distance(p, Over(red, std::clamp(cover, 0.0, 1.0), s)), kTolerance) << x << ", " << y;
            }
        }
    }
}

// The text's box at the text's origin, grown by a sixth of its em and by the
// outline on every side.
QRectF ExpectedBox(const QImage& image, double outline)
{
    const QFontMetricsF metrics(*TextFont({.textSize = kPoints}, QImage(), {}), &image);
    const double em = kPoints * image.logicalDpiY() / 72.0;
    const double grown = em / 6 + outline;
    return QRectF(kX, kY, metrics.horizontalAdvance(QString::fromStdString(kText)), metrics.ascent() + metrics.descent())
        .adjusted(-grown, -grown, grown, grown);
}

// The box alone, and with an outline wider than the box's own padding, which the
// box grows by so that the outline stays within it.
struct BoxCase {
    const char* name;
    float outline;
};

const BoxCase kBoxes[] = {{"Alone", 0}, {"AroundAWideOutline", 12}};

TEST_P(LookTest, BoxFillsTheTextsBoxAndItsPaddingBehindTheText)
{
    const Rgba blue{0, 0, 1, 0.6};
    for (const BoxCase& row : kBoxes) {
        SCOPED_TRACE(row.name);
        const QImage boxed = Caption({.outlineWidth = row.outline, .outlineColor = MakeColorRef(255, 0, 0),
                                      .box = true, .boxColor = MakeColorRef(0, 0, 255), .boxAlpha = 153});
        const QRectF box = ExpectedBox(source_, row.outline);
        const QRect inside = QRectF(box.adjusted(1, 1, -1, -1)).toAlignedRect().adjusted(1, 1, -1, -1);
        const QRect outside = box.toAlignedRect();
        // Where the outline may lie: the ink grown by its width, anti-aliasing included.
        const std::vector<bool> outlined = row.outline > 0 ? Grown(row.outline + 1.5)
                                                           : std::vector<bool>(coverage_.size(), false);
        for (int y = 0; y < source_.height(); ++y) {
            for (int x = 0; x < source_.width(); ++x) {
                const Rgba s = At(source_, x, y);
                const Rgba p = At(boxed, x, y);
                if (!outside.contains(x, y)) {
                    ASSERT_LE(Distance(p, s), 0) << "changed beyond the box at " << x << ", " << y;
                } else if (inside.contains(x, y) && !outlined[static_cast<std::size_t>(y * source_.width() + x)]) {
                    ASSERT_LE(Distance(p, Over(kWhite, CoverAt(x, y), Over(blue, 1, s))), kTolerance)
                        << x << ", " << y;
                }
            }
        }
    }
}

TEST_P(LookTest, ShadowDarkensBelowAndRightOfTheLettersOnly)
{
    const QImage shadowed = Caption({.shadow = true});
    const double em = kPoints * source_.logicalDpiY() / 72.0;
    const int offset = static_cast<int>(std::lround(em / 12));
    const std::vector<bool> near = Grown(em / 12 * std::sqrt(2.0) + em / 8 + 2);
    // Where the ink lies up and left of a pixel, the shadow is cast there; where it
    // lies down and right, only the blur's spread reaches.
    double cast = 0;
    int castPixels = 0;
    double spread = 0;
    int spreadPixels = 0;
    for (int y = 0; y < source_.height(); ++y) {
        for (int x = 0; x < source_.width(); ++x) {
            const std::size_t i = static_cast<std::size_t>(y * source_.width() + x);
            const Rgba s = At(source_, x, y);
            const Rgba p = At(shadowed, x, y);
            if (!near[i]) {
                ASSERT_LE(Distance(p, s), 0) << "changed beyond the shadow at " << x << ", " << y;
                continue;
            }
            if (CoverAt(x, y) > 0)
                continue;
            // Black at 70 % at most, over the source. A translucent source's
            // alpha, from which the shade is read, doubles its rounding.
            const double shade = s.a < 0.999 ? (p.a - s.a) / (1 - s.a) : (s.b - p.b) / s.b;
            ASSERT_LE(shade, 0.7 + kTolerance) << x << ", " << y;
            ASSERT_LE(Distance(p, Over({0, 0, 0, 1}, std::clamp(shade, 0.0, 1.0), s)), 2 * kTolerance) << x << ", " << y;
            if (x >= offset && y >= offset && CoverAt(x - offset, y - offset) > 0.9) {
                cast += shade;
                ++castPixels;
            } else if (x + offset < source_.width() && y + offset < source_.height()
                       && CoverAt(x + offset, y + offset) > 0.9) {
                spread += shade;
                ++spreadPixels;
            }
        }
    }
    ASSERT_GT(castPixels, 20);
    ASSERT_GT(spreadPixels, 20);
    EXPECT_GT(cast / castPixels, 0.25);
    EXPECT_GT(cast / castPixels, 2 * spread / spreadPixels);
}

INSTANTIATE_TEST_SUITE_P(Kinds, LookTest, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

struct LookCase {
    const char* name;
    TextLook look;
    const char* size = "60";
    SizeUnit unit = SizeUnit::kPoints;
};

void PrintTo(const LookCase& row, std::ostream* out)
{
    *out << row.name;
}

const LookCase kLooks[] = {
    {"Outline", {.outlineWidth = 9}},
    {"Shadow", {.shadow = true}},
    {"Box", {.box = true, .boxColor = MakeColorRef(0, 0, 255)}},
    {"Translucent", {.opacity = 50}},
    {"All", {.outlineWidth = 4, .shadow = true, .box = true, .boxAlpha = 128, .opacity = 70}},
    {"RelativeSize", {.outlineWidth = 2}, "12", SizeUnit::kPercentOfShorterSide},
    // Wider than the room left around small letters for their overhangs.
    {"WideOutline", {.outlineWidth = 25}, "10"},
    {"WideOutlineInABox", {.outlineWidth = 25, .box = true, .boxColor = MakeColorRef(0, 0, 255)}, "10"},
    // Far wider than the letters, within the 1000 pixels the front ends take.
    {"VeryWideOutline", {.outlineWidth = 150}, "10"},
};

class LookReachTest : public ::testing::TestWithParam<std::tuple<LookCase, TextAnchor>> {};

// What each look draws lies within the reach the preview draws again, and the
// reach drawn alone gives the output's pixels, opaque or not; a large size and
// overhanging glyphs push the edges.
TEST_P(LookReachTest, TheLookStaysWithinTheReachAndAPartGetsTheWholesPixels)
{
    const auto& [row, anchor] = GetParam();
    OverlayFields fields{.posXText = "40", .posYText = "30", .textSizeText = row.size, .look = row.look};
    fields.look.textColor = MakeColorRef(200, 0, 0);
    fields.look.anchor = anchor;
    fields.look.sizeUnit = row.unit;
    const std::string text = "ƒjƒ Wj";
    QImage opaque = MakePicture(900, 500, 96);
    const QImage alpha = opaque.convertToFormat(QImage::Format_ARGB32);
    for (const QImage& image : {opaque, alpha}) {
        const QImage captioned = CaptionPairImage(image, text, fields);
        const QRect reach = CaptionReach(image, text, fields);
        ASSERT_FALSE(reach.isEmpty());
        const QRect changed = ChangedPixels(image, captioned);
        EXPECT_EQ(changed | reach, reach) << "drawn outside its reach";
        // The reach is the drawing's hard edge: it must leave the outline whole.
        OverlayFields plain = fields;
        plain.look = {.textColor = fields.look.textColor, .anchor = anchor, .sizeUnit = row.unit};
        const int ring = static_cast<int>(row.look.outlineWidth) - 2;
        const QRect ink = ChangedPixels(image, CaptionPairImage(image, text, plain));
        if (ring > 0) {
            EXPECT_TRUE(changed.contains(ink.adjusted(-ring, -ring, ring, ring) & image.rect())) << "outline cut short";
        }
        QImage redrawn = image;
        QPainter painter(&redrawn);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(reach.topLeft(), CaptionImagePart(image.copy(reach), reach.topLeft(), image.size(), text, fields));
        painter.end();
        EXPECT_EQ(redrawn, captioned);
    }
}

INSTANTIATE_TEST_SUITE_P(Looks, LookReachTest,
                         ::testing::Combine(::testing::ValuesIn(kLooks),
                                            ::testing::Values(TextAnchor::kTopLeft, TextAnchor::kBottomRight,
                                                              TextAnchor::kCenter)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name)
                                    + std::to_string(static_cast<int>(std::get<1>(info.param)));
                         });

}  // namespace
