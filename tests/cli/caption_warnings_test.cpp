/*
 * Runs captions through Batch() and compares the exit code and standard error it returns with text
 * built from each case. PhotoTest gives both table-driven suites a fresh folder and photograph for
 * every row, while BatchPairsOfNote builds its own. The two suites also look for the _txt.png file
 * beside the photograph, expected after a warning and not after a refused option. Exit codes tell
 * the outcomes apart: 0 with warnings alone, 1 when a pair fails, 2 for a refused option.
 */
#include "support/caption_sight_cases.h"
#include "support/image_fixtures.h"

#include "batch_outcome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// A table's test whose caption is put on one photograph, sized as the sight cases
// assume, in a folder of its own.
template <typename Row>
class PhotoTest : public ::testing::TestWithParam<Row> {
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no row runs without its
        // photograph.
        ASSERT_TRUE(WriteImage(MakePicture(kSightPictureWidth, kSightPictureHeight, 96), image_, "png"));
    }

    // Must stay declared before image_, whose initializer calls dir_.filePath(): members are
    // initialized in declaration order.
    QTemporaryDir dir_;
    const QString image_ = dir_.filePath("photo.png");
};

using BatchSightTest = PhotoTest<SightCase>;

// glyphane-batch names each pair whose caption cannot all be seen on standard
// error, writes its image all the same, and exits as if all was well: a warning
// is no failure.
TEST_P(BatchSightTest, NamesThePairAndExitsWithZero)
{
    const QString& image = image_;
    const QString list = dir_.filePath("liste.txt");
    const std::string path = image.toStdString();
    QStringList arguments = {"-j", "1", "-x", GetParam().x, "-y", GetParam().y, "-s", GetParam().size,
                             "--anchor", GetParam().anchor};
    // Several lines come with --caption, its image the only pair; a list's text is one line.
    const bool severalLines = HoldsSeveralLines(GetParam());
    if (severalLines) {
        arguments << "--caption" << QString::fromUtf8(GetParam().text) << image;
    } else {
        // The photograph comes first without a text, a line that must add no warning but still
        // counts: the caption under test is then pair 2, where --caption makes it pair 1.
        ASSERT_TRUE(WriteList(list, path + "\n" + path + " " + GetParam().text + "\n"));
        arguments << list;
    }
    const Outcome batched = Batch(arguments);
    EXPECT_EQ(batched.exitCode, 0) << batched.err.toStdString();
    QString expected;
    // Warnings are expected in the row's order, and the whole of standard error is compared, so a
    // row without warnings demands an empty one.
    for (const PairWarning warning : GetParam().warnings) {
        // The two-string arg() fills %2 and %3 in one pass, so a % sequence inside the warning's
        // text is not taken for a marker.
        expected += QStringLiteral("paire %1 : %2 : « %3 »\n")
                        .arg(severalLines ? 1 : 2)
                        .arg(CaptionWarningText(warning), image);
    }
    EXPECT_EQ(batched.err, expected);
    EXPECT_TRUE(QFileInfo::exists(image + "_txt.png"));
}

INSTANTIATE_TEST_SUITE_P(Captions, BatchSightTest, ::testing::ValuesIn(kSightCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Failures and warnings are one list, in the list's order.
TEST(BatchPairsOfNote, AreNamedInListOrder)
{
    QTemporaryDir dir;
    const QString image = dir.filePath("photo.png");
    ASSERT_TRUE(WriteImage(MakePicture(kSightPictureWidth, kSightPictureHeight, 96), image, "png"));
    const QString missing = dir.filePath("absente.png");
    const QString list = dir.filePath("liste.txt");
    ASSERT_TRUE(WriteList(list, image.toStdString() + " Une légende bien trop longue pour cette image\n"
                                    + missing.toStdString() + " Texte\n" + image.toStdString() + " Texte\n"));
    // With two jobs pair 3 may finish before pair 1, yet the lines must keep the list's order. An
    // x of -20 cuts the left of both readable pairs, and the long caption also passes the right
    // edge, hence two lines for pair 1.
    const Outcome batched = Batch({"-j", "2", "-x", "-20", list});
    EXPECT_EQ(batched.exitCode, 1);
    EXPECT_EQ(batched.err.toStdString(), QStringLiteral("paire 1 : texte coupé par le bord gauche : « %1 »\n"
                                          "paire 1 : texte coupé par le bord droit : « %1 »\n"
                                          "paire 2 : image illisible (introuvable) : « %2 »\n"
                                          "paire 3 : texte coupé par le bord gauche : « %1 »\n")
                                             .arg(image, missing)
                                             .toStdString());
}

struct RefusedNumber {
    const char* name;
    const char* option;
    QString value;
    QString message;
};

void PrintTo(const RefusedNumber& row, std::ostream* out) { *out << row.name; }

QString PositionExpected(const char* axis, const QString& value)
{
    return QStringLiteral("position %1 invalide « %2 » : attendu un nombre décimal, avec un point pour les "
                          "décimales (par exemple 10, -3 ou 12.5)").arg(QLatin1String(axis), value);
}

QString SizeExpected(const QString& value)
{
    // A % followed by a space or a parenthesis is no marker for arg(), so only %1 is replaced.
    return QStringLiteral("taille invalide « %1 » : attendu un nombre décimal, avec un point pour les décimales, "
                          "suivi ou non de % (par exemple 8, 10.5 ou 3%)").arg(value);
}

// 1e400 is well formed but beyond the largest double, about 1.8e308, so range is tested as well as
// spelling.
const RefusedNumber kRefusedNumbers[] = {
    {"XInLetters", "-x", "abc", PositionExpected("x", "abc")},
    {"XWithAComma", "-x", "12,5", PositionExpected("x", "12,5")},
    {"XEmpty", "-x", "", PositionExpected("x", "")},
    {"XPastAFloat", "-x", "1e400", PositionExpected("x", "1e400")},
    {"YInLetters", "-y", "haut", PositionExpected("y", "haut")},
    {"YWithAUnit", "-y", "3pct", PositionExpected("y", "3pct")},
    {"SizeInLetters", "-s", "abc", SizeExpected("abc")},
    {"SizeInPct", "-s", "3pct", SizeExpected("3pct")},
    {"SizeWithACommaInPercent", "-s", "3,5%", SizeExpected("3,5%")},
    {"SizePastAFloat", "-s", "1e400", SizeExpected("1e400")},
    {"SizeEmpty", "-s", "", SizeExpected("")},
};

using RefusedNumberTest = PhotoTest<RefusedNumber>;

// A value glyphane-batch cannot read as the user meant is a usage error that says
// what it expects, and nothing is written.
TEST_P(RefusedNumberTest, IsAUsageErrorThatSaysWhatItExpects)
{
    const QString& image = image_;
    const QString list = dir_.filePath("liste.txt");
    ASSERT_TRUE(WriteList(list, image.toStdString() + " Texte\n"));
    const Outcome batched = Batch({GetParam().option, GetParam().value, list});
    EXPECT_EQ(batched.exitCode, 2);
    // Only the beginning is compared, which leaves free whatever follows the first line.
    EXPECT_TRUE(batched.err.startsWith(QStringLiteral("glyphane-batch : %1\n").arg(GetParam().message)))
        << batched.err.toStdString();
    // The photograph and the list are both valid, so a missing output can be put down to the
    // refused option.
    EXPECT_FALSE(QFileInfo::exists(image + "_txt.png"));
}

INSTANTIATE_TEST_SUITE_P(Values, RefusedNumberTest, ::testing::ValuesIn(kRefusedNumbers),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
