#include "support/printers.h"
#include "metadata_fixtures.h"
#include "support/image_fixtures.h"
#include "support/recording_reporter.h"

#include "glyphane/overlay_run.h"

#include <gtest/gtest.h>

#include <QColorSpace>
#include <QCryptographicHash>
#include <QFile>
#include <QImageReader>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <functional>
#include <set>

namespace {

const QString kCaption = QStringLiteral("Plage de l'Espiguette, août 2026");

// Tags that the output makes true for itself, and those of a TIFF's first
// directory that describe its pixels rather than the photograph.
bool ChangedOrPixelOnly(const QString& key)
{
    static const std::set<QString> kIfd0Kept = {"IFD0:Make",      "IFD0:Model",     "IFD0:Artist",
                                                "IFD0:Copyright", "IFD0:ModifyDate", "IFD0:ImageDescription",
                                                "IFD0:Software"};
    if (key.startsWith(QLatin1String("IFD0:")))
        return kIfd0Kept.count(key) == 0;
    return key.startsWith(QLatin1String("IFD1:")) || key.endsWith(QLatin1String(":Orientation"))
        || key.endsWith(QLatin1String("ImageWidth")) || key.endsWith(QLatin1String("ImageHeight"));
}

bool IsPhotographTag(const QString& key)
{
    for (const char* group : {"IFD0:", "ExifIFD:", "GPS:", "XMP-", "IPTC:"}) {
        if (key.startsWith(QLatin1String(group)))
            return !ChangedOrPixelOnly(key);
    }
    return false;
}

class CarriedMetadata : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir_.filePath(name); }

    // Captions `image` alone, with `output` options, and gives the run's outcome.
    RunOutcome Caption(const QString& image, const OutputOptions& output = {})
    {
        const std::string list = Path(image).toStdString() + " " + kCaption.toStdString() + "\n";
        EXPECT_TRUE(WriteList(Path("list.txt"), list));
        RecordingReporter reporter;
        return RunOverlay(Path("list.txt"), {"2", "2", "8", 0xFFFFFF}, reporter, {}, nullptr, output);
    }

    QString Output(const QString& image) const { return Path(image + "_txt.png"); }

    // The warnings but those of the caption, which pictures this small cut.
    static std::vector<WarnedPair> MetadataWarnings(const RunOutcome& outcome)
    {
        std::vector<WarnedPair> warnings;
        for (const WarnedPair& warned : outcome.warnedPairs) {
            if (CaptionWarningText(warned.warning).isEmpty())
                warnings.push_back(warned);
        }
        return warnings;
    }

    QTemporaryDir dir_;
};

// One row per source format and the blocks it carries. Each records the size the
// camera gave (640 × 480), as a photograph made smaller by an editor may: the
// output's own (64 × 48) must replace it.
struct SourceCase {
    const char* name;
    const char* file;
    std::function<bool(const QString& path)> make;
    bool iptc;
    // A comment of the source's own, kept beside the caption.
    const char* comment;
};

void PrintTo(const SourceCase& source, std::ostream* out) { *out << source.name; }

bool TaggedImage(const QString& path, const char* format, const PhotoTags& tags)
{
    return WriteImage(MakePicture(64, 48, 96), path, format) && AddPhotoTags(path, tags);
}

const SourceCase kSources[] = {
    {"JpegFromACamera", "camera.jpg",
     [](const QString& path) {
         return TaggedImage(path, "jpg", {1, {640, 480}, true, true, "Prise au coucher du soleil"});
     },
     true, "Prise au coucher du soleil"},
    // exiv2 writes EXIF and IPTC into a PNG as ImageMagick does, in « Raw profile »
    // text chunks, and XMP as « XML:com.adobe.xmp ».
    {"PngWithRawProfiles", "dessin.png",
     [](const QString& path) { return TaggedImage(path, "png", {1, {640, 480}, false, true, ""}); }, true, nullptr},
    {"Tiff", "scan.tif",
     [](const QString& path) { return TaggedImage(path, "tif", {1, {640, 480}, false, true, ""}); }, true, nullptr},
    {"WebP", "partage.webp",
     [](const QString& path) { return TaggedImage(path, "webp", {1, {640, 480}, false, false, ""}); }, false,
     nullptr},
    // The XMP chunk follows a padding byte.
    {"WebPWithAnOddSizedExif", "partage.webp",
     [](const QString& path) {
         return TaggedImage(path, "webp", {1, {640, 480}, false, false, ""}) && MakeWebpChunkOdd(path, "EXIF");
     },
     false, nullptr},
    // Big-endian ("MM"), as some scanners and cameras write it.
    {"TiffBigEndian", "scan.tif",
     [](const QString& path) {
         TiffSamples samples{.width = 64, .height = 48, .photometric = 2, .bigEndian = true};
         samples.samples.assign(64 * 48 * 3, 90);
         return WriteTiffSamples(samples, path) && AddPhotoTags(path, {1, {640, 480}, false, true, ""});
     },
     true, nullptr},
};

class EachSource : public CarriedMetadata, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(EachSource, OutputCarriesWhatTheSourceCarries)
{
    const QString image = QString::fromLatin1(GetParam().file);
    ASSERT_TRUE(GetParam().make(Path(image)));
    const RunOutcome outcome = Caption(image);
    ASSERT_TRUE(outcome.AllWritten());
    EXPECT_TRUE(MetadataWarnings(outcome).empty());

