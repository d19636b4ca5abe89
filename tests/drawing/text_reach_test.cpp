#include "support/printers.h"
#include "drawing/text_drawing.h"
#include "drawing/text_font.h"
#include "support/image_fixtures.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QImage>

#include <string>
#include <tuple>
#include <vector>

namespace {

struct ImageKind {
    const char* name;
    QImage::Format format;
};

void PrintTo(const ImageKind& kind, std::ostream* out)
{
    *out << kind.name;
}

class TextReach : public ::testing::TestWithParam<std::tuple<ImageKind, float>> {};

// Glyphs set far to the left of their advances, as no margin for overhangs can
// foresee (a letter spacing of minus two ems stands for them here), at a common size
// and at one drawn from outlines rather than from Qt's cache of small glyphs: the
// text changes no pixel outside its reach, and the same pixels on an opaque image as
// on one with alpha.
TEST_P(TextReach, BoundsTheTextOnEveryKindOfImage)
{
    const auto [kind, size] = GetParam();
    QFont font = *TextFont({.textSize = size}, QImage(), {});
    font.setLetterSpacing(QFont::AbsoluteSpacing, -2 * font.pointSizeF());
    QImage opaque = MakePicture(900, 300, 96);
    opaque.fill(Qt::white);
    const QImage image = opaque.convertToFormat(kind.format);
    const QString text = QStringLiteral("ƒjƒjƒjƒjƒjƒj");
    const QPointF origin(600, 120);
    const QRect reach = OverlayTextReach(image, text, font, origin);

    QImage captioned = image;
    DrawOverlayText(captioned, text, font, origin, Qt::red);
    QImage captionedOpaque = opaque;
    DrawOverlayText(captionedOpaque, text, font, origin, Qt::red);

    ASSERT_FALSE(reach.isEmpty());
    const QRect changed = ChangedPixels(image, captioned);
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_TRUE(reach.contains(changed)) << "changed " << changed.x() << ", " << changed.y() << " "
                                         << changed.width() << "×" << changed.height() << " outside the reach";
    EXPECT_EQ(ChangedPixelMask(image, captioned), ChangedPixelMask(opaque, captionedOpaque));
}

INSTANTIATE_TEST_SUITE_P(Kinds, TextReach,
                         ::testing::Combine(::testing::Values(ImageKind{"Opaque", QImage::Format_RGB32},
                                                              ImageKind{"Alpha", QImage::Format_ARGB32},
                                                              ImageKind{"Alpha16", QImage::Format_RGBA64}),
                                            ::testing::Values(30.0f, 200.0f)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "At"
                                    + std::to_string(static_cast<int>(std::get<1>(info.param))) + "Points";
                         });

}  // namespace
