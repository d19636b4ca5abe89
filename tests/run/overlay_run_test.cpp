/*
 * Runs the whole overlay job on real files in a temporary folder and checks what it leaves there
 * and what it tells its reporter. A typical test writes pictures, builds a list whose lines hold a
 * path, a space and a text, calls RunOverlay, then compares the PNG written with its source read
 * back from disk. The difference between the two is the text's ink, so position, size, colour and
 * clipping are checked without stored reference images. Within one test the runs share the folder
 * and its list.txt, so an image to be compared later has to be read back before the next run
 * overwrites it.
 */
#include "support/printers.h"
#include "support/image_fixtures.h"
#include "support/recording_reporter.h"

#include "glyphane/overlay_run.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

using Calls = std::vector<std::string>;

// The calls expected at the start of a run, before the list is opened: they come first even when
// the list turns out to be unreadable.
const Calls kClearing = {"SetStatusText()", "ShowStatus(hidden)", "ShowProgress(hidden)"};

// The first list is taken by value, so kClearing can be passed again and again without being
// changed.
Calls Concat(Calls a, const Calls& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The calls expected once the list has been read, in order: the range and position are set before
// the bar is shown. A list of 0 pairs gets them too, with range 0.
Calls CountShown(int pairs)
{
    return {"SetStatusText(" + std::to_string(pairs) + " paires image/texte trouvées)",
            "ShowStatus(shown)",
            "SetProgressRange(" + std::to_string(pairs) + ")",
            "SetProgressPos(0)",
            "ShowProgress(shown)"};
}

bool HasPixel(const QImage& image, QRgb color)
{
    // RGB32 pixels read back with alpha 255, as qRgb() builds its colours, so the comparison below
    // is on red, green and blue alone whatever the image's own format.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        for (int x = 0; x < rgb.width(); ++x) {
            if (rgb.pixel(x, y) == color)
                return true;
        }
    }
    return false;
}

// GoogleTest builds a new fixture for each test, so no test sees the files of another.
class RunTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir_.filePath(name); }

    // One line of the list: full path, a space, the text, a line feed. The image is given by its
    // name within the folder, not by a full path, because the folder is added here.
    std::string Line(const QString& image, const std::string& text) const
    {
        return Path(image).toStdString() + " " + text + "\n";
    }

    // Writes a 240×120 picture and returns its full path. GIF takes a helper of its own because
    // Qt's GIF plugin only reads. The check is an EXPECT because an ASSERT cannot be used in a
    // function that returns a value.
    QString Picture(const QString& name, const char* format = "png", int dpi = 96)
    {
        const QImage picture = MakePicture(240, 120, dpi);
        EXPECT_TRUE(QByteArray(format) == "gif" ? WriteGif(picture, Path(name))
                                                : WriteImage(picture, Path(name), format));
        return Path(name);
    }

    // Replaces list.txt, runs over it and returns the reporter with the calls it received and the
    // run's outcome handed to it. The defaults draw white 20 point text at (10, 10); note that x
    // and y come last here but first in the fields given to RunOverlay.
    RecordingReporter Run(const std::string& list, const QString& size = "20",
                          ColorRef color = MakeColorRef(255, 255, 255), const QString& x = "10",
                          const QString& y = "10")
    {
        EXPECT_TRUE(WriteList(Path("list.txt"), list));
        RecordingReporter reporter;
        reporter.Keep(RunOverlay(Path("list.txt"), {x, y, size, color}, reporter));
        return reporter;
    }

    // Hidden files and folders are listed too, so a temporary file left behind by a save shows up.
    // QDir sorts by name by default, which lets tests compare with a literal list.
    QStringList FilesInFolder() const { return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot); }

    QTemporaryDir dir_;
};

TEST_F(RunTest, ReportsInOrderForNoPair)
{
    EXPECT_EQ(Run("").calls, Concat(kClearing, CountShown(0)));
}

