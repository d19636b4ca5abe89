// The fields of a caption, filled from each photograph's metadata as exiftool
// writes it, and drawn as the text they make would be.
#include "batch_outcome.h"
#include "support/image_fixtures.h"
#include "support/printers.h"
#include "metadata_fixtures.h"

#include "glyphane/pair_preview.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Writes the tags with exiftool, as a photograph's camera and editor would have.
bool ExifToolWrite(const QString& path, const QStringList& tags)
{
    // A case with no tags never starts exiftool, so the image keeps just what WriteImage put in
    // it; NoMetadata relies on this.
    if (tags.isEmpty())
        return true;
    QProcess exiftool;
    // With -n exiftool takes values as raw numbers, so -Orientation=6 is the stored code. With
    // -overwrite_original no backup copy is left beside the image. The arguments go as a list with
    // no shell between, so a title's line break or accents need no quoting.
    exiftool.start(QStringLiteral("exiftool"), QStringList{"-q", "-overwrite_original", "-n"} + tags + QStringList{path});
    // The wait also returns false when exiftool cannot start or runs past 60 seconds, so a machine
    // without it fails the test instead of skipping it.
    return exiftool.waitForFinished(60000) && exiftool.exitStatus() == QProcess::NormalExit && exiftool.exitCode() == 0;
}

struct FieldsCase {
    const char* name;
    const char* fileName;
    const char* format;  // Qt's writer
    QStringList tags;    // exiftool's arguments
    const char* caption;
    const char* drawn;                    // the text the caption makes on it
    // Each field once, in the order the caption first names it, since the expected warnings are
    // built in this order.
    QStringList missing = {};             // the fields it lacks, as written
};

void PrintTo(const FieldsCase& fieldsCase, std::ostream* out) { *out << fieldsCase.name; }

// The model already begins with the make, so {appareil} gives "Canon EOS R5" and not "Canon Canon
// EOS R5". This list must stay above kFieldsCases, which copies it while the file's globals are
// initialised in order.
const QStringList kEveryExifTag = {"-DateTimeOriginal=2026:07:14 18:30:05", "-Make=Canon", "-Model=Canon EOS R5",
                                   "-LensModel=RF24-105mm F4", "-Artist=Marie Dupont", "-Copyright=© Marie Dupont",
                                   "-XMP-dc:Title=Le port", "-XMP-photoshop:City=Brest",
                                   "-XMP-photoshop:Country=France"};
const char kEveryField[] = "{date} {heure} {appareil} {objectif} {auteur} {copyright} {titre} {lieu} {fichier} {n}/{total}";

