#include "support/caption_cases.h"
#include "support/image_fixtures.h"
#include "support/recording_reporter.h"

#include "glyphane/overlay_run.h"
#include "glyphane/pair_preview.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

class PairPreviewTest : public ::testing::TestWithParam<CaptionCase> {
protected:
    QString Path(const QString& name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
};

// The settings are texts, read as the run reads the window's fields: "12,5" is 12.
TEST_P(PairPreviewTest, CaptionsThePixelsTheRunWrites)
{
    const QString image = Path(GetParam().fileName);
    ASSERT_TRUE(GetParam().write(image));
    const ImageTextPair pair{image.toStdString(), "Été à Sète"};
    ASSERT_TRUE(WriteList(Path("liste.txt"), pair.imagePath + " " + pair.text));
    const ColorRef red = MakeColorRef(255, 0, 0);
    RecordingReporter reporter;
    ASSERT_TRUE(RunOverlay(Path("liste.txt"), {"30", "12,5", "14", red}, reporter).AllWritten());
    const QImage written = ReadBack(image + "_txt.png");

    const QStringList before = QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden);
    const std::optional<QImage> loaded = LoadPairImage(pair);
    ASSERT_TRUE(loaded);
    const QImage captioned = CaptionPairImage(*loaded, pair.text, {"30", "12,5", "14", red});

    EXPECT_NE(captioned, *loaded);
    EXPECT_EQ(captioned.convertToFormat(written.format()), written);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), before);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PairPreviewTest, ::testing::ValuesIn(kCaptionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PairPreview, LoadsNothingWhereTheRunFindsNoImage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(WriteList(dir.filePath("pas-une-image.jpg"), "du texte"));
    EXPECT_FALSE(LoadPairImage({"", "texte"}));
    EXPECT_FALSE(LoadPairImage({dir.filePath("absente.png").toStdString(), "texte"}));
    EXPECT_FALSE(LoadPairImage({dir.filePath("pas-une-image.jpg").toStdString(), "texte"}));
}

}  // namespace