TEST_F(RunTest, ReportsInOrderForOneAndThreePairs)
{
    Picture("a.png");
    EXPECT_EQ(Run(Line("a.png", "un")).calls,
              Concat(Concat(kClearing, CountShown(1)), {"SetProgressPos(1)"}));
    // Pairs are counted, not images: the same picture on three lines moves the bar three times.
    EXPECT_EQ(Run(Line("a.png", "un") + Line("a.png", "deux") + Line("a.png", "trois")).calls,
              Concat(Concat(kClearing, CountShown(3)),
                     {"SetProgressPos(1)", "SetProgressPos(2)", "SetProgressPos(3)"}));
}

TEST_F(RunTest, ListThatCannotBeReadShowsOnlyTheErrorBox)
{
    RecordingReporter reporter;
    reporter.Keep(RunOverlay(Path("missing.txt"), {"10", "10", "8", 0xAAAAAA}, reporter));
    EXPECT_EQ(reporter.calls, Concat(kClearing, {"ShowErrorBox(Erreur à l'ouverture du fichier)"}));
    // The folder stays empty: neither the list nor any output is created.
    EXPECT_TRUE(FilesInFolder().isEmpty());
}

TEST_F(RunTest, WritesEachImageBesideItsSourceAsPng)
{
    struct Source { const char* name; const char* format; int dpi; };
    const Source sources[] = {{"photo.jpg", "jpg", 72}, {"scan.bmp", "bmp", 300}, {"scan.tif", "tiff", 96},
                              {"shot.png", "png", 96}, {"anim.gif", "gif", 96}, {"no-ext", "png", 96}};
    std::string list;
    // Picture() returns a full path and Line() adds the folder again, hence the cut down to the
    // last component.
    for (const Source& source : sources)
        list += Line(Picture(source.name, source.format, source.dpi).section('/', -1), "Texte");
    const RecordingReporter reporter = Run(list);
    EXPECT_TRUE(reporter.failures.empty());
    for (const Source& source : sources) {
        SCOPED_TRACE(source.name);
        const QString output = Path(QString(source.name) + "_txt.png");
        const QImage written = ReadBack(output);
        ASSERT_FALSE(written.isNull());
        EXPECT_EQ(QImageReader(output).format(), "png");
        EXPECT_EQ(written.size(), QSize(240, 120));
        // Resolution is stored as a whole number, and 72 dpi is 2834.6 dots per metre, so a round
        // trip may be one off.
        EXPECT_NEAR(written.dotsPerMeterX(), DotsPerMeter(source.dpi), 1);
        const QRect changed = ChangedPixels(ReadBack(Path(source.name)), written);
        EXPECT_FALSE(changed.isEmpty());
        // The position is the text's top left corner, so no ink may appear before column or row
        // 10.
        EXPECT_GE(changed.left(), 10);
        EXPECT_GE(changed.top(), 10);
    }
}

// Qt's reader, given a file name that opens nothing, tries it again with each
// image suffix added; the run must not caption "photo.png" for a line naming "photo".
TEST_F(RunTest, MissingImageIsNotReadUnderAnotherName)
{
    for (const char* format : {"png", "jpg", "bmp"}) {
        SCOPED_TRACE(format);
        const QString named = QStringLiteral("photo-%1").arg(format);
        Picture(named + "." + format, format);
        const RecordingReporter reporter = Run(Line(named, "Texte"));
        // Pairs are numbered from 1, as the lines of the list are.
        EXPECT_EQ(reporter.failures, (std::vector{std::pair{std::size_t{1}, PairFailure::kImageNotReadable}}));
        EXPECT_FALSE(QFileInfo::exists(Path(named + "_txt.png")));
    }
}