// A missing field leaves nothing but the spaces around it stay: in NoMetadata, "© {auteur}
// {date:yyyy} {fichier}" keeps three spaces between © and a.jpg. In XmpCreationDate the +01:00
// offset does not shift the hour, which stays 10:11. In DoubledBraces a doubled brace gives one,
// and a lone } stands for itself.
const FieldsCase kFieldsCases[] = {
    {"JpegEveryField", "été.jpg", "jpg", kEveryExifTag, kEveryField,
     "14/07/2026 18:30 Canon EOS R5 RF24-105mm F4 Marie Dupont © Marie Dupont Le port Brest, France été.jpg 1/1"},
    {"PngEveryField", "a.png", "png", kEveryExifTag, kEveryField,
     "14/07/2026 18:30 Canon EOS R5 RF24-105mm F4 Marie Dupont © Marie Dupont Le port Brest, France a.png 1/1"},
    {"TiffEveryField", "a.tif", "tif", kEveryExifTag, kEveryField,
     "14/07/2026 18:30 Canon EOS R5 RF24-105mm F4 Marie Dupont © Marie Dupont Le port Brest, France a.tif 1/1"},
    {"WebpEveryField", "a.webp", "webp", kEveryExifTag, kEveryField,
     "14/07/2026 18:30 Canon EOS R5 RF24-105mm F4 Marie Dupont © Marie Dupont Le port Brest, France a.webp 1/1"},
    {"DateFormatted", "a.jpg", "jpg", {"-DateTimeOriginal=2026:07:04 08:05:00"}, "© {date:yyyy} – {date:dddd d MMMM}",
     "© 2026 – samedi 4 juillet"},
    {"CreationDateWithoutOriginal", "a.jpg", "jpg", {"-CreateDate=2025:12:31 23:59:00"}, "{date} {heure}",
     "31/12/2025 23:59"},
    {"XmpCreationDate", "a.png", "png", {"-XMP-xmp:CreateDate=2024:02:29 10:11:12+01:00"}, "{date} {heure}",
     "29/02/2024 10:11"},
    {"XmpAuthorRightsAndCamera", "a.png", "png",
     {"-XMP-dc:Creator=Jean Martin", "-XMP-dc:Rights=CC BY", "-XMP-tiff:Make=FUJIFILM", "-XMP-tiff:Model=X-T4"},
     "{auteur} {copyright} {appareil}", "Jean Martin CC BY FUJIFILM X-T4"},
    {"MakerNotRepeated", "a.jpg", "jpg", {"-Make=NIKON CORPORATION", "-Model=NIKON Z 6"}, "{appareil}", "NIKON Z 6"},
    {"IptcBylineTitleAndPlace", "a.jpg", "jpg",
     {"-IPTC:By-line=Paul Roux", "-IPTC:ObjectName=Marée", "-IPTC:City=Vannes",
      "-IPTC:Country-PrimaryLocationName=France"},
     "{auteur} : {titre}, {lieu}", "Paul Roux : Marée, Vannes, France"},
    {"TitleKeepsToItsLine", "a.jpg", "jpg", {"-XMP-dc:Title=Le port\nde Brest"}, "{titre}", "Le port de Brest"},
    {"CityAlone", "a.jpg", "jpg", {"-IPTC:City=Vannes"}, "{lieu}", "Vannes"},
    {"NoMetadata", "a.jpg", "jpg", {}, "© {auteur} {date:yyyy} {fichier}", "©   a.jpg", {"{auteur}", "{date:yyyy}"}},
    {"EachMissingFieldOnce", "a.png", "png", {"-Artist=Marie"}, "{auteur} {appareil} {objectif} {appareil}", "Marie   ",
     {"{appareil}", "{objectif}"}},
    {"TurnedPhotograph", "a.jpg", "jpg", {"-Orientation=6", "-Artist=Marie Dupont"}, "© {auteur}", "© Marie Dupont"},
    {"DoubledBraces", "a.jpg", "jpg", {"-Artist=Marie"}, "{{auteur}} {auteur} }} } {{", "{auteur} Marie } } {"},
};

class CaptionFieldsTest : public ::testing::TestWithParam<FieldsCase> {
protected:
    // A new folder for each case, removed with all it holds; the outputs are written beside the
    // image and go with it.
    QTemporaryDir dir_;
};

TEST_P(CaptionFieldsTest, DrawsTheTextTheFieldsMake)
{
    const FieldsCase& c = GetParam();
    const QString image = dir_.filePath(QString::fromUtf8(c.fileName));
    // Tall enough that the turned photograph, 160 pixels wide, shows its caption whole.
    ASSERT_TRUE(WriteImage(MakePicture(900, 160, 96), image, c.format));
    ASSERT_TRUE(ExifToolWrite(image, c.tags));
    // The position given here must match the one passed to CaptionPairImage below, or the pictures
    // differ.
    const Outcome outcome = Batch({"-x", "2", "-y", "2", "--caption", QString::fromUtf8(c.caption), image});
    QString warnings;
    // The whole error output is compared, so a case with no missing field also checks that nothing
    // is warned of. A missing field is a warning only: the exit code stays 0.
    for (const QString& field : c.missing)
        warnings += QStringLiteral("paire 1 : champ %1 absent de la photo, laissé vide : « %2 »\n").arg(field, image);
    EXPECT_EQ(outcome.err, warnings);
    ASSERT_EQ(outcome.exitCode, 0);
    const QString output = image + "_txt.png";
    // The output records the caption as drawn.
    EXPECT_EQ(PngTexts(ReadPngChunks(output), "Comment"), std::vector<std::string>{c.drawn});
    // Loaded after the tags are written, so whatever the loader makes of the Orientation tag is in
    // the expected picture too.
    const std::optional<QImage> source = LoadPairImage({image.toStdString(), ""}).image;
    ASSERT_TRUE(source);
    const QImage expected = CaptionPairImage(*source, c.drawn, {.posXText = "2", .posYText = "2"});
    // Without this, a caption that changes no pixel would let an output with no text on it pass.
    ASSERT_NE(expected, *source);
    // QImage's comparison takes the pixel format into account, so the expected picture is first
    // converted to the format the output is read back in.
    EXPECT_EQ(ReadBack(output), expected.convertToFormat(ReadBack(output).format()));
}