    const QJsonObject source = ExifTool(Path(image));
    const QJsonObject output = ExifTool(Output(image));
    ASSERT_EQ(source.value("IFD0:Make").toString(), QStringLiteral("Canon"));
    int compared = 0;
    for (auto tag = source.begin(); tag != source.end(); ++tag) {
        if (!IsPhotographTag(tag.key()))
            continue;
        EXPECT_EQ(output.value(tag.key()), tag.value()) << tag.key().toStdString();
        ++compared;
    }
    // Camera, dates, place and author in EXIF; author and place in XMP; IPTC's.
    EXPECT_GE(compared, GetParam().iptc ? 16 : 13);
    EXPECT_EQ(output.value("ExifIFD:ExifImageWidth").toInt(), 64);
    EXPECT_EQ(output.value("ExifIFD:ExifImageHeight").toInt(), 48);
    EXPECT_EQ(output.value("XMP-exif:ExifImageWidth").toInt(), 64);
    EXPECT_EQ(output.value("XMP-exif:ExifImageHeight").toInt(), 48);
    if (GetParam().iptc) {
        EXPECT_EQ(output.value("IPTC:Keywords").toString(), QStringLiteral("plage"));
    }

    // Each block once, where readers look for it: EXIF in eXIf, not in a text chunk.
    const std::vector<PngChunk> chunks = ReadPngChunks(Output(image));
    EXPECT_TRUE(HasChunk(chunks, "eXIf"));
    for (const PngChunk& chunk : chunks)
        EXPECT_NE(chunk.data.rfind("Raw profile type exif", 0), 0u) << chunk.type;
    std::vector<std::string> comments = {kCaption.toStdString()};
    if (GetParam().comment != nullptr)
        comments.insert(comments.begin(), GetParam().comment);
    EXPECT_EQ(PngTexts(chunks, "Comment"), comments);
}

INSTANTIATE_TEST_SUITE_P(Formats, EachSource, ::testing::ValuesIn(kSources),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CarriedMetadata, PngTextAndExifChunksAreKeptAsTheyWere)
{
    QImage picture = MakePicture(40, 30, 96);
    picture.setText(QStringLiteral("Author"), QStringLiteral("Anne Martin"));
    picture.setText(QStringLiteral("Description"), QStringLiteral("Été — la plage au matin"));
    ASSERT_TRUE(WriteImage(picture, Path("a.png"), "png"));
    const std::vector<std::uint8_t> exif = ExifBlock({1, {40, 30}, false, false, ""});
    ASSERT_TRUE(InsertPngChunk(Path("a.png"), "eXIf", std::string(exif.begin(), exif.end())));

    ASSERT_TRUE(Caption(QStringLiteral("a.png")).AllWritten());

    const std::vector<PngChunk> source = ReadPngChunks(Path("a.png"));
    const std::vector<PngChunk> output = ReadPngChunks(Output(QStringLiteral("a.png")));
    for (const PngChunk& chunk : source) {
        if (chunk.type != "tEXt" && chunk.type != "iTXt" && chunk.type != "zTXt" && chunk.type != "eXIf")
            continue;
        EXPECT_TRUE(std::any_of(output.begin(), output.end(),
                                [&](const PngChunk& kept) { return kept.type == chunk.type && kept.data == chunk.data; }))
            << chunk.type << " " << chunk.data.substr(0, 20);
    }
    // The source's description is its own; the caption is a comment beside it.
    EXPECT_EQ(PngTexts(output, "Description"), PngTexts(source, "Description"));
    EXPECT_EQ(PngTexts(output, "Comment"), std::vector<std::string>{kCaption.toStdString()});
    // eXIf stands before the image data, where PNG readers look for it.
    const auto exifAt = std::find_if(output.begin(), output.end(), [](const PngChunk& c) { return c.type == "eXIf"; });
    const auto dataAt = std::find_if(output.begin(), output.end(), [](const PngChunk& c) { return c.type == "IDAT"; });
    EXPECT_LT(exifAt - output.begin(), dataAt - output.begin());
}

// Photoshop's resources, in ImageMagick's IPTC profile, may hold no IPTC: there is
// nothing to keep, and nothing damaged.
TEST_F(CarriedMetadata, PhotoshopResourcesWithoutIptcAreNoDamage)
{
    ASSERT_TRUE(WriteImage(MakePicture(20, 10, 96), Path("a.png"), "png"));
    // "8BIM", resource 0x03ED, an empty name padded to two bytes, two bytes of data.
    const std::string profile = "\niptc\n      14\n3842494d03ed0000000000020000\n";
    ASSERT_TRUE(InsertPngChunk(Path("a.png"), "tEXt", "Raw profile type iptc" + std::string(1, '\0') + profile));
    const RunOutcome outcome = Caption(QStringLiteral("a.png"));
    EXPECT_TRUE(outcome.AllWritten());
    EXPECT_TRUE(MetadataWarnings(outcome).empty());
}

// A GIF's comments, one in UTF-8 and one in Latin-1 as writers of old wrote them,
// become UTF-8 comments; its XMP is carried.
TEST_F(CarriedMetadata, GifCommentsAndXmpAreCarried)
{
    ASSERT_TRUE(WriteGif(MakePicture(20, 10, 96), Path("a.gif")));
    const std::string packet =
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
        "<rdf:Description rdf:about='' xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/'>"
        "<photoshop:City>Le Grau-du-Roi</photoshop:City></rdf:Description></rdf:RDF></x:xmpmeta>";
    ASSERT_TRUE(InsertGifXmp(Path("a.gif"), packet));
    ASSERT_TRUE(InsertGifComment(Path("a.gif"), "\xC9t\xE9 \xE0 la plage"));
    ASSERT_TRUE(InsertGifComment(Path("a.gif"), "Ete a la plage"));
    ASSERT_EQ(ExifTool(Path("a.gif")).value("XMP-photoshop:City").toString(), QStringLiteral("Le Grau-du-Roi"));
    ASSERT_TRUE(Caption(QStringLiteral("a.gif")).AllWritten());
    EXPECT_EQ(PngTexts(ReadPngChunks(Output(QStringLiteral("a.gif"))), "Comment"),
              (std::vector<std::string>{"Ete a la plage", "Été à la plage", kCaption.toStdString()}));
    EXPECT_EQ(ExifTool(Output(QStringLiteral("a.gif"))).value("XMP-photoshop:City").toString(),
              QStringLiteral("Le Grau-du-Roi"));
}