// Images of several megabytes are decoded into memory of their own and filtered
// over their own pixels on the way out: every pixel but the text's must survive.
TEST_F(RunTest, LargeImagesKeepEveryPixelOutsideTheText)
{
    const QSize size(1100, 700); // 3 MB decoded, more than one huge page
    const char* const formats[] = {"jpg", "png", "bmp", "tif"};
    std::string list;
    for (const char* format : formats) {
        const QString name = QStringLiteral("large.%1").arg(format);
        ASSERT_TRUE(WriteImage(MakePicture(size.width(), size.height(), 96), Path(name), format));
        list += Line(name, "Texte");
    }
    const RecordingReporter reporter = Run(list);
    EXPECT_TRUE(reporter.failures.empty());
    for (const char* format : formats) {
        SCOPED_TRACE(format);
        const QString image = Path(QStringLiteral("large.%1").arg(format));
        const QImage written = ReadBack(image + "_txt.png");
        ASSERT_EQ(written.size(), size);
        // The source is decoded again rather than compared with the picture it was made from: JPEG
        // loses detail when saved, while the PNG output holds exactly what was decoded.
        const QRect changed = ChangedPixels(ReadBack(image), written);
        EXPECT_FALSE(changed.isEmpty());
        // At 20 points and 96 dpi the em is about 26.7 pixels, so the word fits in columns 10 to
        // 109 and rows 10 to 39. A changed pixel elsewhere is damage to the image.
        EXPECT_TRUE(QRect(10, 10, 100, 30).contains(changed)) << changed.x() << "," << changed.y()
                                                                << " " << changed.width() << "×" << changed.height();
    }
}

// The em size follows each image's resolution: the capital H of Liberation Sans is
// 0.688 em high, so its ink height tells the em in pixels.
TEST_F(RunTest, TextSizeInPointsFollowsTheImageResolution)
{
    for (const int dpi : {72, 96, 300}) {
        SCOPED_TRACE(dpi);
        const QString image = Picture(QStringLiteral("r%1.png").arg(dpi), "png", dpi);
        Run(Line(QFileInfo(image).fileName(), "HH"), "20");
        const QRect ink = ChangedPixels(ReadBack(image), ReadBack(image + "_txt.png"));
        // A point is 1/72 inch: 20 points make 20 pixels at 72 dpi, 26.7 at 96 and 83.3 at 300,
        // for capitals about 13.8, 18.3 and 57.3 pixels high. The tolerance below leaves room for
        // smoothed edges.
        const double em = 20.0 * dpi / 72;
        EXPECT_NEAR(ink.height(), 0.688 * em, 1.5);
    }
}

TEST_F(RunTest, GlyphInsideHasExactlyTheChosenColour)
{
    // A ColorRef holds red in its low byte, the reverse of QRgb: 0x0000FF is red, not blue.
    struct ColourCase { ColorRef color; QRgb expected; };
    for (const ColourCase& c : {ColourCase{0x0000FF, qRgb(255, 0, 0)}, ColourCase{0xAAAAAA, qRgb(170, 170, 170)},
                                ColourCase{MakeColorRef(12, 200, 99), qRgb(12, 200, 99)}}) {
        const QString image = Picture("c.png", "png", 72);
        Run(Line("c.png", "I"), "72", c.color, "20", "0");
        const QImage written = ReadBack(image + "_txt.png").convertToFormat(QImage::Format_RGB32);
        const QRect ink = ChangedPixels(ReadBack(image), written);
        // The centre pixel tells the pure colour only if the stem is wide enough to keep it clear
        // of the smoothed edges, where text and picture mix.
        ASSERT_GT(ink.width(), 4);
        EXPECT_EQ(written.pixel(ink.center()), c.expected);
    }
}

TEST_F(RunTest, TextIsCutOnlyByTheImageEdges)
{
    const QString image = Picture("edge.png");
    // From x 225 only 15 columns remain, fewer than one H needs at this size, and from y 100 the
    // baseline falls below the last row. The ink must therefore reach column 239 and row 119, the
    // last ones.
    Run(Line("edge.png", "HHHH"), "20", MakeColorRef(255, 255, 255), "225", "100");
    const QRect ink = ChangedPixels(ReadBack(image), ReadBack(image + "_txt.png"));
    EXPECT_EQ(ink.right(), 239);
    EXPECT_EQ(ink.bottom(), 119);
}

