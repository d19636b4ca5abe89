#include "support/printers.h"
#include "support/image_fixtures.h"
#include "support/recording_reporter.h"

#include "glyphane/output_name.h"
#include "glyphane/overlay_run.h"
#include "glyphane/overlay_settings.h"
#include "drawing/text_font.h"
#include "run/overlay_pair.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFontInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <clocale>
#include <cmath>
#include <string>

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
    const OverlaySettings settings = ParseOverlaySettings({text, text, text, 0});
    EXPECT_EQ(settings.posX, GetParam().expected);
    EXPECT_EQ(settings.posY, GetParam().expected);
    EXPECT_EQ(settings.textSize, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, ParseNumberTest, ::testing::ValuesIn(kNumberCases));

TEST(ParseOverlaySettings, NanStaysNan)
{
    EXPECT_TRUE(std::isnan(ParseOverlaySettings({"nan", "0", "0", 0}).posX));
}

// Puts the process's C locale back as it was, even when an assertion ends the test
// early: the tests after it read numbers under that locale.
class RestoreCLocale {
public:
    RestoreCLocale() : saved_(std::setlocale(LC_ALL, nullptr)) {}
    ~RestoreCLocale() { std::setlocale(LC_ALL, saved_.c_str()); }

    RestoreCLocale(const RestoreCLocale&) = delete;
    RestoreCLocale& operator=(const RestoreCLocale&) = delete;

private:
    std::string saved_;  // a copy: setlocale's own string changes with the next call
};

// The users' locale is French, whose decimal separator is the comma; the fields
// still take the point, as the C locale does. locales-all provides fr_FR.UTF-8, and
// without it this test cannot tell anything, so it fails rather than pass unseen.
TEST(ParseOverlaySettings, CommaEndsTheNumberUnderAFrenchLocale)
{
    const RestoreCLocale restore;
    ASSERT_NE(std::setlocale(LC_ALL, "fr_FR.UTF-8"), nullptr) << "no fr_FR.UTF-8 locale: install locales-all";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    const OverlaySettings settings = ParseOverlaySettings({"12,5", "12.5", ",5", 0});
    EXPECT_EQ(settings.posX, 12.0f);
    EXPECT_EQ(settings.posY, 12.5f);
    EXPECT_EQ(settings.textSize, 0.0f);
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool Rewrite(const QString& path, QByteArray (*change)(QByteArray))
{
    const QByteArray bytes = change(ReadAll(path));
    QFile file(path);
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The file's chunks without its pHYs, the chunk that holds a PNG's resolution.
QByteArray WithoutPhys(QByteArray png)
{
    for (qsizetype at = 8; at + 8 <= png.size();) {
        const qsizetype chunk = 12 + qFromBigEndian<quint32>(png.constData() + at);
        if (png.mid(at + 4, 4) == "pHYs")
            return png.remove(at, chunk);
        at += chunk;
    }
    return {};
}

// Pixels per metre 0 in the BITMAPINFOHEADER, which is how a BMP leaves them unsaid.
QByteArray WithoutPelsPerMeter(QByteArray bmp)
{
    if (bmp.size() < 46)
        return {};
    bmp.replace(38, 8, QByteArray(8, '\0'));
    return bmp;
}

// JFIF density unit 0: the densities give only the pixels' aspect ratio, 1:1 here.
QByteArray WithAspectOnlyDensity(QByteArray jpeg)
{
    if (jpeg.mid(6, 5) != QByteArray("JFIF\0", 5))
        return {};
    return jpeg.replace(13, 5, QByteArray("\0\0\1\0\1", 5));
}

struct UnrecordedCase {
    const char* name;
    const char* format;
    QByteArray (*strip)(QByteArray);  // nullptr: the format has no place for a resolution
};

const UnrecordedCase kUnrecordedCases[] = {
    {"a.png", "png", WithoutPhys},
    {"a.bmp", "bmp", WithoutPelsPerMeter},
    {"a.jpg", "jpg", WithAspectOnlyDensity},
    {"a.gif", "gif", nullptr},
};

// The text size is in points at the image's resolution, 96 dpi for an image that
// records none, whatever the screen: on the 144 dpi screen of run_tests_144dpi, Qt
// reads such a file as 144 dpi.
TEST(TextSize, ImageWithoutAResolutionIsDrawnAt96DpiWhateverTheScreen)
{
    QTemporaryDir dir;
    const int screenDotsPerMeter = QImage(1, 1, QImage::Format_RGB32).dotsPerMeterX();
    std::string list;
    for (const UnrecordedCase& c : kUnrecordedCases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.name);
        const QImage picture = MakePicture(240, 120, 300);
        ASSERT_TRUE(c.strip ? WriteImage(picture, path, c.format) && Rewrite(path, c.strip) : WriteGif(picture, path));
        // What Qt reads from the file is the screen's value: the file records nothing.
        const QImage read = ReadBack(path);
        ASSERT_EQ(read.size(), QSize(240, 120));
        ASSERT_EQ(read.dotsPerMeterX(), screenDotsPerMeter);
        ASSERT_EQ(read.dotsPerMeterY(), screenDotsPerMeter);
        list += path.toStdString() + " HH\n";
    }
    ASSERT_TRUE(WriteList(dir.filePath("list.txt"), list));
    RecordingReporter reporter;
    reporter.Keep(RunOverlay(dir.filePath("list.txt"), {"10", "10", "20", MakeColorRef(255, 255, 255)}, reporter));
    EXPECT_TRUE(reporter.failures.empty());

    const double em = 20.0 * 96 / 72;
    for (const UnrecordedCase& c : kUnrecordedCases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.name);
        const QImage written = ReadBack(path + "_txt.png");
        ASSERT_EQ(written.size(), QSize(240, 120));
        // Nor does the PNG written: Qt gives it the screen's too.
        EXPECT_EQ(written.dotsPerMeterX(), screenDotsPerMeter);
        EXPECT_EQ(written.dotsPerMeterY(), screenDotsPerMeter);
        // Liberation Sans's capitals stand 0.688 em high.
        const QRect ink = ChangedPixels(ReadBack(path), written);
        EXPECT_NEAR(ink.height(), 0.688 * em, 1.5);
    }
}

TEST(TextColor, TakesRedFromTheLowByteAndIsOpaque)
{
    EXPECT_EQ(ToQColor(0x0000FF).rgba(), 0xFFFF0000u);
    EXPECT_EQ(ToQColor(0xAAAAAA).rgba(), 0xFFAAAAAAu);
    EXPECT_EQ(ToQColor(MakeColorRef(1, 2, 3)).rgba(), 0xFF010203u);
}

TEST(TextFont, GivesNoFontForSizesThatCannotBeDrawn)
{
    for (const float size : {0.0f, -1.0f, NAN, INFINITY, 1e30f, kLargestTextSize * 2})
        EXPECT_FALSE(TextFont({.textSize = size}, QImage(), {})) << size;
    // From the smallest size the fields take to the largest drawn, itself included.
    for (const float size : {0.5f, 8.0f, kLargestTextSize}) {
        const std::optional<QFont> font = TextFont({.textSize = size}, QImage(), {});
        ASSERT_TRUE(font) << size;
        EXPECT_EQ(font->pointSizeF(), size);
        EXPECT_EQ(QFontInfo(*font).family(), "Liberation Sans");
    }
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