// A PNG's EXIF in a text chunk, as ImageMagick writes it under either name; where
// an eXIf chunk holds EXIF too, that one is PNG's own and wins, whatever the order.
struct PngExifCase {
    const char* name;
    const char* profile;  // the « Raw profile type » text chunk's name
    bool exifChunk;       // an eXIf chunk before the text, of another camera
    const char* make;     // what the output's EXIF says
};

void PrintTo(const PngExifCase& row, std::ostream* out) { *out << row.name; }

class PngExifInText : public CarriedMetadata, public ::testing::WithParamInterface<PngExifCase> {};

TEST_P(PngExifInText, IsCarriedUnlessAnExifChunkHoldsIt)
{
    const PngExifCase& row = GetParam();
    ASSERT_TRUE(WriteImage(MakePicture(40, 30, 96), Path("a.png"), "png"));
    const std::vector<std::uint8_t> exif = ExifBlock({1, {40, 30}, false, false, ""});
    // JPEG's APP1 header, then the EXIF structure.
    std::vector<std::uint8_t> app1(6 + exif.size(), 0);
    std::copy_n("Exif", 4, app1.begin());
    std::copy(exif.begin(), exif.end(), app1.begin() + 6);
    const std::string keyword = std::string("Raw profile type ") + row.profile;
    ASSERT_TRUE(InsertPngChunk(Path("a.png"), "tEXt", keyword + '\0' + RawProfileText(row.profile, app1)));
    if (row.exifChunk) {
        std::string other(exif.begin(), exif.end());
        other.replace(other.find(std::string("Canon", 6)), 6, std::string("Nikon", 6));
        ASSERT_TRUE(InsertPngChunk(Path("a.png"), "eXIf", other));
    }
    const RunOutcome outcome = Caption(QStringLiteral("a.png"));
    ASSERT_TRUE(outcome.AllWritten());
    EXPECT_TRUE(MetadataWarnings(outcome).empty());
    // Once, where readers look for it: in eXIf, not in a text chunk.
    const std::vector<PngChunk> chunks = ReadPngChunks(Output(QStringLiteral("a.png")));
    EXPECT_TRUE(HasChunk(chunks, "eXIf"));
    for (const PngChunk& chunk : chunks)
        EXPECT_NE(chunk.data.rfind("Raw profile type", 0), 0u) << chunk.type;
    const QJsonObject output = ExifTool(Output(QStringLiteral("a.png")));
    EXPECT_EQ(output.value("IFD0:Make").toString(), QString::fromLatin1(row.make));
    EXPECT_EQ(output.value("ExifIFD:DateTimeOriginal").toString(), QStringLiteral("2026:08:14 18:30:00"));
}