TEST_F(RunTest, TrailingLineFeedDrawsNothing)
{
    const QString image = Picture("lf.png");
    Run(Line("lf.png", "Ab"));
    const QImage oneLine = ReadBack(image + "_txt.png");
    // The same text without its final line feed must give the same image, pixel for pixel.
    Run(Path("lf.png").toStdString() + " Ab");
    EXPECT_EQ(ReadBack(image + "_txt.png"), oneLine);
    Run(Line("lf.png", "Ab\rAb"));
    EXPECT_EQ(ChangedPixels(ReadBack(image), ReadBack(image + "_txt.png")).height(),
              ChangedPixels(ReadBack(image), oneLine).height()) << "a lone CR is no line break";
}

TEST_F(RunTest, NothingDrawnLeavesTheSourcePixels)
{
    const QString image = Picture("plain.png");
    const std::string withText = Line("plain.png", "Texte");
    struct NoText { const char* why; std::string list; QString size; QString x; };
    for (const NoText& c : {NoText{"empty text", Path("plain.png").toStdString() + "\n", "20", "10"},
                            NoText{"size 0", withText, "0", "10"}, NoText{"size -3", withText, "-3", "10"},
                            NoText{"size nan", withText, "nan", "10"}, NoText{"size 1e40", withText, "1e40", "10"},
                            NoText{"x past the edge", withText, "20", "240"}, NoText{"x infinite", withText, "20", "inf"},
                            NoText{"x far left", withText, "20", "-1e30"}}) {
        SCOPED_TRACE(c.why);
        // Without this, the output of the previous case could pass for this one's.
        QFile::remove(image + "_txt.png");
        Run(c.list, c.size, 0xFFFFFF, c.x);
        // An output is expected even when there is nothing to draw: a missing file would read back
        // as a null image and differ from the source.
        EXPECT_EQ(ReadBack(image + "_txt.png"), ReadBack(image));
    }
}

TEST_F(RunTest, MissingImageIsSkippedAndTheRunGoesOn)
{
    Picture("a.png");
    Picture("c.png");
    // Four lines, the third empty. It still counts as a pair, one whose image cannot be read, so
    // failures are expected at 2 and 3 and the bar ends at 4.
    const RecordingReporter reporter =
        Run(Line("a.png", "A") + Line("b.png", "B") + "\n" + Line("c.png", "C"));
    EXPECT_TRUE(QFileInfo::exists(Path("a.png_txt.png")));
    EXPECT_FALSE(QFileInfo::exists(Path("b.png_txt.png")));
    EXPECT_TRUE(QFileInfo::exists(Path("c.png_txt.png")));
    EXPECT_EQ(reporter.failures, (std::vector<std::pair<std::size_t, PairFailure>>{
                                     {2, PairFailure::kImageNotReadable}, {3, PairFailure::kImageNotReadable}}));
    EXPECT_EQ(reporter.calls.back(), "SetProgressPos(4)");
}

TEST_F(RunTest, SameImageTwiceKeepsOnlyTheSecondText)
{
    const QString image = Picture("twice.png");
    Run(Line("twice.png", "Second"));
    const QImage secondOnly = ReadBack(image + "_txt.png");
    Run(Line("twice.png", "Premier") + Line("twice.png", "Second"));
    // Each pair starts again from the source image, never from the earlier output, and the later
    // line wins. Otherwise both texts would show.
    EXPECT_EQ(ReadBack(image + "_txt.png"), secondOnly);
}

TEST_F(RunTest, AccentedPathsAreFoundAndAccentedTextIsDrawn)
{
    // A space ends the path in a list line, so the name must not contain one.
    const QString image = Picture(QString::fromUtf8("été à la plage.png").replace(' ', '_'));
    Run(Line(QFileInfo(image).fileName(), "Côte d'Émeraude"));
    EXPECT_FALSE(ChangedPixels(ReadBack(image), ReadBack(image + "_txt.png")).isEmpty());
}

TEST_F(RunTest, MalformedUtf8PathNamesNoFile)
{
    Picture("a.png");
    // The byte 0xFF never occurs in UTF-8. As a.png exists, a reader that simply dropped the bad
    // byte would find it and report no failure.
    const RecordingReporter reporter = Run(Path("a").toStdString() + "\xff.png T\n");
    EXPECT_EQ(reporter.failures.size(), 1u);
}

