/*
 * Runs the captioning over JPEGs that carry awkward EXIF blocks and checks that only the values
 * the new picture makes untrue are altered. Each table row yields a block, which may then be
 * damaged by hand and is spliced into a 64x48 JPEG. The block in the resulting PNG is compared
 * with the source three ways: byte for byte where nothing needs changing, tag by tag through
 * ExifTool, and entry by entry at TIFF level. That PNG is then captioned itself, and its block
 * must come through unchanged.
 */
#include "metadata_fixtures.h"
#include "support/image_fixtures.h"
#include "support/recording_reporter.h"

#include "glyphane/overlay_run.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QTemporaryDir>

#include <functional>

namespace {

constexpr std::uint16_t kExifDirectory = 0x8769;
constexpr std::uint16_t kMakerNote = 0x927C;
constexpr std::uint16_t kPixelXDimension = 0xA002;

std::string Bytes(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// What a turn or a new size makes untrue, and so may read differently.
bool ChangedByTheOutput(const QString& key)
{
    return key.startsWith(QLatin1String("IFD1:")) || key.endsWith(QLatin1String(":Orientation"))
        || key.endsWith(QLatin1String("ImageWidth")) || key.endsWith(QLatin1String("ImageHeight"));
}

// Selects the tags that must read the same before and after. "ExifIFD:ExifImageWidth" matches a
// group but is left out by its ending, while "File:ImageWidth" matches no group at all.
bool IsPhotographTag(const QString& key)
{
    for (const char* group : {"IFD0:", "ExifIFD:", "GPS:", "Canon:", "InteropIFD:"}) {
        if (key.startsWith(QLatin1String(group)))
            return !ChangedByTheOutput(key);
    }
    return false;
}

// A thumbnail directory whose link onward points far past the block, as many
// cameras leave it: exiv2 reports "Next pointer is out of bounds".
void LinkThumbnailPastTheEnd(std::vector<std::uint8_t>& exif)
{
    const std::size_t link = ThumbnailNextLinkAt(exif);
    ASSERT_NE(link, 0u);
    PutLittleEndian32(exif, link, 0x7FFF0000);
}

// An editor that moved the maker note without correcting the offsets inside it:
// its copy goes to the end of the block, its old bytes stay where its offsets
// still point.
void MoveMakerNote(std::vector<std::uint8_t>& exif)
{
    // The entry's value serves as an index into the vector, because TIFF offsets count from the
    // start of the block.
    const std::optional<TiffEntry> note = FindTiffEntry(exif, kExifDirectory, kMakerNote);
    ASSERT_TRUE(note);
    ASSERT_LE(std::size_t{note->value} + note->count, exif.size());
    // Copied out first, since growing the vector may reallocate it and invalidate iterators into
    // it.
    const std::vector<std::uint8_t> bytes(exif.begin() + note->value, exif.begin() + note->value + note->count);
    // Keeps the new offset even, as TIFF expects: a block of 301 bytes is padded to 302 and the
    // copy starts at 302.
    if (exif.size() % 2 != 0)
        exif.push_back(0);
    // A TIFF entry holds tag, type and count in its first 8 bytes, then the value or offset. This
    // must precede the insert, while the size is still the position where the copy will begin.
    PutLittleEndian32(exif, note->at + 8, static_cast<std::uint32_t>(exif.size()));
    exif.insert(exif.end(), bytes.begin(), bytes.end());
}

struct InPlaceCase {
    const char* name;
    PhotoTags tags;
    std::function<void(std::vector<std::uint8_t>&)> byHand;  // after exiv2 wrote the block
    // True demands a byte-identical block, so it fits only rows that are upright, already record
    // 64x48 and store the dimensions in an integer type.
    bool nothingToChange;
};

void PrintTo(const InPlaceCase& row, std::ostream* out) { *out << row.name; }

const InPlaceCase kInPlace[] = {
    {"ThumbnailLinkPastTheEnd", {.orientation = 1, .recordedSize = {64, 48}, .thumbnail = true, .iptc = false},
     LinkThumbnailPastTheEnd, true},
    {"ThumbnailLinkPastTheEndTurned", {.orientation = 6, .recordedSize = {64, 48}, .thumbnail = true, .iptc = false},
     LinkThumbnailPastTheEnd, false},
    {"MakerNoteMoved", {.orientation = 1, .recordedSize = {64, 48}, .iptc = false, .makerNote = true}, MoveMakerNote,
     true},
    {"MakerNoteMovedTurned",
     {.orientation = 6, .recordedSize = {64, 48}, .thumbnail = true, .iptc = false, .makerNote = true}, MoveMakerNote,
     false},
    {"DimensionsAsDouble", {.orientation = 1, .recordedSize = {640, 480}, .iptc = false, .dimensionsAsDouble = true},
     nullptr, false},
    {"DimensionsAsDoubleTurned",
     {.orientation = 8, .recordedSize = {640, 480}, .thumbnail = true, .iptc = false, .dimensionsAsDouble = true},
     nullptr, false},
};

class ExifInPlace : public ::testing::TestWithParam<InPlaceCase> {
protected:
    QString Path(const QString& name) const { return dir_.filePath(name); }

    // Returns the outcome of captioning one image in the temporary directory; the test finds the
    // result under the image's name with "_txt.png" added.
    RunOutcome Caption(const QString& image)
    {
        EXPECT_TRUE(WriteList(Path("list.txt"), Path(image).toStdString() + " Texte\n"));
        RecordingReporter reporter;
        return RunOverlay(Path("list.txt"), {"2", "2", "8", 0xFFFFFF}, reporter);
    }

    QTemporaryDir dir_;
};

// An empty result means there was no EXIF to read, which the caller has to rule out before
// comparing.
std::vector<std::uint8_t> OutputExif(const QString& output)
{
    for (const PngChunk& chunk : ReadPngChunks(output)) {
        if (chunk.type == "eXIf")
            return {chunk.data.begin(), chunk.data.end()};
    }
    return {};
}

TEST_P(ExifInPlace, OnlyWhatTheOutputMakesUntrueChanges)
{
    const InPlaceCase& row = GetParam();
    std::vector<std::uint8_t> exif = ExifBlock(row.tags);
    if (row.byHand)
        row.byHand(exif);
    ASSERT_TRUE(WriteImage(MakePicture(64, 48, 96), Path("a.jpg"), "jpg"));
    // The two zero bytes are built separately because a literal would end at the first one. The
    // PNG chunk holds the block without this "Exif" prefix, so offsets index both vectors alike.
    ASSERT_TRUE(InsertJpegSegment(Path("a.jpg"), 0xE1, "Exif" + std::string(2, '\0') + Bytes(exif)));

    const RunOutcome outcome = Caption(QStringLiteral("a.jpg"));
    ASSERT_TRUE(outcome.AllWritten());
    EXPECT_TRUE(outcome.warnedPairs.empty());
    const QString output = Path("a.jpg_txt.png");
    EXPECT_EQ(PngcheckComplaints(output), "");
    const std::vector<std::uint8_t> written = OutputExif(output);
    ASSERT_FALSE(written.empty());
    if (row.nothingToChange) {
        EXPECT_EQ(written, exif);
    }

    const QJsonObject source = ExifTool(Path("a.jpg"));
    const QJsonObject tags = ExifTool(output);
    // Shows that ExifTool could read the source; with no tags the loop below would compare
    // nothing.
    ASSERT_EQ(source.value("IFD0:Make").toString(), QStringLiteral("Canon"));
    int compared = 0;
    for (auto tag = source.begin(); tag != source.end(); ++tag) {
        if (!IsPhotographTag(tag.key()))
            continue;
        EXPECT_EQ(tags.value(tag.key()), tag.value()) << tag.key().toStdString();
        ++compared;
    }
    EXPECT_GE(compared, row.tags.makerNote ? 14 : 10);
    // Orientations 5 to 8 swap the sides, so 6 turns 64x48 into 48x64. The pixels are then
    // upright, hence an expected orientation of 1.
    const bool turned = row.tags.orientation >= 5;
    const QSize size = turned ? QSize(48, 64) : QSize(64, 48);
    EXPECT_EQ(tags.value("IFD0:Orientation").toInt(), 1);
    EXPECT_EQ(tags.value("ExifIFD:ExifImageWidth").toInt(), size.width());
    EXPECT_EQ(tags.value("ExifIFD:ExifImageHeight").toInt(), size.height());
    if (row.tags.orientation != 1) {
        EXPECT_FALSE(tags.contains("IFD1:ThumbnailLength"));
    } else if (row.tags.thumbnail) {
        EXPECT_EQ(tags.value("IFD1:ThumbnailLength"), source.value("IFD1:ThumbnailLength"));
    }

    // A dimension is written in a type EXIF allows it, whatever the source's was.
    const std::optional<TiffEntry> width = FindTiffEntry(written, kExifDirectory, kPixelXDimension);
    ASSERT_TRUE(width);
    // TIFF type 3 is SHORT and 4 is LONG.
    EXPECT_TRUE(width->type == 3 || width->type == 4) << width->type;
    EXPECT_EQ(width->count, 1u);
    EXPECT_EQ(width->value, static_cast<std::uint32_t>(size.width()));

    // The maker note stays where it was, its bytes as they were: the offsets inside
    // it, right or wrong, lead where they led.
    const std::optional<TiffEntry> note = FindTiffEntry(exif, kExifDirectory, kMakerNote);
    if (note) {
        const std::optional<TiffEntry> kept = FindTiffEntry(written, kExifDirectory, kMakerNote);
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->value, note->value);
        ASSERT_LE(std::size_t{kept->value} + kept->count, written.size());
        EXPECT_TRUE(std::equal(exif.begin() + note->value, exif.begin() + note->value + note->count,
                               written.begin() + kept->value));
    }

    // The output captioned in its turn keeps its EXIF as it stands.
    ASSERT_TRUE(QFile::copy(output, Path("b.png")));
    // Even for a turned row nothing is left to update now: the orientation is 1 and the dimensions
    // match the pixels.
    const RunOutcome again = Caption(QStringLiteral("b.png"));
    ASSERT_TRUE(again.AllWritten());
    EXPECT_TRUE(again.warnedPairs.empty());
    EXPECT_EQ(OutputExif(Path("b.png_txt.png")), written);
}

INSTANTIATE_TEST_SUITE_P(Blocks, ExifInPlace, ::testing::ValuesIn(kInPlace),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