INSTANTIATE_TEST_SUITE_P(Chunks, PngExifInText,
                         ::testing::Values(PngExifCase{"Exif", "exif", false, "Canon"},
                                           PngExifCase{"App1", "APP1", false, "Canon"},
                                           PngExifCase{"ExifChunkFirst", "exif", true, "Nikon"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A photograph stored 64 × 48 and turned by its orientation tag: the readers turn
// its pixels upright, so the output's tags say it is upright and give its own size.
struct TurnedCase {
    const char* name;
    const char* file;
    const char* format;
    int orientation;
    QSize upright;  // the output's size
    // A camera's EXIF, in a JPEG: a thumbnail, and the size in its first directory
    // (a TIFF's second directory would be a page of its own, its first its pixels').
    bool camera;
};

void PrintTo(const TurnedCase& turned, std::ostream* out) { *out << turned.name; }

const TurnedCase kTurned[] = {
    {"JpegAQuarterClockwise", "turned.jpg", "jpg", 6, {48, 64}, true},
    {"JpegUpsideDown", "turned.jpg", "jpg", 3, {64, 48}, true},
    {"TiffAQuarterClockwise", "turned.tif", "tif", 6, {48, 64}, false},
    {"TiffAQuarterAnticlockwise", "turned.tif", "tif", 8, {48, 64}, false},
    {"TiffUpsideDown", "turned.tif", "tif", 3, {64, 48}, false},
    {"TiffMirrored", "turned.tif", "tif", 2, {64, 48}, false},
    {"TiffTransposed", "turned.tif", "tif", 5, {48, 64}, false},
};

class TurnedPhotograph : public CarriedMetadata, public ::testing::WithParamInterface<TurnedCase> {};

TEST_P(TurnedPhotograph, IsUprightAndSaysSo)
{
    const TurnedCase& turned = GetParam();
    const QString image = QString::fromLatin1(turned.file);
    ASSERT_TRUE(TaggedImage(Path(image), turned.format,
                            {.orientation = turned.orientation,
                             .recordedSize = {64, 48},
                             .thumbnail = turned.camera,
                             .sizeInFirstDirectory = turned.camera}));
    ASSERT_TRUE(Caption(image).AllWritten());

    const QJsonObject source = ExifTool(Path(image));
    const QJsonObject output = ExifTool(Output(image));
    ASSERT_EQ(source.value("IFD0:Orientation").toInt(), turned.orientation);
    ASSERT_EQ(source.value("XMP-tiff:Orientation").toInt(), turned.orientation);
    EXPECT_EQ(output.value("PNG:ImageWidth").toInt(), turned.upright.width());
    EXPECT_EQ(output.value("PNG:ImageHeight").toInt(), turned.upright.height());
    // A TIFF's own orientation tag describes its pixels and stays behind with them;
    // where EXIF gives one at all, it is 1.
    EXPECT_EQ(output.value("IFD0:Orientation").toInt(1), 1);
    EXPECT_EQ(output.value("XMP-tiff:Orientation").toInt(), 1);
    EXPECT_EQ(output.value("ExifIFD:ExifImageWidth").toInt(), turned.upright.width());
    EXPECT_EQ(output.value("ExifIFD:ExifImageHeight").toInt(), turned.upright.height());
    EXPECT_EQ(output.value("XMP-exif:ExifImageWidth").toInt(), turned.upright.width());
    EXPECT_EQ(output.value("XMP-exif:ExifImageHeight").toInt(), turned.upright.height());
    if (turned.camera) {
        EXPECT_EQ(output.value("IFD0:ImageWidth").toInt(), turned.upright.width());
        EXPECT_EQ(output.value("IFD0:ImageHeight").toInt(), turned.upright.height());
        // The thumbnail shows the photograph still turned: it is left out.
        ASSERT_TRUE(source.contains("IFD1:ThumbnailLength"));
        EXPECT_FALSE(output.contains("IFD1:ThumbnailLength"));
    }
    EXPECT_EQ(output.value("ExifIFD:DateTimeOriginal"), source.value("ExifIFD:DateTimeOriginal"));
    EXPECT_EQ(output.value("GPS:GPSLatitude"), source.value("GPS:GPSLatitude"));
    EXPECT_EQ(output.value("IFD0:Make"), source.value("IFD0:Make"));

    // A viewer that honours the EXIF orientation shows it as it is stored.
    QImageReader viewer(Output(image));
    viewer.setAutoTransform(true);
    EXPECT_EQ(viewer.read().size(), turned.upright);
}

INSTANTIATE_TEST_SUITE_P(Orientations, TurnedPhotograph, ::testing::ValuesIn(kTurned),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CarriedMetadata, UprightPhotographKeepsItsExifByteForByte)
{
    ASSERT_TRUE(TaggedImage(Path("a.jpg"), "jpg", {1, {64, 48}, true, false, ""}));
    ASSERT_TRUE(Caption(QStringLiteral("a.jpg")).AllWritten());
    const std::vector<PngChunk> output = ReadPngChunks(Output(QStringLiteral("a.jpg")));
    const auto exif = std::find_if(output.begin(), output.end(), [](const PngChunk& c) { return c.type == "eXIf"; });
    ASSERT_NE(exif, output.end());
    QFile source(Path("a.jpg"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    EXPECT_TRUE(source.readAll().contains(QByteArray::fromStdString("Exif" + std::string(2, '\0') + exif->data)));
}

// A JPEG's XMP too large for one segment goes on in extended XMP segments; the main
// packet names them in xmpNote:HasExtendedXMP, an attribute or an element.
struct ExtendedNoteCase {
    const char* name;
    bool asElement;
};

void PrintTo(const ExtendedNoteCase& note, std::ostream* out) { *out << note.name; }

class ExtendedXmp : public CarriedMetadata, public ::testing::WithParamInterface<ExtendedNoteCase> {};

TEST_P(ExtendedXmp, IsJoinedToTheMainPacket)
{
    ASSERT_TRUE(WriteImage(MakePicture(32, 24, 96), Path("a.jpg"), "jpg"));
    const std::string extended =
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
        "<rdf:Description rdf:about='' xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/'>"
        "<photoshop:Instructions>" + std::string(3000, 'x') + "</photoshop:Instructions>"
        "</rdf:Description></rdf:RDF></x:xmpmeta>";
    const QByteArray guid = QCryptographicHash::hash(QByteArray::fromStdString(extended), QCryptographicHash::Md5)
                                .toHex()
                                .toUpper();
    const std::string main =
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
        "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
        "xmlns:xmpNote='http://ns.adobe.com/xmp/note/'"
        + (GetParam().asElement ? ">" : " xmpNote:HasExtendedXMP='" + guid.toStdString() + "'>")
        + "<dc:format>image/jpeg</dc:format>"
        + (GetParam().asElement ? "<xmpNote:HasExtendedXMP>" + guid.toStdString() + "</xmpNote:HasExtendedXMP>" : "")
        + "</rdf:Description></rdf:RDF></x:xmpmeta>";
    // Two pieces, the second first, as a writer may order them.
    const auto piece = [&](std::size_t offset, std::size_t size) {
        std::string head = "http://ns.adobe.com/xmp/extension/" + std::string(1, '\0') + guid.toStdString();
        std::string numbers(8, '\0');
        qToBigEndian(static_cast<std::uint32_t>(extended.size()), numbers.data());
        qToBigEndian(static_cast<std::uint32_t>(offset), numbers.data() + 4);
        return head + numbers + extended.substr(offset, size);
    };
    ASSERT_TRUE(InsertJpegSegment(Path("a.jpg"), 0xE1, piece(1000, std::string::npos)));
    ASSERT_TRUE(InsertJpegSegment(Path("a.jpg"), 0xE1, piece(0, 1000)));
    ASSERT_TRUE(InsertJpegSegment(Path("a.jpg"), 0xE1, "http://ns.adobe.com/xap/1.0/" + std::string(1, '\0') + main));

    ASSERT_TRUE(Caption(QStringLiteral("a.jpg")).AllWritten());
    const QJsonObject source = ExifTool(Path("a.jpg"));
    const QJsonObject output = ExifTool(Output(QStringLiteral("a.jpg")));
    ASSERT_EQ(source.value("XMP-photoshop:Instructions").toString().size(), 3000);
    EXPECT_EQ(output.value("XMP-photoshop:Instructions"), source.value("XMP-photoshop:Instructions"));
    EXPECT_EQ(output.value("XMP-dc:Format"), source.value("XMP-dc:Format"));
    EXPECT_FALSE(output.contains("XMP-xmpNote:HasExtendedXMP"));
}

INSTANTIATE_TEST_SUITE_P(Notes, ExtendedXmp,
                         ::testing::Values(ExtendedNoteCase{"NotedInAnAttribute", false},
                                           ExtendedNoteCase{"NotedInAnElement", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Capture One writes a property twice, which the XMP toolkit refuses and exiftool
// reads: such a packet is kept as it is where nothing in it changes, and with the
// output's size where it records one.
struct RepeatedPropertyCase {
    const char* name;
    const char* property;  // beside the repeated one
    bool bytesKept;
};

void PrintTo(const RepeatedPropertyCase& repeated, std::ostream* out) { *out << repeated.name; }

class RepeatedXmpProperty : public CarriedMetadata, public ::testing::WithParamInterface<RepeatedPropertyCase> {};

TEST_P(RepeatedXmpProperty, PacketIsKeptWithWhatTheOutputChanges)
{
    ASSERT_TRUE(WriteImage(MakePicture(32, 24, 96), Path("a.jpg"), "jpg"));
    const std::string packet =
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
        "<rdf:Description xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/' "
        "xmlns:exif='http://ns.adobe.com/exif/1.0/'>"
        "<photoshop:DateCreated>2015-07-21T16:17:44</photoshop:DateCreated>"
        "<photoshop:LegacyIPTCDigest>2C16</photoshop:LegacyIPTCDigest>"
        "<photoshop:LegacyIPTCDigest>2C16</photoshop:LegacyIPTCDigest>"
        + std::string(GetParam().property) + "</rdf:Description></rdf:RDF></x:xmpmeta>";
    ASSERT_TRUE(InsertJpegSegment(Path("a.jpg"), 0xE1, "http://ns.adobe.com/xap/1.0/" + std::string(1, '\0') + packet));

    const RunOutcome outcome = Caption(QStringLiteral("a.jpg"));
    ASSERT_TRUE(outcome.AllWritten());
    EXPECT_TRUE(MetadataWarnings(outcome).empty());
    const std::vector<std::string> written = PngTexts(ReadPngChunks(Output(QStringLiteral("a.jpg"))), "XML:com.adobe.xmp");
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written.front() == packet, GetParam().bytesKept);
    const QJsonObject output = ExifTool(Output(QStringLiteral("a.jpg")));
    EXPECT_EQ(output.value("XMP-photoshop:DateCreated").toString(), QStringLiteral("2015:07:21 16:17:44"));
    EXPECT_EQ(output.contains("XMP-exif:ExifImageWidth"), !GetParam().bytesKept);
    if (!GetParam().bytesKept)
        EXPECT_EQ(output.value("XMP-exif:ExifImageWidth").toInt(), 32);
}

INSTANTIATE_TEST_SUITE_P(
    Packets, RepeatedXmpProperty,
    ::testing::Values(RepeatedPropertyCase{"NothingToChange", "<exif:ExposureTime>1/160</exif:ExposureTime>", true},
                      RepeatedPropertyCase{"SizeToChange", "<exif:PixelXDimension>4608</exif:PixelXDimension>", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CarriedMetadata, NothingIsInventedForASourceWithout)
{
    // libpng writes no resolution unless asked; Qt's writer always writes one.
    const PngSamples plain{4, 3, 2, 8, std::vector<std::uint8_t>(4 * 3 * 3, 0x40), std::nullopt};
    ASSERT_TRUE(WritePngSamples(plain, Path("plain.png")));
    ASSERT_FALSE(HasChunk(ReadPngChunks(Path("plain.png")), "pHYs"));
    ASSERT_TRUE(WriteList(Path("l.txt"), Path("plain.png").toStdString() + "\n"));
    RecordingReporter reporter;
    ASSERT_TRUE(RunOverlay(Path("l.txt"), {"2", "2", "8", 0}, reporter).AllWritten());
    std::vector<std::string> types;
    for (const PngChunk& chunk : ReadPngChunks(Output(QStringLiteral("plain.png"))))
        types.push_back(chunk.type);
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
}

// A block whose bytes cannot be trusted whole, beside a sound one of another kind.
struct DamagedCase {
    const char* name;
    std::uint8_t marker;
    std::string payload;
    const char* lostTag;  // what exiftool would read of the block, were it whole
    const char* keptTag;  // the sound block's, still there
    const char* leftOut;  // as the warning names it
};

void PrintTo(const DamagedCase& damaged, std::ostream* out) { *out << damaged.name; }

std::string Bytes(std::initializer_list<int> bytes)
{
    std::string text;
    for (const int byte : bytes)
        text += static_cast<char>(byte);
    return text;
}

const std::string kExifHeader = Bytes({'E', 'x', 'i', 'f', 0, 0});
// Little-endian TIFF header, the first directory at 8, one entry.
const std::string kTiffStart = Bytes({'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0});

const DamagedCase kDamaged[] = {
    // Make, 64 ASCII bytes at offset 4096 of a 26-byte block.
    {"ExifValuePastItsSegment", 0xE1,
     kExifHeader + kTiffStart + Bytes({0x0F, 0x01, 2, 0, 64, 0, 0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0}), "IFD0:Make",
     "XMP-dc:Creator", "EXIF"},
    // The EXIF directory's pointer leads back to the first directory.
    {"ExifDirectoryLoop", 0xE1,
     kExifHeader + kTiffStart + Bytes({0x69, 0x87, 4, 0, 1, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0}), "ExifIFD:ExifVersion",
     "XMP-dc:Creator", "EXIF"},
    {"XmpNotWellFormed", 0xE1,
     "http://ns.adobe.com/xap/1.0/" + std::string(1, '\0')
         + "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
           "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:format>image/png",
     "XMP-dc:Format", "IFD0:Make", "XMP"},
    // Well-formed, but nested a thousand elements deep: no writer nests so, and each
    // level open costs the XML reader memory however few bytes it takes.
    {"XmpNestedTooDeep", 0xE1,
     "http://ns.adobe.com/xap/1.0/" + std::string(1, '\0')
         + "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
           "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:format>image/png</dc:format>"
           "<dc:source>"
         + [] {
               std::string nested;
               for (int level = 0; level < 1000; ++level)
                   nested = "<rdf:li>" + nested + "</rdf:li>";
               return nested;
           }()
         + "</dc:source></rdf:Description></rdf:RDF></x:xmpmeta>",
     "XMP-dc:Format", "IFD0:Make", "XMP"},
};

class DamagedBlock : public CarriedMetadata, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedBlock, IsLeftOutWithAWarningAndTheImageIsCaptioned)
{
    // exiv2 writes the sound blocks; the damaged one goes first, so that it is the
    // one a reader takes.
    const bool exifDamaged = std::string(GetParam().lostTag).find("XMP") == std::string::npos;
    ASSERT_TRUE(WriteImage(MakePicture(32, 24, 96), Path("a.jpg"), "jpg"));
    PhotoTags sound{1, {}, false, false, ""};
    ASSERT_TRUE(AddPhotoTags(Path("a.jpg"), sound));
    ASSERT_TRUE(InsertJpegSegment(Path("a.jpg"), GetParam().marker, GetParam().payload));

    const RunOutcome outcome = Caption(QStringLiteral("a.jpg"));
    ASSERT_TRUE(outcome.AllWritten());
    const std::vector<WarnedPair> warnings = MetadataWarnings(outcome);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(DescribeWarning(warnings.front()),
              QStringLiteral("métadonnées illisibles ignorées : « %1 », %2 laissé de côté")
                  .arg(Path("a.jpg"), QLatin1String(GetParam().leftOut)));
    EXPECT_EQ(warnings.front().pairNumber, 1u);
    EXPECT_EQ(ReadBack(Output(QStringLiteral("a.jpg"))).size(), QSize(32, 24));
    const std::vector<PngChunk> chunks = ReadPngChunks(Output(QStringLiteral("a.jpg")));
    EXPECT_EQ(HasChunk(chunks, "eXIf"), !exifDamaged);
    const QJsonObject output = ExifTool(Output(QStringLiteral("a.jpg")));
    EXPECT_FALSE(output.contains(QLatin1String(GetParam().lostTag)));
    EXPECT_TRUE(output.contains(QLatin1String(GetParam().keptTag)));
}

INSTANTIATE_TEST_SUITE_P(Blocks, DamagedBlock, ::testing::ValuesIn(kDamaged),
                         [](const auto& info) { return std::string(info.param.name); });

// The warning names each block that went, in the order EXIF, XMP, IPTC, text.
TEST(MetadataWarning, NamesTheBlocksLeftOut)
{
    const struct {
        MetadataBlocks blocks;
        const char* said;
    } kRows[] = {
        {kIptcBlock, ", IPTC laissé de côté"},
        {kXmpBlock | kExifBlock, ", EXIF et XMP laissés de côté"},
        {kTextChunkBlock | kIptcBlock | kExifBlock, ", EXIF, IPTC et texte PNG laissés de côté"},
    };
    for (const auto& row : kRows) {
        const WarnedPair warned{3, {"/photos/a.jpg", "Texte\n"}, PairWarning::kMetadataLeftOut, row.blocks};
        EXPECT_EQ(DescribeWarning(warned),
                  QStringLiteral("métadonnées illisibles ignorées : « /photos/a.jpg »") + QString::fromUtf8(row.said));
    }
}

// Orientation: 49 values from offset 6, over the directory that holds it. Made 1,
// it is one value held in its entry: nothing is written where its old values
// were, so the directory stays whole.
TEST_F(CarriedMetadata, OrientationOverItsOwnDirectoryIsEditedInItsEntry)
{
    ASSERT_TRUE(WriteImage(MakePicture(32, 24, 96), Path("a.jpg"), "jpg"));
    ASSERT_TRUE(InsertJpegSegment(Path("a.jpg"), 0xE1,
                                  kExifHeader + kTiffStart + Bytes({0x12, 0x01, 3, 0, 49, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0})
                                      + std::string(94, '\0')));
    const RunOutcome outcome = Caption(QStringLiteral("a.jpg"));
    ASSERT_TRUE(outcome.AllWritten());
    EXPECT_TRUE(MetadataWarnings(outcome).empty());
    const std::vector<PngChunk> chunks = ReadPngChunks(Output(QStringLiteral("a.jpg")));
    EXPECT_EQ(PngcheckComplaints(Output(QStringLiteral("a.jpg"))), "");
    const auto exif = std::find_if(chunks.begin(), chunks.end(), [](const PngChunk& c) { return c.type == "eXIf"; });
    ASSERT_NE(exif, chunks.end());
    const std::vector<std::uint8_t> block(exif->data.begin(), exif->data.end());
    const std::optional<TiffEntry> orientation = FindTiffEntry(block, 0, 0x0112);
    ASSERT_TRUE(orientation);
    EXPECT_EQ(orientation->type, 3);
    EXPECT_EQ(orientation->count, 1u);
    EXPECT_EQ(orientation->value, 1u);
    EXPECT_EQ(ExifTool(Output(QStringLiteral("a.jpg"))).value("IFD0:Orientation").toInt(), 1);
}

// A source's text chunk as PNG does not allow it, which copied would make the
// output malformed too.
struct TextChunkCase {
    const char* name;
    const char* type;
    std::string data;
    bool wellFormed;
};

void PrintTo(const TextChunkCase& row, std::ostream* out) { *out << row.name; }

const std::string kZero(1, '\0');

const TextChunkCase kTextChunks[] = {
    {"EmptyKeyword", "tEXt", kZero + "sans nom", false},
    {"NoSeparator", "tEXt", "Commentaire sans fin", false},
    {"KeywordOf200Bytes", "tEXt", std::string(200, 'K') + kZero + "texte", false},
    {"KeywordOf79Bytes", "tEXt", std::string(79, 'K') + kZero + "texte", true},
    {"KeywordWithALeadingSpace", "tEXt", " Author" + kZero + "Anne Martin", false},
    {"KeywordWithAControlCharacter", "tEXt", "Auth\x01or" + kZero + "Anne Martin", false},
    {"LatinOneKeywordAndText", "tEXt", "Auteur d\xe9sign\xe9" + kZero + "Ren\xe9", true},
    {"ZeroInText", "tEXt", "Author" + kZero + "Anne" + kZero + "Martin", false},
    {"CompressionMethod7", "zTXt", "Author" + kZero + "\x07" + Zlib("Anne Martin"), false},
    {"BrokenZlib", "zTXt", "Author" + kZero + kZero + Zlib("Anne Martin").substr(0, 6) + "xxxx", false},
    {"Compressed", "zTXt", "Author" + kZero + kZero + Zlib("Anne Martin"), true},
    {"InternationalFlag5", "iTXt", "Author" + kZero + "\x05" + kZero + kZero + kZero + "Anne Martin", false},
    {"InternationalNotUtf8", "iTXt", "Author" + kZero + kZero + kZero + kZero + kZero + "Ren\xe9", false},
    {"InternationalCompressed", "iTXt",
     "Author" + kZero + "\x01" + kZero + "fr" + kZero + "Auteur" + kZero + Zlib("Ren\xc3\xa9"), true},
    {"InternationalCompressedBroken", "iTXt",
     "Author" + kZero + "\x01" + kZero + "fr" + kZero + "Auteur" + kZero + "pas du zlib", false},
};

class SourceTextChunk : public CarriedMetadata, public ::testing::WithParamInterface<TextChunkCase> {};

TEST_P(SourceTextChunk, IsCarriedOnlyWellFormed)
{
    const TextChunkCase& row = GetParam();
    ASSERT_TRUE(WriteImage(MakePicture(32, 24, 96), Path("a.png"), "png"));
    ASSERT_TRUE(InsertPngChunk(Path("a.png"), "tEXt", "Title" + kZero + "Plage"));
    ASSERT_TRUE(InsertPngChunk(Path("a.png"), row.type, row.data));

    const RunOutcome outcome = Caption(QStringLiteral("a.png"));
    ASSERT_TRUE(outcome.AllWritten());
    const QString output = Output(QStringLiteral("a.png"));
    EXPECT_EQ(PngcheckComplaints(output), "");
    EXPECT_EQ(LibpngComplaints(output), "");
    const std::vector<PngChunk> chunks = ReadPngChunks(output);
    EXPECT_EQ(std::any_of(chunks.begin(), chunks.end(),
                          [&](const PngChunk& chunk) { return chunk.type == row.type && chunk.data == row.data; }),
              row.wellFormed);
    EXPECT_EQ(PngTexts(chunks, "Title"), std::vector<std::string>{"Plage"});
    ASSERT_EQ(MetadataWarnings(outcome).size(), row.wellFormed ? 0u : 1u);
    if (!row.wellFormed) {
        EXPECT_EQ(DescribeWarning(MetadataWarnings(outcome).front()),
                  QStringLiteral("métadonnées illisibles ignorées : « %1 », texte PNG laissé de côté").arg(Path("a.png")));
    }
    const QJsonObject source = ExifTool(Path("a.png"));
    const QJsonObject tags = ExifTool(output);
    EXPECT_EQ(tags.value("PNG:Title"), source.value("PNG:Title"));
    if (row.wellFormed) {
        for (auto tag = source.begin(); tag != source.end(); ++tag) {
            if (tag.key().startsWith(QLatin1String("PNG:")) && !tag.key().startsWith(QLatin1String("PNG:Image"))
                && tag.key() != "PNG:Comment") {
                EXPECT_EQ(tags.value(tag.key()), tag.value()) << tag.key().toStdString();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Chunks, SourceTextChunk, ::testing::ValuesIn(kTextChunks),
                         [](const auto& info) { return std::string(info.param.name); });

// exiv2 reads no BigTIFF: its XMP, IPTC and profile are read all the same, and
// where it records EXIF, the warning says that went.
struct BigTiffCase {
    const char* name;
    bool exif;
};

void PrintTo(const BigTiffCase& row, std::ostream* out) { *out << row.name; }

class BigTiffSource : public CarriedMetadata, public ::testing::WithParamInterface<BigTiffCase> {};

TEST_P(BigTiffSource, KeepsWhatItCanAndSaysWhatItCannot)
{
    const std::string profile = IccProfile({});
    ASSERT_TRUE(WriteBigTiff(Path("a.tif"), profile, GetParam().exif));
    const RunOutcome outcome = Caption(QStringLiteral("a.tif"));
    ASSERT_TRUE(outcome.AllWritten());
    const QString output = Output(QStringLiteral("a.tif"));
    EXPECT_EQ(PngcheckComplaints(output), "");
    EXPECT_EQ(PngProfile(output), profile);
    const QJsonObject source = ExifTool(Path("a.tif"));
    const QJsonObject tags = ExifTool(output);
    ASSERT_EQ(source.value("XMP-dc:Creator").toString(), QStringLiteral("Anne Martin"));
    int compared = 0;
    for (auto tag = source.begin(); tag != source.end(); ++tag) {
        if (tag.key().startsWith(QLatin1String("XMP-")) || tag.key().startsWith(QLatin1String("IPTC:"))
            || tag.key().startsWith(QLatin1String("ICC_Profile:"))) {
            EXPECT_EQ(tags.value(tag.key()), tag.value()) << tag.key().toStdString();
            ++compared;
        }
    }
    EXPECT_GE(compared, 8);
    if (GetParam().exif) {
        ASSERT_EQ(MetadataWarnings(outcome).size(), 1u);
        EXPECT_EQ(DescribeWarning(MetadataWarnings(outcome).front()),
                  QStringLiteral("métadonnées illisibles ignorées : « %1 », EXIF laissé de côté").arg(Path("a.tif")));
    } else {
        EXPECT_TRUE(MetadataWarnings(outcome).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Files, BigTiffSource,
                         ::testing::Values(BigTiffCase{"WithExif", true}, BigTiffCase{"WithoutExif", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Blocks PNG has a place for besides EXIF, XMP and IPTC, each read by exiftool in
// its group.
struct OtherBlockCase {
    const char* name;
    const char* file;
    std::function<bool(const QString& path)> make;
    const char* group;   // exiftool's
    int tags;            // at least, read the same in the output
};

void PrintTo(const OtherBlockCase& row, std::ostream* out) { *out << row.name; }

const OtherBlockCase kOtherBlocks[] = {
    {"PhotoshopResourcesOfAJpeg", "a.jpg",
     [](const QString& path) {
         return WriteImage(MakePicture(32, 24, 96), path, "jpg")
             && ExifToolWrites(path, {"-Photoshop:CopyrightFlag=True", "-Photoshop:URL=https://example.org/plage",
                                      "-IPTC:Keywords=plage"});
     },
     "Photoshop:", 2},
    {"TimeOfAPng", "a.png",
     [](const QString& path) {
         return WriteImage(MakePicture(32, 24, 96), path, "png")
             && InsertPngChunk(path, "tIME", Bytes({0x07, 0xEA, 8, 15, 9, 0, 0}));
     },
     "PNG:ModifyDate", 1},
};

// A tIME PNG does not allow (pngcheck refuses a year before PNG's own, 1995) is
// left out, the warning naming it.
TEST_F(CarriedMetadata, TimeBeforePngIsLeftOut)
{
    ASSERT_TRUE(WriteImage(MakePicture(32, 24, 96), Path("a.png"), "png"));
    ASSERT_TRUE(InsertPngChunk(Path("a.png"), "tIME", Bytes({0x07, 0xB2, 1, 1, 0, 0, 0})));
    const RunOutcome outcome = Caption(QStringLiteral("a.png"));
    ASSERT_TRUE(outcome.AllWritten());
    EXPECT_EQ(PngcheckComplaints(Output(QStringLiteral("a.png"))), "");
    EXPECT_FALSE(HasChunk(ReadPngChunks(Output(QStringLiteral("a.png"))), "tIME"));
    ASSERT_EQ(MetadataWarnings(outcome).size(), 1u);
    EXPECT_TRUE(DescribeWarning(MetadataWarnings(outcome).front()).endsWith(QStringLiteral(", tIME laissé de côté")));
}

class OtherBlock : public CarriedMetadata, public ::testing::WithParamInterface<OtherBlockCase> {};

TEST_P(OtherBlock, ReadsTheSameInTheOutput)
{
    const OtherBlockCase& row = GetParam();
    ASSERT_TRUE(row.make(Path(QLatin1String(row.file))));
    const RunOutcome outcome = Caption(QLatin1String(row.file));
    ASSERT_TRUE(outcome.AllWritten());
    EXPECT_TRUE(MetadataWarnings(outcome).empty());
    const QString output = Output(QLatin1String(row.file));
    EXPECT_EQ(PngcheckComplaints(output), "");
    const QJsonObject source = ExifTool(Path(QLatin1String(row.file)));
    const QJsonObject tags = ExifTool(output);
    int compared = 0;
    for (auto tag = source.begin(); tag != source.end(); ++tag) {
        if (tag.key().startsWith(QLatin1String(row.group)) || tag.key().startsWith(QLatin1String("IPTC:"))) {
            EXPECT_EQ(tags.value(tag.key()), tag.value()) << tag.key().toStdString();
            ++compared;
        }
    }
    EXPECT_GE(compared, row.tags);
}

INSTANTIATE_TEST_SUITE_P(Blocks, OtherBlock, ::testing::ValuesIn(kOtherBlocks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CarriedMetadata, StrippedOutputKeepsOnlyWhatThePictureNeeds)
{
    QImage picture = MakePicture(64, 48, 300);
    picture.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    ASSERT_TRUE(WriteImage(picture, Path("a.jpg"), "jpg"));
    ASSERT_TRUE(AddPhotoTags(Path("a.jpg"), {1, {64, 48}, true, true, "Prise au coucher du soleil"}));

    ASSERT_TRUE(Caption(QStringLiteral("a.jpg"), OutputOptions{false}).AllWritten());
    const std::vector<PngChunk> output = ReadPngChunks(Output(QStringLiteral("a.jpg")));
    std::vector<std::string> types;
    for (const PngChunk& chunk : output)
        types.push_back(chunk.type);
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "pHYs", "iCCP", "iTXt", "IDAT", "IEND"}));
    EXPECT_EQ(PngTexts(output, "Comment"), std::vector<std::string>{kCaption.toStdString()});
    const QJsonObject tags = ExifTool(Output(QStringLiteral("a.jpg")));
    EXPECT_FALSE(tags.contains("IFD0:Make"));
    EXPECT_FALSE(tags.contains("XMP-dc:Creator"));
    EXPECT_FALSE(tags.contains("IPTC:Keywords"));
}

} // namespace