TEST_F(RunTest, RunningTwiceReplacesTheOutputsAndLeavesNoOtherFile)
{
    Picture("a.jpg", "jpg");
    Run(Line("a.jpg", "Un"));
    const QImage first = ReadBack(Path("a.jpg_txt.png"));
    Run(Line("a.jpg", "Deux"));
    EXPECT_NE(ReadBack(Path("a.jpg_txt.png")), first);
    EXPECT_EQ(FilesInFolder(), (QStringList{"a.jpg", "a.jpg_txt.png", "list.txt"}));
}

TEST_F(RunTest, FailedSaveKeepsWhatTheOutputNameHolds)
{
    Picture("a.png");
    // A folder under the output name makes the save fail even for root, whom file permissions
    // would not stop.
    ASSERT_TRUE(QDir(dir_.path()).mkdir("a.png_txt.png"));
    const RecordingReporter reporter = Run(Line("a.png", "T"));
    EXPECT_EQ(reporter.failures, (std::vector<std::pair<std::size_t, PairFailure>>{{1, PairFailure::kOutputNotWritten}}));
    EXPECT_TRUE(QFileInfo(Path("a.png_txt.png")).isDir());
    // The failed save must leave no temporary file either.
    EXPECT_EQ(FilesInFolder(), (QStringList{"a.png", "a.png_txt.png", "list.txt"}));
}

TEST_F(RunTest, SymbolicLinkAtTheOutputNameIsReplacedNotFollowed)
{
    Picture("a.png");
    ASSERT_TRUE(WriteList(Path("precious.txt"), "keep me"));
    ASSERT_TRUE(QFile::link(Path("precious.txt"), Path("a.png_txt.png")));
    // Writing through the link would put the PNG's bytes into precious.txt; the link itself has to
    // give way to a regular file.
    Run(Line("a.png", "T"));
    EXPECT_FALSE(QFileInfo(Path("a.png_txt.png")).isSymLink());
    EXPECT_FALSE(ReadBack(Path("a.png_txt.png")).isNull());
    QFile precious(Path("precious.txt"));
    ASSERT_TRUE(precious.open(QIODevice::ReadOnly));
    EXPECT_EQ(precious.readAll(), "keep me");
}

TEST_F(RunTest, ImagesInOtherPixelFormatsGetTheirText)
{
    // Palette, one-bit and grey images cannot hold any text colour, so they come out as RGB32.
    // Formats that can hold it keep their depth or their alpha channel.
    struct FormatCase { const char* name; const char* format; QImage::Format source; QImage::Format written; };
    const FormatCase cases[] = {
        {"indexed.png", "png", QImage::Format_Indexed8, QImage::Format_RGB32},
        {"mono.png", "png", QImage::Format_Mono, QImage::Format_RGB32},
        {"grey.jpg", "jpg", QImage::Format_Grayscale8, QImage::Format_RGB32},
        {"deep.png", "png", QImage::Format_RGBX64, QImage::Format_RGBX64},
        {"alpha.png", "png", QImage::Format_ARGB32, QImage::Format_ARGB32},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        QImage source = MakePicture(240, 120, 96, c.source);
        // One nearly transparent pixel, so that the file really uses its alpha channel.
        if (c.source == QImage::Format_ARGB32)
            source.setPixel(0, 0, qRgba(1, 2, 3, 4));
        ASSERT_TRUE(WriteImage(source, Path(c.name), c.format));
        Run(Line(c.name, "Texte"), "20", MakeColorRef(255, 0, 0));
        const QImage written = ReadBack(Path(c.name) + "_txt.png");
        EXPECT_EQ(written.format(), c.written);
        EXPECT_TRUE(HasPixel(written, qRgb(255, 0, 0)));
    }
}