INSTANTIATE_TEST_SUITE_P(Photographs, CaptionFieldsTest, ::testing::ValuesIn(kFieldsCases),
                         [](const auto& info) { return std::string(info.param.name); });

class ListFieldsTest : public ::testing::Test {
protected:
    // A JPEG whose only tag is its artist: {auteur} gives "Marie" and {titre} is missing. The
    // checks are EXPECT because ASSERT cannot be used in a function that returns a value.
    QString Tagged(const QString& name)
    {
        const QString path = dir_.filePath(name);
        EXPECT_TRUE(WriteImage(MakePicture(600, 40, 96), path, "jpg"));
        EXPECT_TRUE(ExifToolWrite(path, {"-Artist=Marie"}));
        return path;
    }

    // Every call writes the same list.txt, so a test must be done with one list before it makes
    // the next.
    QString List(const std::string& bytes)
    {
        EXPECT_TRUE(WriteList(dir_.filePath("list.txt"), bytes));
        return dir_.filePath("list.txt");
    }

    // Reads the text recorded in the PNG beside the image, not its pixels.
    std::vector<std::string> Drawn(const QString& image) { return PngTexts(ReadPngChunks(image + "_txt.png"), "Comment"); }

    QTemporaryDir dir_;
};

// A JPEG kept as JPEG has its fields filled as a PNG has: the text drawn and
// recorded in its last COM segment is the filled one, and a field its photograph
// lacks is warned of.
TEST_F(ListFieldsTest, KeptJpegHasItsFieldsFilled)
{
    const QString image = Tagged("a.jpg");
    const Outcome outcome = Batch({"--keep-jpeg", "--caption", "© {auteur} {titre}", image});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.err, QStringLiteral("paire 1 : champ {titre} absent de la photo, laissé vide : « %1 »\n").arg(image));
    QFile kept(image + "_txt.jpg");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QByteArray bytes = kept.readAll();
    // The trailing space is the one before {titre}, which is left empty.
    const QByteArray comment = QString::fromUtf8("© Marie ").toUtf8();
    const qsizetype at = bytes.lastIndexOf(comment);
    // A COM segment has a two-byte marker and a two-byte length before its text, so the marker
    // starts four bytes before the match.
    ASSERT_GE(at, 4) << "the filled caption is recorded";
    EXPECT_EQ(bytes.mid(at - 4, 2), QByteArray("\xFF\xFE", 2)) << "in a COM segment";
    EXPECT_FALSE(bytes.contains("{auteur}"));
    EXPECT_FALSE(QFileInfo::exists(image + "_txt.png"));
}

