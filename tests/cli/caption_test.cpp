// glyphane-batch's pairs from its command line (--caption) and its outputs in a
// folder of the user's own (--output-dir).
#include "batch_outcome.h"
#include "support/image_fixtures.h"
#include "support/printers.h"

#include "glyphane/pair_preview.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <map>

namespace {

// Every file below `folder`, by its path from there, with its bytes.
std::map<QString, QByteArray> FilesBelow(const QString& folder)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        files[QDir(folder).relativeFilePath(file.fileName())] = file.readAll();
    }
    return files;
}

class CaptionTest : public ::testing::Test {
protected:
    // A picture at `name` below the test's folder, its folders made; `seed` tells
    // pictures of one name apart.
    QString Picture(const QString& name, int seed = 0)
    {
        const QString path = dir_.filePath(name);
        EXPECT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QImage picture = MakePicture(120, 60, 96);
        picture.setPixel(seed, 0, qRgb(255, 255, 255));
        EXPECT_TRUE(WriteImage(picture, path, path.endsWith(".jpg") ? "jpg" : "png"));
        return path;
    }

    QString List(const std::string& bytes)
    {
        EXPECT_TRUE(WriteList(dir_.filePath("list.txt"), bytes));
        return dir_.filePath("list.txt");
    }

    // The output's pixels, against the source's with `text` drawn by the engine.
    void ExpectCaptioned(const QString& output, const QString& source, const std::string& text,
                         const OverlayFields& fields = {})
    {
        const std::optional<QImage> loaded = LoadPairImage({source.toStdString(), text}).image;
        ASSERT_TRUE(loaded);
        const QImage expected = CaptionPairImage(*loaded, text, fields);
        ASSERT_NE(expected, *loaded);
        EXPECT_EQ(ReadBack(output), expected.convertToFormat(ReadBack(output).format())) << output.toStdString();
    }

    QTemporaryDir dir_;
};

// A path holds what the shell passed, spaces and accents too; the pairs come in the
// order given, numbered as a list's would be.
TEST_F(CaptionTest, EachImageNamedIsAPairWithTheCaption)
{
    const QString spaced = Picture("mes photos/été 2026.png");
    const QString plain = Picture("b.png");
    const QString missing = dir_.filePath("absente une.png");
    const Outcome outcome = Batch({"--caption", "© Marie Dupont", spaced, missing, plain});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.out, QString::fromUtf8("3 paires image/texte trouvées\n"));
    EXPECT_EQ(outcome.err, QStringLiteral("paire 2 : image illisible (introuvable) : « %1 »\n").arg(missing));
    ExpectCaptioned(spaced + "_txt.png", spaced, "© Marie Dupont");
    ExpectCaptioned(plain + "_txt.png", plain, "© Marie Dupont");
}

TEST_F(CaptionTest, DryRunShowsThePairsInTheOrderGiven)
{
    const Outcome outcome = Batch({"--dry-run", "--caption", "Été", "/p/z z.jpg", "/p/a.jpg"});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.out, QString::fromUtf8(
                               "{\"path\": \"/p/z z.jpg\", \"text\": \"Été\", \"output\": \"/p/z z.jpg_txt.png\"}\n"
                               "{\"path\": \"/p/a.jpg\", \"text\": \"Été\", \"output\": \"/p/a.jpg_txt.png\"}\n"));
    EXPECT_TRUE(outcome.err.endsWith(QString::fromUtf8("\"fields\": true}\n2 paires image/texte trouvées\n")))
        << outcome.err.toStdString();
}

struct UsageCase {
    const char* name;
    QStringList arguments;
    const char* message;
};

void PrintTo(const UsageCase& usage, std::ostream* out) { *out << usage.name; }

const UsageCase kUsageCases[] = {
    {"CaptionWithoutImages", {"--caption", "Texte"}, "il manque les images à légender"},
    {"EmptyOutputFolder", {"--output-dir=", "l.txt"}, "dossier de sortie vide"},
    {"TwoListsWithoutCaption", {"a.txt", "b.txt"}, "un seul fichier liste est attendu"},
};

class CaptionUsageTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CaptionUsageTest, IsRefusedWithExitTwo)
{
    const Outcome outcome = Batch(GetParam().arguments);
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_EQ(outcome.err, QStringLiteral("glyphane-batch : %1\nEssayez « glyphane-batch --help ».\n")
                               .arg(QString::fromUtf8(GetParam().message)));
}