TEST_F(RunTest, ExifOrientationIsAppliedBeforeDrawing)
{
    // Orientation 6 asks for a quarter turn on display, so the 240×120 pixels stored stand for an
    // upright image of 120×240.
    ASSERT_TRUE(WriteJpegWithOrientation(MakePicture(240, 120, 96), Path("turned.jpg"), 6));
    Run(Line("turned.jpg", "T"));
    const QImage written = ReadBack(Path("turned.jpg_txt.png"));
    EXPECT_EQ(written.size(), QSize(120, 240));
    QImageReader upright(Path("turned.jpg"));
    // QImageReader ignores the orientation unless told otherwise, and the two images must be the
    // same way up to be compared.
    upright.setAutoTransform(true);
    const QRect ink = ChangedPixels(upright.read(), written);
    EXPECT_GE(ink.left(), 10);
    // These narrow bounds place the letter near (10, 10) of the upright image; text drawn before
    // the turn would land by another corner.
    EXPECT_LT(ink.left(), 14);
    EXPECT_LT(ink.top(), 20);
}

// What a run ends with tells the front ends everything they report: each failed
// pair with its line and reason, in list order whatever the number of jobs.
TEST_F(RunTest, OutcomeNamesEachFailedPairInListOrder)
{
    Picture("a.png");
    Picture("b.png");
    // Makes the third pair fail when saving, while the second fails when reading, so both kinds of
    // failure appear between two pairs that succeed.
    ASSERT_TRUE(QDir(dir_.path()).mkdir("b.png_txt.png"));
    const std::string list = Line("a.png", "Un") + Line("manquante.png", "Deux") + Line("b.png", "Trois")
        + Line("a.png", "Quatre");
    ASSERT_TRUE(WriteList(Path("list.txt"), list));
    // The text of a pair keeps its line feed, and the cause tells why the step failed.
    const std::vector<FailedPair> expected = {
        {2, {Path("manquante.png").toStdString(), "Deux\n"}, PairFailure::kImageNotReadable, FailureCause::kNotFound},
        {3, {Path("b.png").toStdString(), "Trois\n"}, PairFailure::kOutputNotWritten,
         FailureReason(FailureCause::kSystemMessage, 0, QStringLiteral("est un dossier"))},
    };
    // With three jobs the pairs may finish in another order than the list's; the outcome must be
    // the same as with one.
    for (const unsigned jobs : {1u, 3u}) {
        SCOPED_TRACE(jobs);
        RecordingReporter reporter;
        const RunOutcome outcome = RunOverlay(Path("list.txt"), {"10", "10", "8", 0}, reporter, {jobs});
        EXPECT_TRUE(outcome.listRead);
        EXPECT_EQ(outcome.pairCount, 4u);
        // Failed pairs count as done: 4 done here, of which 2 were written.
        EXPECT_EQ(outcome.pairsDone, 4u);
        EXPECT_EQ(outcome.failedPairs, expected);
        EXPECT_FALSE(outcome.AllWritten());
    }
    EXPECT_EQ(DescribeFailure(expected[0]),
              QStringLiteral("image illisible (introuvable) : « %1 »").arg(Path("manquante.png")));
    // The message names the file concerned: the source when it cannot be read, the output when it
    // cannot be written.
    EXPECT_EQ(DescribeFailure(expected[1]),
              QStringLiteral("fichier non écrit (est un dossier) : « %1 »").arg(Path("b.png_txt.png")));
}

TEST_F(RunTest, OutcomeOfAListThatCannotBeReadSaysSo)
{
    RecordingReporter reporter;
    const RunOutcome outcome = RunOverlay(Path("absente.txt"), {"10", "10", "8", 0}, reporter);
    EXPECT_FALSE(outcome.listRead);
    EXPECT_EQ(outcome.pairCount, 0u);
    // Both lists here give 0 pairs, but only the one that was read counts as fully written: no
    // failed pair is not enough when the list itself could not be opened.
    EXPECT_FALSE(outcome.AllWritten());
    ASSERT_TRUE(WriteList(Path("vide.txt"), ""));
    EXPECT_TRUE(RunOverlay(Path("vide.txt"), {"10", "10", "8", 0}, reporter).AllWritten());
}

} // namespace
