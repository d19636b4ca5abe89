#include "glyphane/output_name.h"
#include "glyphane/overlay_settings.h"
#include "image/overlay_font.h"
#include "run/overlay_pair.h"

#include <gtest/gtest.h>

#include <QFontInfo>

#include <clocale>
#include <cmath>

namespace {

struct NumberCase {
    const char* text;
    float expected;
};

const NumberCase kNumberCases[] = {
    {"10", 10},       {"10.5", 10.5f},  {"12,5", 12},   {" 7", 7},        {"\t7", 7},
    {"", 0},          {"abc", 0},       {"1e2", 100},   {"-3", -3},       {"+4", 4},
    {"8pt", 8},       {".5", 0.5f},     {"0x10", 16},   {"1e40", INFINITY}, {"-1e40", -INFINITY},
    {"inf", INFINITY}, {"1e-50", 0},    {"99999999999", 99999999999.0f},
};

void PrintTo(const NumberCase& numberCase, std::ostream* out) { *out << '"' << numberCase.text << '"'; }

class ParseNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ParseNumberTest, ReadsLikeStrtodInTheCLocale)
{
    const QString text = QString::fromUtf8(GetParam().text);
    const OverlaySettings settings = ParseOverlaySettings(text, text, text, 0);
    EXPECT_EQ(settings.posX, GetParam().expected);
    EXPECT_EQ(settings.posY, GetParam().expected);
    EXPECT_EQ(settings.textSize, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, ParseNumberTest, ::testing::ValuesIn(kNumberCases));

TEST(ParseOverlaySettings, NanStaysNan)
{
    EXPECT_TRUE(std::isnan(ParseOverlaySettings("nan", "0", "0", 0).posX));
}

TEST(ParseOverlaySettings, CommaEndsTheNumberUnderAFrenchLocale)
{
    const char* frenchLocale = std::setlocale(LC_ALL, "fr_FR.UTF-8");
    if (frenchLocale == nullptr)
        frenchLocale = std::setlocale(LC_NUMERIC, "C.UTF-8");
    EXPECT_EQ(ParseOverlaySettings("12,5", "0", "0", 0).posX, 12.0f);
    std::setlocale(LC_ALL, "C");
}

TEST(ParseOverlaySettings, PassesTheColourThrough)
{
    EXPECT_EQ(ParseOverlaySettings("", "", "", 0x123456).textColor, 0x123456u);
}

TEST(TextColor, TakesRedFromTheLowByteAndIsOpaque)
{
    EXPECT_EQ(TextColor(0x0000FF).rgba(), 0xFFFF0000u);
    EXPECT_EQ(TextColor(0xAAAAAA).rgba(), 0xFFAAAAAAu);
    EXPECT_EQ(TextColor(MakeColorRef(1, 2, 3)).rgba(), 0xFF010203u);
}

TEST(CreateOverlayFont, GivesNoFontForSizesThatCannotBeDrawn)
{
    for (const float size : {0.0f, -1.0f, NAN, INFINITY, 1e30f, kLargestTextSize * 2})
        EXPECT_FALSE(CreateOverlayFont(size)) << size;
    const std::optional<QFont> font = CreateOverlayFont(8);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->pointSizeF(), 8.0);
    EXPECT_EQ(QFontInfo(*font).family(), "Liberation Sans");
}

TEST(MakeOutputName, AppendsTheSuffixToTheWholePath)
{
    EXPECT_EQ(MakeOutputName("/photos/plage.jpg"), "/photos/plage.jpg_txt.png");
    EXPECT_EQ(MakeOutputName("/photos/\xc3\xa9t\xc3\xa9.jpg"), QString::fromUtf8("/photos/été.jpg_txt.png"));
    EXPECT_EQ(MakeOutputName("\xef\xbb\xbf/a.jpg"), QString(QChar(0xFEFF)) + "/a.jpg_txt.png");
    EXPECT_EQ(MakeOutputName("/a\xff.jpg"), QString("/a") + QChar(0xFFFD) + ".jpg_txt.png");
    const std::string longPath = "/" + std::string(3000, 'p') + ".jpg";
    EXPECT_EQ(MakeOutputName(longPath).size(), qsizetype(longPath.size() + 8));
}

} // namespace
