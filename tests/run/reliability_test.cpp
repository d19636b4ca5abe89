/*
 * Runs Glyphane over bad input and failing file systems, and checks that an output is either
 * complete or absent. Most tests write images and a text list into a temporary folder, pass them
 * to RunOverlay with a RecordingReporter, then compare the recorded failures with the files found
 * on disk. Others drive ReplacingFile directly through open, write and Commit. List lines count
 * from one, so the order in which a test builds its list fixes the pair numbers it expects. Tests
 * that take permissions away from a folder give them back before listing it.
 */
#include "support/printers.h"
#include "support/image_fixtures.h"
#include "support/recording_reporter.h"
#include "support/unprivileged_rerun.h"

#include "glyphane/overlay_run.h"
#include "image/image_loader.h"
#include "platform/replacing_file.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <png.h>

#include <cstdio>
#include <cstdlib>

#include <sys/mount.h>
#include <unistd.h>

namespace {

// A file that cannot be opened reads as empty, the same as a file with no bytes, so callers that
// need to tell the two apart check that the file exists or compare with known contents.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opening with WriteOnly truncates a file already there. An empty array counts as success, since
// write returns 0 and the size is 0; the "empty" mutation depends on this.
bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Hidden entries are included so that a temporary file with a leading dot is counted too. QDir
// sorts by name by default, which lets callers compare against a fixed list. A folder without read
// permission would look empty here.
QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A valid file of the given format, as bytes.
QByteArray ValidImage(const char* format)
{
    // The process id keeps test processes running at the same time from overwriting or removing
    // one another's file.
    const QString path = QDir::temp().filePath(QStringLiteral("glyphane-valid-%1.%2").arg(::getpid()).arg(format));
    const QImage picture = MakePicture(64, 48, 96);
    // Qt reads GIF but has no writer for it, so that format takes its own helper. If writing fails
    // the result is an empty array, which the caller asserts against.
    const bool written = QByteArray(format) == "gif" ? WriteGif(picture, path) : WriteImage(picture, path, format);
    QByteArray bytes = written ? ReadAll(path) : QByteArray();
    QFile::remove(path);
    return bytes;
}

// One way of damaging a file. The function takes its bytes by value, so each mutation starts from
// the same undamaged image; the name serves both as the file's base name and as the trace shown on
// failure.
struct Mutation {
    const char* name;
    QByteArray (*apply)(QByteArray);
};

// Inverts all eight bits, so the byte is certain to change whatever it held.
QByteArray FlipAt(QByteArray bytes, qsizetype at)
{
    // An offset past the end leaves the bytes as they are, so fixed offsets can be used on a file
    // of any length.
    if (at < bytes.size())
        bytes[at] = static_cast<char>(~bytes[at]);
    return bytes;
}

// The order is significant: entry i becomes images[i] in the test and pair i + 1 in its list. The
// name "empty" is also spelled out in a later check of that test.
const Mutation kMutations[] = {
    {"empty", [](QByteArray) { return QByteArray(); }},
    {"first 8 bytes", [](QByteArray b) { return b.left(8); }},
    {"first 40 bytes", [](QByteArray b) { return b.left(40); }},
    {"cut at a third", [](QByteArray b) { return b.left(b.size() / 3); }},
    {"cut at two thirds", [](QByteArray b) { return b.left(b.size() * 2 / 3); }},
    {"last byte gone", [](QByteArray b) { return b.chopped(1); }},
    {"header bytes flipped", [](QByteArray b) {
         // In a PNG these offsets fall in the signature (3), the first chunk's type (12), the
         // width (17) and the height (22). In the other formats they hit whatever those bytes
         // hold.
         for (const qsizetype at : {3, 12, 17, 22})
             b = FlipAt(b, at);
         return b;
     }},
    {"size field flipped", [](QByteArray b) { return FlipAt(FlipAt(b, 18), 19); }},
    {"data bytes flipped", [](QByteArray b) {
         // Damages scattered bytes in the third quarter and leaves the header alone. For 1000
         // bytes it flips 500, 537 and so on up to 722, seven in all.
         for (qsizetype at = b.size() / 2; at < b.size() * 3 / 4; at += 37)
             b = FlipAt(b, at);
         return b;
     }},
    {"data zeroed", [](QByteArray b) {
         // The length stays the same, so only the contents tell this file from a whole one. With
         // 101 bytes, the 51 from offset 50 on become zero.
         std::fill(b.begin() + b.size() / 2, b.end(), '\0');
         return b;
     }},
};

// The parameter is used both as the format name given to the image writer and as the file
// extension.
class MalformedImageTest : public ::testing::TestWithParam<const char*> {};

// Whatever a decoder accepts of a damaged file is its call; what Glyphane writes
// from it is a whole PNG, and nothing at all when nothing decodes.
TEST_P(MalformedImageTest, NeverWritesAHalfPngAndGoesOn)
{
    QTemporaryDir dir;
    const QByteArray valid = ValidImage(GetParam());
    ASSERT_FALSE(valid.isEmpty());
    std::string list;
    std::vector<QString> images;
    for (const Mutation& mutation : kMutations) {
        // The mutation names hold spaces, so these paths also make the list carry file names with
        // spaces in them.
        const QString image = dir.filePath(QStringLiteral("%1.%2").arg(mutation.name).arg(GetParam()));
        ASSERT_TRUE(WriteBytes(image, mutation.apply(valid)));
        images.push_back(image);
        list += image.toStdString() + " Texte\n";
    }
    // A folder named like an image: the path exists, but there is no file to decode.
    const QString folder = dir.filePath(QStringLiteral("dossier.%1").arg(GetParam()));
    ASSERT_TRUE(QDir().mkdir(folder));
    list += folder.toStdString() + " Texte\n";
    // Whole contents under the wrong extension: a GIF is named .jpg, and the other formats are
    // named .gif.
    const QString misnamed = dir.filePath(QStringLiteral("misnamed.%1").arg(QByteArray(GetParam()) == "gif" ? "jpg" : "gif"));
    ASSERT_TRUE(WriteBytes(misnamed, valid));
    list += misnamed.toStdString() + " Texte\n";
    // The good image comes last in the list, so its output shows that the run went on past the
    // damaged ones.
    const QString good = dir.filePath("good.png");
    ASSERT_TRUE(WriteImage(MakePicture(64, 48, 96), good, "png"));
    list += good.toStdString() + " Texte\n";
    ASSERT_TRUE(WriteList(dir.filePath("list.txt"), list));

    RecordingReporter reporter;
    reporter.Keep(RunOverlay(dir.filePath("list.txt"), {"5", "5", "12", 0xFFFFFF}, reporter));

    for (std::size_t i = 0; i < images.size(); ++i) {
        SCOPED_TRACE(kMutations[i].name);
        const QString output = images[i] + "_txt.png";
        // Exactly one report counts as a failure. A pair reported twice would make this false, and
        // with no output the next check would then fail.
        const bool failed = std::count(reporter.failures.begin(), reporter.failures.end(),
                                       std::pair{i + 1, PairFailure::kImageNotReadable}) == 1;
        // Passes when just one of the two holds: an output without a failure, or a failure without
        // an output. Which one applies is left to the decoder.
        EXPECT_NE(QFileInfo::exists(output), failed);
        if (QFileInfo::exists(output)) {
            QProcess pngcheck;
            pngcheck.start("pngcheck", {"-q", output});
            // Also fails when pngcheck cannot be started, so a machine without the tool does not
            // pass by accident.
            ASSERT_TRUE(pngcheck.waitForFinished());
            EXPECT_EQ(pngcheck.exitCode(), 0) << pngcheck.readAllStandardOutput().toStdString();
        }
    }
    EXPECT_FALSE(QFileInfo::exists(folder + "_txt.png"));
    EXPECT_TRUE(QFileInfo::exists(misnamed + "_txt.png")) << "the content decides the format, not the name";
    EXPECT_TRUE(QFileInfo::exists(good + "_txt.png"));
    // The loop accepts either result for a mutation; a file of no bytes is held to the stricter
    // rule that nothing may be written.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("empty.") + GetParam() + "_txt.png"));
    EXPECT_TRUE(Entries(dir.path()).filter(".glyphane-").isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Formats, MalformedImageTest, ::testing::Values("jpg", "png", "bmp", "tiff", "gif"));

// Builds a PNG that is little more than a header: signature, an IHDR with the given size, a
// checksum and 64 zero bytes where image data would follow. It is 97 bytes long whatever size it
// claims.
QByteArray PngClaiming(quint32 width, quint32 height)
{
    QByteArray ihdr("IHDR");
    const quint32 dims[] = {qToBigEndian(width), qToBigEndian(height)};
    ihdr.append(reinterpret_cast<const char*>(dims), sizeof dims);
    // Bit depth 8 and colour type 2 (RGB), then compression, filter and interlace methods 0. The
    // explicit length is needed because a C string would end at the first zero, after two bytes.
    ihdr.append("\x08\x02\x00\x00\x00", 5);
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // A PNG chunk's length counts its data only, not the four type bytes: 8 for the dimensions and
    // 5 for the fields after them. PNG numbers are big-endian.
    const quint32 length = qToBigEndian<quint32>(13);
    png.append(reinterpret_cast<const char*>(&length), 4);
    png.append(ihdr);
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(qChecksum(QByteArrayView())), crc.data());  // any CRC: decoders check it late
    png.append(crc);
    png.append(QByteArray(64, '\0'));
    return png;
}

// Lays out a little-endian TIFF as an 8-byte header, 64 bytes of pixel data and then the
// directory. The numbers are copied as they lie in memory, so they match the "II" mark on a
// little-endian machine.
QByteArray TiffClaiming(quint32 width, quint32 height)
{
    // The members add up to 12 bytes with no padding, exactly a TIFF directory entry, which is why
    // the structs can be appended whole.
    struct Entry { quint16 tag, type; quint32 count, value; };
    // Tags stand in ascending order, as TIFF requires. They describe uncompressed RGB in a single
    // strip that starts at byte 8 and spans the full claimed height, yet holds only 64 bytes.
    const Entry entries[] = {{256, 4, 1, width}, {257, 4, 1, height}, {258, 3, 1, 8}, {259, 3, 1, 1},
                             {262, 3, 1, 2}, {273, 4, 1, 8}, {277, 3, 1, 3}, {278, 4, 1, height},
                             {279, 4, 1, 64}};
    QByteArray tiff("II*\0", 4);
    // The directory starts at byte 72, right after the pixel data. Changing the amount of data
    // means changing this sum, the strip's byte count and the append below together.
    const quint32 ifdOffset = 8 + 64;
    tiff.append(reinterpret_cast<const char*>(&ifdOffset), 4);
    tiff.append(QByteArray(64, '\x7f'));
    const quint16 count = std::size(entries);
    tiff.append(reinterpret_cast<const char*>(&count), 2);
    for (const Entry& entry : entries)
        tiff.append(reinterpret_cast<const char*>(&entry), sizeof entry);
    // A zero offset to the next directory marks this one as the last.
    tiff.append(QByteArray(4, '\0'));
    return tiff;
}

// A whole, valid 1-bit grey PNG of side x side pixels in vertical stripes, written a
// row at a time with libpng. Its rows are all alike and unfiltered, so even 300
// million pixels deflate to some tens of kilobytes and take a moment to write.
bool WriteStripedBilevelPng(const QString& path, png_uint_32 side)
{
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (file == nullptr)
        return false;
    // With no error handlers given, libpng reports an error by jumping back to the setjmp below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // Made before the setjmp, so a jump cannot skip its destructor. Each byte is four white pixels
    // and four black ones; a side of 17400 takes 2175 bytes.
    const std::vector<png_byte> row((side + 7) / 8, 0xF0);
    bool written = false;
    // An error in any libpng call of this block lands here again with a nonzero value, skips the
    // block and goes on to the cleanup with written still false.
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, side, side, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_write_info(png, info);
        for (png_uint_32 y = 0; y < side; ++y)
            png_write_row(png, row.data());
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    // fclose comes first in the condition so that the file is closed in either case; a failure to
    // flush the last bytes also makes the result false.
    return std::fclose(file) == 0 && written;
}

TEST(HugeImages, DeclaredSizesBeyondTheBoundAreSkippedUndecoded)
{
    QTemporaryDir dir;
    ASSERT_TRUE(WriteBytes(dir.filePath("huge.png"), PngClaiming(100000, 100000)));
    ASSERT_TRUE(WriteBytes(dir.filePath("huge.tif"), TiffClaiming(100000, 100000)));
    // The two above could not be decoded anyway; this one could, into 1.2 GB once
    // drawable, so only the bound on the declared size keeps it out.
    constexpr png_uint_32 kSide = 17400;
    // 17400 squared is 302,760,000 pixels. If the bound is ever raised to that or beyond, the
    // build stops here instead of the test losing its point.
    static_assert(std::int64_t{kSide} * kSide > kLargestImagePixels);
    const QString valid = dir.filePath("valid-huge.png");
    ASSERT_TRUE(WriteStripedBilevelPng(valid, kSide));
    QProcess pngcheck;
    pngcheck.start("pngcheck", {"-q", valid});
    ASSERT_TRUE(pngcheck.waitForFinished());
    // Shows that the file is sound, so that its refusal below cannot be put down to damage.
    ASSERT_EQ(pngcheck.exitCode(), 0) << pngcheck.readAllStandardOutput().toStdString();
    // The same file under the bound is captioned: the huge one is refused for its size alone.
    const QString small = dir.filePath("valid-small.png");
    ASSERT_TRUE(WriteStripedBilevelPng(small, 64));

    std::string list;
    for (const QString& image : {dir.filePath("huge.png"), dir.filePath("huge.tif"), valid, small})
        list += image.toStdString() + " T\n";
    ASSERT_TRUE(WriteList(dir.filePath("list.txt"), list));
    RecordingReporter reporter;
    reporter.Keep(RunOverlay(dir.filePath("list.txt"), {"5", "5", "12", 0xFFFFFF}, reporter));
    // Compares the whole list of failures, so the small image, pair 4, must not appear in it.
    EXPECT_EQ(reporter.failures, (std::vector<std::pair<std::size_t, PairFailure>>{
                                     {1, PairFailure::kImageNotReadable},
                                     {2, PairFailure::kImageNotReadable},
                                     {3, PairFailure::kImageNotReadable}}));
    EXPECT_FALSE(QFileInfo::exists(valid + "_txt.png"));
    EXPECT_EQ(ReadBack(small + "_txt.png").size(), QSize(64, 64));
}

// The settings are kept as text because RunOverlay takes them that way, so their parsing is tested
// along with the drawing.
struct HostileSettings {
    const char* x;
    const char* y;
    const char* size;
};

// Mixes values far off the image, infinities, not-a-number, sizes near zero or negative, and
// numbers such as 99999999999 that do not fit in 32 bits.
const HostileSettings kHostileSettings[] = {
    {"1e30", "10", "8"},   {"-1e30", "10", "8"},  {"10", "1e30", "8"},    {"10", "-1e30", "8"},
    {"inf", "-inf", "8"},  {"nan", "nan", "8"},   {"1e-30", "1e-30", "1e-30"}, {"10", "10", "1e30"},
    {"10", "10", "-1e30"}, {"10", "10", "inf"},   {"10", "10", "nan"},    {"99999999999", "99999999999", "99999999999"},
    {"-99999999999", "5", "8"}, {"-200", "-20", "60"}, {"5", "5", "19999"},  {"-99999999999", "5", "19999"},
};

class HostileSettingsTest : public ::testing::TestWithParam<HostileSettings> {};

// GoogleTest finds this by argument type and uses it to show the parameter in its messages;
// without it the struct would be shown as raw bytes.
void PrintTo(const HostileSettings& s, std::ostream* out) { *out << s.x << ' ' << s.y << ' ' << s.size; }

TEST_P(HostileSettingsTest, EveryImageIsStillSaved)
{
    QTemporaryDir dir;
    const QString image = dir.filePath("a.png");
    ASSERT_TRUE(WriteImage(MakePicture(200, 100, 300), image, "png"));
    const std::string longText(900, 'W');  // the line stays under the 1022-byte cut
    // One short text and one very long one over the same image, so each setting meets both.
    ASSERT_TRUE(WriteList(dir.filePath("list.txt"), image.toStdString() + " Court\n" + image.toStdString() + " " + longText + "\n"));
    RecordingReporter reporter;
    reporter.Keep(RunOverlay(dir.filePath("list.txt"), {GetParam().x, GetParam().y, GetParam().size, 0xFFFFFF}, reporter));
    EXPECT_TRUE(reporter.failures.empty());
    EXPECT_EQ(ReadBack(image + "_txt.png").size(), QSize(200, 100));
}

INSTANTIATE_TEST_SUITE_P(Fields, HostileSettingsTest, ::testing::ValuesIn(kHostileSettings));

TEST(ReadOnlySources, AreLeftByteForByte)
{
    QTemporaryDir dir;
    std::string list;
    std::vector<std::pair<QString, QByteArray>> sums;
    for (const char* format : {"jpg", "png", "bmp", "tiff"}) {
        const QString image = dir.filePath(QStringLiteral("src.%1").arg(format));
        ASSERT_TRUE(WriteImage(MakePicture(80, 40, 96), image, format));
        // Takes write permission away even from the owner. Root is not held back by this, so the
        // checksums are what prove the sources untouched.
        QFile(image).setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        sums.emplace_back(image, QCryptographicHash::hash(ReadAll(image), QCryptographicHash::Sha256));
        list += image.toStdString() + " Texte\n";
    }
    ASSERT_TRUE(WriteList(dir.filePath("list.txt"), list));
    RecordingReporter reporter;
    reporter.Keep(RunOverlay(dir.filePath("list.txt"), {"5", "5", "12", 0xFFFFFF}, reporter));
    EXPECT_TRUE(reporter.failures.empty());
    for (const auto& [image, sum] : sums)
        EXPECT_EQ(QCryptographicHash::hash(ReadAll(image), QCryptographicHash::Sha256), sum) << image.toStdString();
}

// Both kinds of temporary file: unnamed where the file system allows it, and the
// named one used where it does not.
class ReplacingFileTest : public ::testing::TestWithParam<ReplacingFile::Temporary> {
protected:
    static constexpr auto kOpenMode = QIODevice::WriteOnly | QIODevice::Unbuffered;
};

TEST_P(ReplacingFileTest, CommitReplacesTheDestinationWholeAndLeavesNothingElse)
{
    QTemporaryDir dir;
    const QString destination = dir.filePath("out.png");
    ASSERT_TRUE(WriteBytes(destination, "previous"));
    ReplacingFile file(destination, GetParam());
    ASSERT_TRUE(file.open(kOpenMode));
    // Nothing is made in the folder before there is something to write.
    EXPECT_EQ(Entries(dir.path()), QStringList{"out.png"});
    // A count of 12 means the whole text was taken; the destination must still hold the old
    // contents until Commit.
    ASSERT_EQ(file.write("new contents"), 12);
    EXPECT_EQ(ReadAll(destination), "previous");
    // The folders of the tests are on file systems that make unnamed files.
    const int temporaries = GetParam() == ReplacingFile::Temporary::kNamed ? 1 : 0;
    // The named kind shows up beside the destination, giving two entries; the unnamed kind has no
    // directory entry, so there is still one.
    EXPECT_EQ(Entries(dir.path()).size(), 1 + temporaries);
    EXPECT_EQ(file.Commit(), ReplacingFile::Committed::kDurably);
    EXPECT_EQ(ReadAll(destination), "new contents");
    EXPECT_EQ(Entries(dir.path()), QStringList{"out.png"});
}

TEST_P(ReplacingFileTest, AbandonedWriteLeavesThePreviousFileAndNoTemporary)
{
    QTemporaryDir dir;
    const QString destination = dir.filePath("out.png");
    ASSERT_TRUE(WriteBytes(destination, "previous"));
    {
        // The inner scope ends the object's life without a Commit, so its destructor has to drop
        // the half-written data before the checks below.
        ReplacingFile file(destination, GetParam());
        ASSERT_TRUE(file.open(kOpenMode));
        ASSERT_EQ(file.write("half of a new"), 13);
    }
    EXPECT_EQ(ReadAll(destination), "previous");
    EXPECT_EQ(Entries(dir.path()), QStringList{"out.png"});
}

TEST_P(ReplacingFileTest, DestinationInAMissingFolderIsNotWritten)
{
    QTemporaryDir dir;
    ReplacingFile file(dir.filePath("missing/out.png"), GetParam());
    // Opening succeeds even though the folder is missing, because nothing is created until the
    // first write, which is where the failure shows.
    ASSERT_TRUE(file.open(kOpenMode));
    EXPECT_EQ(file.write("data"), -1);
    EXPECT_EQ(file.Commit(), ReplacingFile::Committed::kNot);
    EXPECT_TRUE(Entries(dir.path()).isEmpty());
}

TEST_P(ReplacingFileTest, UnwritableFolderKeepsThePreviousFile)
{
    // Root is not bound by folder permissions, so the checks below only mean something for an
    // ordinary user. On true, this process leaves the rest of the body out.
    if (RerunAsUnprivilegedUser())
        return;
    QTemporaryDir dir;
    const QString destination = dir.filePath("out.png");
    ASSERT_TRUE(WriteBytes(destination, "previous"));
    // Files in the folder can still be reached and read, but none can be created, renamed or
    // removed.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    ReplacingFile file(destination, GetParam());
    ASSERT_TRUE(file.open(kOpenMode));
    EXPECT_EQ(file.write("data"), -1);
    EXPECT_EQ(file.Commit(), ReplacingFile::Committed::kNot);
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(ReadAll(destination), "previous");
    EXPECT_EQ(Entries(dir.path()), QStringList{"out.png"});
}

// A folder that may be written but not read (mode 0300) cannot be opened to be
// synced; the new file has its name all the same, and is reported so.
TEST_P(ReplacingFileTest, FolderThatCannotBeSyncedStillGetsTheNewFile)
{
    if (RerunAsUnprivilegedUser())
        return;
    QTemporaryDir dir;
    const QString destination = dir.filePath("out.png");
    ASSERT_TRUE(WriteBytes(destination, "previous"));
    QFile::setPermissions(dir.path(), QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ReplacingFile file(destination, GetParam());
    ASSERT_TRUE(file.open(kOpenMode));
    ASSERT_EQ(file.write("new contents"), 12);
    EXPECT_EQ(file.Commit(), ReplacingFile::Committed::kNameNotSynced);
    // Read permission has to come back before Entries can list the folder, and before the
    // temporary folder can be cleared away.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(ReadAll(destination), "new contents");
    EXPECT_EQ(Entries(dir.path()), QStringList{"out.png"});
}

INSTANTIATE_TEST_SUITE_P(Temporaries, ReplacingFileTest,
                         ::testing::Values(ReplacingFile::Temporary::kUnnamedWherePossible,
                                           ReplacingFile::Temporary::kNamed),
                         [](const auto& info) {
                             // Becomes the suffix of the test's name, where GoogleTest takes only
                             // letters, digits and underscores.
                             return info.param == ReplacingFile::Temporary::kNamed ? "Named" : "Unnamed";
                         });

// A pair whose output is in place is written, whatever the folder's sync says: the
// run reports it apart from the failures, by its number in the list.
TEST(UnsyncedFolder, PairIsWrittenAndNamedApartFromTheFailures)
{
    if (RerunAsUnprivilegedUser())
        return;
    QTemporaryDir dir;
    const QString folder = dir.filePath("photos");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString image = folder + "/a.png";
    ASSERT_TRUE(WriteImage(MakePicture(64, 48, 96), image, "png"));
    // The first pair fails on purpose, so the warned pair is number 2 in the list although it is
    // the only one written.
    const std::string list = dir.filePath("missing.png").toStdString() + " X\n" + image.toStdString() + " Texte\n";
    ASSERT_TRUE(WriteList(dir.filePath("list.txt"), list));
    QFile::setPermissions(folder, QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Runs the same list with one job and with two, expecting the same numbers and warnings. The
    // second run finds the first one's output in place and must replace it.
    for (const unsigned jobs : {1u, 2u}) {
        SCOPED_TRACE(jobs);
        RecordingReporter reporter;
        const RunOutcome outcome = RunOverlay(dir.filePath("list.txt"), {"5", "5", "12", 0xFFFFFF}, reporter, {jobs});
        EXPECT_EQ(outcome.failedPairs.size(), 1u);
        EXPECT_EQ(outcome.warnedPairs, (std::vector<WarnedPair>{
                                           {2, {image.toStdString(), "Texte\n"}, PairWarning::kFolderNotSynced}}));
        EXPECT_EQ(ReadBack(image + "_txt.png").size(), QSize(64, 48));
        EXPECT_EQ(DescribeWarning(outcome.warnedPairs.front()),
                  QStringLiteral("fichier écrit, dossier non synchronisé : « %1_txt.png »").arg(image));
    }
    // Done after both runs, since the warning depends on the folder staying unreadable throughout.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A process about to end at once removes the named temporary files it is writing,
// and makes no new one after. Run in a child process: no temporary file can be made
// after it in the process that removes them.
TEST(RemoveTemporaryFiles, LeavesNoNamedTemporaryFileBehind)
{
    QTemporaryDir dir;
    const QString destination = dir.filePath("out.png");
    const auto removeWhileWriting = [&] {
        ReplacingFile writing(destination, ReplacingFile::Temporary::kNamed);
        writing.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        // The destination does not exist yet, so a single entry in the folder can only be the
        // temporary file.
        const bool temporaryMade = writing.write("data") == 4 && Entries(dir.path()).size() == 1;
        RemoveTemporaryFiles();
        const bool removed = Entries(dir.path()).isEmpty();
        ReplacingFile later(destination, ReplacingFile::Temporary::kNamed);
        later.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        // After the removal, a new ReplacingFile still opens, but its first write must fail and
        // leave the folder empty.
        const bool noneMade = later.write("data") == -1 && Entries(dir.path()).isEmpty();
        // Packs the three results into the exit code, the part of the child that the parent
        // checks. _Exit runs no destructors, so the two ReplacingFile objects do no cleaning up of
        // their own.
        std::_Exit(temporaryMade && removed && noneMade ? 0 : 1);
    };
    EXPECT_EXIT(removeWhileWriting(), ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(Entries(dir.path()).isEmpty());
}

// A real full disk: a small tmpfs holding the image, its previous output and little else.
class FullDiskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mountPoint_ = dir_.filePath("disk");
        QDir().mkpath(mountPoint_);
        // Mounting needs privileges that an ordinary user lacks. A skip in SetUp leaves out the
        // test body, but TearDown still runs, which is why mounted_ is recorded.
        if (::mount("tmpfs", QFile::encodeName(mountPoint_).constData(), "tmpfs", 0, "size=256k") != 0)
            GTEST_SKIP() << "no tmpfs can be mounted here";
        mounted_ = true;
    }

    void TearDown() override
    {
        // Must happen before dir_ is destroyed, as a folder with something mounted on it cannot be
        // removed.
        if (mounted_)
            ::umount(QFile::encodeName(mountPoint_).constData());
    }

    QTemporaryDir dir_;
    QString mountPoint_;
    bool mounted_ = false;
};

TEST_F(FullDiskTest, KeepsThePreviousOutputAndLeavesNoTemporary)
{
    const QString image = mountPoint_ + "/a.bmp";
    QImage noise(160, 160, QImage::Format_RGB32);
    // Neighbouring pixels get unrelated colours, which PNG compresses poorly; a smooth picture
    // could shrink enough to fit in the space left.
    for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb((x * 7919 + y * 104729) % 251, (x * y * 31) % 253, (x + y * 13) % 241));
    }
    ASSERT_TRUE(WriteImage(noise, image, "bmp"));  // 77 KB, its PNG a little less
    ASSERT_TRUE(WriteBytes(image + "_txt.png", "previous"));
    // The filler is 172,032 bytes. With the image and the old output, in 4 KB pages, that leaves
    // about 8 KB of the 256 KB free, far less than the new PNG needs.
    ASSERT_TRUE(WriteBytes(mountPoint_ + "/filler", QByteArray(256 * 1024 - 80 * 1024 - 8192, 'f')));
    // The list lives outside the small disk, so it takes none of the space counted above.
    ASSERT_TRUE(WriteList(dir_.filePath("list.txt"), image.toStdString() + " Texte\n"));
    RecordingReporter reporter;
    reporter.Keep(RunOverlay(dir_.filePath("list.txt"), {"5", "5", "12", 0xFFFFFF}, reporter));
    EXPECT_EQ(reporter.failures, (std::vector<std::pair<std::size_t, PairFailure>>{{1, PairFailure::kOutputNotWritten}}));
    EXPECT_EQ(ReadAll(image + "_txt.png"), "previous");
    // The exact list shows that the failed write left no partial file on the disk beside the three
    // made here.
    EXPECT_EQ(Entries(mountPoint_), (QStringList{"a.bmp", "a.bmp_txt.png", "filler"}));
}

} // namespace