INSTANTIATE_TEST_SUITE_P(Arguments, CaptionUsageTest, ::testing::ValuesIn(kUsageCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct LinesCase {
    const char* name;
    const char* argument;
    const char* drawn;
};

void PrintTo(const LinesCase& lines, std::ostream* out) { *out << lines.name; }

const LinesCase kLinesCases[] = {
    {"LineBreakOfTheArgument", "Le port\n© Marie", "Le port\n© Marie"},
    {"BackslashN", "Le port\\n© Marie", "Le port\n© Marie"},
    {"DoubledBackslashStays", "C:\\\\n", "C:\\n"},
    {"OtherBackslashKept", "a\\tb", "a\\tb"},
};

class CaptionLinesTest : public CaptionTest, public ::testing::WithParamInterface<LinesCase> {};

TEST_P(CaptionLinesTest, DrawsTheLinesTheCaptionHolds)
{
    const QString image = Picture("a.png");
    const Outcome outcome = Batch({"-s", "6", "--caption", QString::fromUtf8(GetParam().argument), image});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    ExpectCaptioned(image + "_txt.png", image, GetParam().drawn, {.textSizeText = "6"});
}

INSTANTIATE_TEST_SUITE_P(Captions, CaptionLinesTest, ::testing::ValuesIn(kLinesCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Two photographs of one name from two folders of a card keep their folders below
// the output folder, from the folder the whole list has in common; the card is
// left as it was.
TEST_F(CaptionTest, OutputFolderKeepsTheSourcesFolders)
{
    const QString first = Picture("carte/DCIM/100/IMG_0001.png", 1);
    const QString second = Picture("carte/DCIM/101/IMG_0001.png", 2);
    const std::map<QString, QByteArray> card = FilesBelow(dir_.filePath("carte"));
    const QString out = dir_.filePath("légendées");
    const Outcome outcome = Batch({"--output-dir", out, "--caption", "Texte", first, second});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    EXPECT_EQ(FilesBelow(dir_.filePath("carte")), card);
    std::map<QString, QByteArray> written = FilesBelow(out);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_TRUE(written.contains("100/IMG_0001.png_txt.png"));
    EXPECT_TRUE(written.contains("101/IMG_0001.png_txt.png"));
    ExpectCaptioned(out + "/100/IMG_0001.png_txt.png", first, "Texte");
    ExpectCaptioned(out + "/101/IMG_0001.png_txt.png", second, "Texte");
    const Outcome dry = Batch({"--dry-run", "--output-dir", out, "--caption", "Texte", first});
    EXPECT_TRUE(dry.out.contains(QStringLiteral("\"output\": \"%1/IMG_0001.png_txt.png\"").arg(out)))
        << dry.out.toStdString();
}

// A pair whose image is another pair's output, where that output really goes:
// the shares keep the two together, so that run one after the other in any
// order (the later share first here) they write what one run writes.
TEST_F(CaptionTest, SharesOfAnOutputFolderWriteWhatOneRunWrites)
{
    std::string lines;
    for (int i = 0; i < 3; ++i) {
        lines += Picture(QStringLiteral("carte/10%1/IMG.png").arg(i), i).toStdString() + " Photo\n";
        lines += Picture(QStringLiteral("carte/10%1/autre%1.png").arg(i), i).toStdString() + " Autre\n";
    }
    const QString out = dir_.filePath("sortie");
    // Its image is the first pair's output: the list's common folder is the test's.
    lines += (out + "/carte/100/IMG.png_txt.png").toStdString() + " Encore\n";
    const QString list = List(lines);
    const Outcome whole = Batch({"--output-dir", out, list});
    ASSERT_EQ(whole.exitCode, 0) << whole.err.toStdString();
    const std::map<QString, QByteArray> expected = FilesBelow(out);
    EXPECT_EQ(expected.size(), 7u);
    EXPECT_TRUE(expected.contains("sortie/carte/100/IMG.png_txt.png_txt.png"));
    ASSERT_TRUE(QDir(out).removeRecursively());
    for (int share = 4; share >= 1; --share) {
        const Outcome part = Batch({"-j2", "--shard", QStringLiteral("%1/4").arg(share), "--output-dir", out, list});
        EXPECT_EQ(part.exitCode, 0) << share << ": " << part.err.toStdString();
    }
    EXPECT_EQ(FilesBelow(out), expected);
}

// A file where a folder should be: the pair fails and says why, the others are
// written.
TEST_F(CaptionTest, FolderThatCannotBeMadeFailsItsPairWithTheReason)
{
    const QString image = Picture("a.png");
    QFile inTheWay(dir_.filePath("fichier"));
    ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    inTheWay.close();
    const QString out = dir_.filePath("fichier/sortie");
    const Outcome outcome = Batch({"--output-dir", out, "--caption", "Texte", image});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err, QStringLiteral("paire 1 : fichier non écrit (N'est pas un dossier) : « %1/a.png_txt.png »\n")
                               .arg(out));
}

// With --keep-jpeg, a JPEG's output is a JPEG in the output folder too, beside
// where its PNG would be; a PNG source's is a PNG there; nothing is written
// beside the sources; --dry-run names both where they go.
TEST_F(CaptionTest, KeptJpegGoesIntoTheOutputFolder)
{
    const QString jpeg = Picture("carte/100/IMG.jpg", 1);
    const QString png = Picture("carte/101/IMG.png", 2);
    const std::map<QString, QByteArray> card = FilesBelow(dir_.filePath("carte"));
    const QString out = dir_.filePath("sortie");
    const Outcome outcome = Batch({"--keep-jpeg", "--output-dir", out, "--caption", "Texte", jpeg, png});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    EXPECT_EQ(FilesBelow(dir_.filePath("carte")), card);
    const std::map<QString, QByteArray> written = FilesBelow(out);
    ASSERT_EQ(written.size(), 2u);
    ASSERT_TRUE(written.contains("100/IMG.jpg_txt.jpg"));
    EXPECT_TRUE(written.at("100/IMG.jpg_txt.jpg").startsWith("\xFF\xD8\xFF"));
    ExpectCaptioned(out + "/101/IMG.png_txt.png", png, "Texte");
    // Decoded back: the source's picture with the text on it, within what coding
    // the blocks under the text again as JPEG changes.
    const QImage kept = ReadBack(out + "/100/IMG.jpg_txt.jpg").convertToFormat(QImage::Format_RGB32);
    const QImage source = ReadBack(jpeg).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(kept.size(), source.size());
    EXPECT_NE(kept, source);
    EXPECT_EQ(kept.copy(0, 52, 120, 8), source.copy(0, 52, 120, 8)) << "the blocks the text leaves are copied";

    const Outcome dry = Batch({"--dry-run", "--keep-jpeg", "--output-dir", out, "--caption", "Texte", jpeg, png});
    EXPECT_TRUE(dry.out.contains(QStringLiteral("\"output\": \"%1/100/IMG.jpg_txt.jpg\"").arg(out)))
        << dry.out.toStdString();
    EXPECT_TRUE(dry.out.contains(QStringLiteral("\"output\": \"%1/101/IMG.png_txt.png\"").arg(out)))
        << dry.out.toStdString();
}

// A kept JPEG's folder that cannot be made fails its pair, naming the JPEG.
TEST_F(CaptionTest, KeptJpegsFolderThatCannotBeMadeIsNamed)
{
    const QString image = Picture("a.jpg");
    QFile inTheWay(dir_.filePath("fichier"));
    ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    inTheWay.close();
    const QString out = dir_.filePath("fichier/sortie");
    const Outcome outcome = Batch({"--keep-jpeg", "--output-dir", out, "--caption", "Texte", image});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err, QStringLiteral("paire 1 : fichier non écrit (N'est pas un dossier) : « %1/a.jpg_txt.jpg »\n")
                               .arg(out));
}

// A pair whose image is another's kept JPEG in the output folder: the JPEG counts
// as the same file as its PNG twin there, so the shares keep the two together and
// in order, and run one after the other in any order write what one run writes.
TEST_F(CaptionTest, SharesKeepAKeptJpegInTheOutputFolderWithItsReader)
{
    std::string lines;
    for (int i = 0; i < 3; ++i) {
        lines += Picture(QStringLiteral("carte/10%1/IMG.jpg").arg(i), i).toStdString() + " Photo\n";
        lines += Picture(QStringLiteral("carte/10%1/autre%1.png").arg(i), i).toStdString() + " Autre\n";
    }
    const QString out = dir_.filePath("sortie");
    lines += (out + "/carte/100/IMG.jpg_txt.jpg").toStdString() + " Encore\n";
    const QString list = List(lines);
    const Outcome whole = Batch({"--keep-jpeg", "--output-dir", out, list});
    ASSERT_EQ(whole.exitCode, 0) << whole.err.toStdString();
    const std::map<QString, QByteArray> expected = FilesBelow(out);
    EXPECT_EQ(expected.size(), 7u);
    EXPECT_TRUE(expected.contains("sortie/carte/100/IMG.jpg_txt.jpg_txt.jpg"));
    ASSERT_TRUE(QDir(out).removeRecursively());
    for (int share = 4; share >= 1; --share) {
        const Outcome part = Batch({"-j2", "--keep-jpeg", "--shard", QStringLiteral("%1/4").arg(share), "--output-dir",
                                    out, list});
        EXPECT_EQ(part.exitCode, 0) << share << ": " << part.err.toStdString();
    }
    EXPECT_EQ(FilesBelow(out), expected);
}

} // namespace
