/*
 * Checks which warnings a caption gets when it cannot all be seen in its picture, with one table
 * of cases for two routes. The first writes a picture to disk, runs the overlay over two pairs and
 * reads the warnings from the outcome; the second asks the preview directly with a picture in
 * memory. Both compare with the same expected list, which ties the preview to the run. A separate
 * test fixes the French wording of the warnings.
 */
#include "support/caption_sight_cases.h"
#include "support/image_fixtures.h"
#include "support/recording_reporter.h"

#include "glyphane/overlay_run.h"
#include "glyphane/pair_preview.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

class CaptionSightTest : public ::testing::TestWithParam<SightCase> {
protected:
    // Each test gets its own fixture object, hence its own directory, so the fixed file names
    // below never meet those of another case.
    QTemporaryDir dir_;
};

std::vector<PairWarning> WarningsOf(const RunOutcome& outcome)
{
    std::vector<PairWarning> warnings;
    for (const WarnedPair& warned : outcome.warnedPairs) {
        // Pairs are numbered from 1 and just the second has a caption, so a warning on the first
        // is an error. The check is an EXPECT because gtest's ASSERT macros need a function that
        // returns void.
        EXPECT_EQ(warned.pairNumber, 2u);
        warnings.push_back(warned.warning);
    }
    return warnings;
}

// The run warns of the caption that cannot all be seen, pair by pair, and writes
// the image all the same: a warning is no failure.
TEST_P(CaptionSightTest, RunWarnsOfWhatCannotBeSeen)
{
    const QString image = dir_.filePath("photo.png");
    ASSERT_TRUE(WriteImage(MakePicture(kSightPictureWidth, kSightPictureHeight, 96), image, "png"));
    const std::string path = image.toStdString();
    const QString list = dir_.filePath("liste.txt");
    RecordingReporter reporter;
    RunOutcome outcome;
    if (HoldsSeveralLines(GetParam())) {
        // The pairs the list would give, were its line able to hold the text's breaks.
        outcome = RunOverlay(PairList{{path, ""}, {path, std::string(GetParam().text) + "\n"}}, FieldsOf(GetParam()),
                             reporter, {.jobs = 1});
    } else {
        // The first line is the path alone, a pair without text; the second adds a space and the
        // caption.
        ASSERT_TRUE(WriteList(list, path + "\n" + path + " " + GetParam().text + "\n"));
        outcome = RunOverlay(list, FieldsOf(GetParam()), reporter, {.jobs = 1});
    }
    EXPECT_TRUE(outcome.AllWritten());
    EXPECT_EQ(WarningsOf(outcome), GetParam().warnings);
    // With no warnings this loop checks nothing; the comparison above has already settled how many
    // there must be.
    for (const WarnedPair& warned : outcome.warnedPairs) {
        EXPECT_EQ(DescribeWarning(warned), QStringLiteral("%1 : « %2 »").arg(CaptionWarningText(warned.warning), image));
    }
}

// The preview's warnings are the run's.
TEST_P(CaptionSightTest, PreviewGivesTheRunsWarnings)
{
    // Same size and resolution as the picture the run reads, without which the expected warnings
    // could not be shared.
    QImage picture = MakePicture(kSightPictureWidth, kSightPictureHeight, 96);
    EXPECT_EQ(PairCaptionWarnings(picture, GetParam().text, FieldsOf(GetParam())), GetParam().warnings);
}

INSTANTIATE_TEST_SUITE_P(Captions, CaptionSightTest, ::testing::ValuesIn(kSightCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CaptionWarningText, NamesEachEdge)
{
    EXPECT_EQ(CaptionWarningText(PairWarning::kTextOutside), QStringLiteral("texte hors de l'image"));
    EXPECT_EQ(CaptionWarningText(PairWarning::kTextCutLeft), QStringLiteral("texte coupé par le bord gauche"));
    EXPECT_EQ(CaptionWarningText(PairWarning::kTextCutTop), QStringLiteral("texte coupé par le bord du haut"));
    EXPECT_EQ(CaptionWarningText(PairWarning::kTextCutRight), QStringLiteral("texte coupé par le bord droit"));
    EXPECT_EQ(CaptionWarningText(PairWarning::kTextCutBottom), QStringLiteral("texte coupé par le bord du bas"));
    EXPECT_EQ(CaptionWarningText(PairWarning::kTextTooSmall), QStringLiteral("texte trop petit pour être dessiné"));
    EXPECT_EQ(CaptionWarningText(PairWarning::kTextTooLarge), QStringLiteral("texte trop grand pour être dessiné"));
    // This warning is not about the caption, so it has no caption text.
    EXPECT_EQ(CaptionWarningText(PairWarning::kMetadataLeftOut), QString());
}

}  // namespace