// A list's texts are drawn as they stand unless the user asks for their fields.
TEST_F(ListFieldsTest, ListTextsKeepTheirBracesWithoutFields)
{
    const QString a = Tagged("a.jpg");
    const QString b = Tagged("b.jpg");
    // {inconnu} is harmless here because fields are off; with --fields an unknown one is a usage
    // error, so the second list leaves it out.
    const QString list = List(a.toStdString() + " {auteur} {n}/{total} {{x}} {inconnu}\n" + b.toStdString() + " {n}\n");
    const Outcome plain = Batch({list});
    ASSERT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    EXPECT_EQ(Drawn(a), std::vector<std::string>{"{auteur} {n}/{total} {{x}} {inconnu}"});
    // This run writes over the first run's outputs, so Drawn(a) below reads the new text:
    // {n}/{total} gives 1/2 for the first of two pairs, and {{x}} gives {x}.
    const Outcome filled = Batch({"--fields", List(a.toStdString() + " {auteur} {n}/{total} {{x}}\n" + b.toStdString() + " {n}\n")});
    ASSERT_EQ(filled.exitCode, 0) << filled.err.toStdString();
    EXPECT_EQ(Drawn(a), std::vector<std::string>{"Marie 1/2 {x}"});
    EXPECT_EQ(Drawn(b), std::vector<std::string>{"2"});
}

// {n} counts in the whole list, whichever share draws it.
TEST_F(ListFieldsTest, NumbersCountInTheWholeListWhateverTheShare)
{
    std::vector<QString> images;
    std::string lines;
    for (int i = 0; i < 4; ++i) {
        images.push_back(Tagged(QStringLiteral("p%1.jpg").arg(i)));
        lines += images.back().toStdString() + " {n}/{total}\n";
    }
    const QString list = List(lines);
    // Three shares for four pairs, so at least one share holds several. A count made within a
    // share could not give 4 as the total.
    for (int share = 1; share <= 3; ++share)
        ASSERT_EQ(Batch({"--fields", "--shard", QStringLiteral("%1/3").arg(share), list}).exitCode, 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Drawn(images[i]), std::vector<std::string>{QStringLiteral("%1/4").arg(i + 1).toStdString()});
}

struct UnknownCase {
    const char* name;
    bool caption;  // else a list's text, with --fields
    bool dryRun;
    const char* text;
    // The first field refused, as written in the text.
    const char* field;
};

void PrintTo(const UnknownCase& unknownCase, std::ostream* out) { *out << unknownCase.name; }

// Names are case-sensitive: in "{date} {Date}" the first is accepted and the second refused.
// {auteur:yyyy} is refused although {auteur} exists, as it takes no format. A field never closed
// is named from its brace to the end of the text.
const UnknownCase kUnknownCases[] = {
    {"Caption", true, false, "© {auteurs}", "{auteurs}"},
    {"CaptionDryRun", true, true, "© {auteurs}", "{auteurs}"},
    {"FormatOnAFieldWithout", true, false, "{auteur:yyyy}", "{auteur:yyyy}"},
    {"NeverClosed", true, false, "{date", "{date"},
    {"ListText", false, false, "{date} {Date}", "{Date}"},
    {"ListTextDryRun", false, true, "{lieux}", "{lieux}"},
};

// ListFieldsTest already derives from ::testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class UnknownFieldTest : public ListFieldsTest, public ::testing::WithParamInterface<UnknownCase> {};

TEST_P(UnknownFieldTest, IsAUsageErrorNamingItAndNothingIsWritten)
{
    const UnknownCase& c = GetParam();
    const QString image = Tagged("a.jpg");
    QStringList arguments = c.dryRun ? QStringList{"--dry-run"} : QStringList{};
    if (c.caption)
        arguments += {"--caption", QString::fromUtf8(c.text), image};
    else
        arguments += {"--fields", List(image.toStdString() + " " + c.text + "\n")};
    const Outcome outcome = Batch(arguments);
    EXPECT_EQ(outcome.exitCode, 2);
    // Only the start of the message is checked, up to the first field it offers, so the rest of
    // that list can change without breaking this test.
    EXPECT_TRUE(outcome.err.startsWith(QStringLiteral("glyphane-batch : champ inconnu « %1 » : attendu {date}")
                                           .arg(QString::fromUtf8(c.field))))
        << outcome.err.toStdString();
    // The image itself is readable and tagged, so outside a dry run it is the refusal that keeps
    // the output from being written.
    EXPECT_FALSE(QFileInfo::exists(image + "_txt.png"));
}

INSTANTIATE_TEST_SUITE_P(Texts, UnknownFieldTest, ::testing::ValuesIn(kUnknownCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
