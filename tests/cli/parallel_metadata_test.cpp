// Each pair's metadata is its own: whatever the packets of other files bind their
// prefixes to, and whatever runs beside them or before them, an output's XMP holds
// its own source's namespaces. exiftool, which shares no code with Glyphane, reads
// the outputs back and names each property by its namespace's group.
#include "support/image_fixtures.h"
#include "metadata_fixtures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// An XMP packet whose rdf:Description declares `declarations` and holds
// `properties`, with the pixel width and the creator any camera's packet has.
std::string XmpPacket(const std::string& declarations, const std::string& properties)
{
    return "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
          "<rdf:Description rdf:about='' "
        + declarations + ">" + properties
        + "<tiff:ImageWidth>640</tiff:ImageWidth><dc:creator><rdf:Seq><rdf:li>Anne Martin</rdf:li></rdf:Seq>"
          "</dc:creator></rdf:Description></rdf:RDF></x:xmpmeta>";
}

const std::string kStandardSpaces = "xmlns:tiff='http://ns.adobe.com/tiff/1.0/' xmlns:dc='http://purl.org/dc/elements/1.1/'";

// One kind of file: its packet binds the prefix vendor to its own namespace, which
// exiftool knows by that namespace (and exiv2 does not: it registers it on reading).
struct Kind {
    const char* uri;
    const char* tag;  // exiftool's name for vendor:Origin, by the namespace's group
};

const Kind kKinds[] = {
    {"http://ns.google.com/photos/1.0/camera/", "XMP-GCamera:Origin"},
    {"http://ns.google.com/photos/1.0/image/", "XMP-GImage:Origin"},
};

class ParallelMetadata : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir_.filePath(name); }

    // A 64 × 48 image at `name`, of `format`, holding the XMP packet.
    void WriteTagged(const QString& name, const char* format, const std::string& packet)
    {
        ASSERT_TRUE(WriteImage(MakePicture(64, 48, 96), Path(name), format));
        ASSERT_TRUE(SetXmpPacket(Path(name), packet));
    }

    // Captions the images, named in list order, at `jobs` at a time: the exit code.
    int Batch(const QStringList& images, int jobs)
    {
        std::string list;
        for (const QString& image : images)
            list += Path(image).toStdString() + " Légende\n";
        EXPECT_TRUE(WriteList(Path("list.txt"), list));
        QProcess batch;
        batch.start(QStringLiteral(GLYPHANE_BATCH), {QStringLiteral("-j"), QString::number(jobs), Path("list.txt")});
        EXPECT_TRUE(batch.waitForFinished(120'000));
        EXPECT_EQ(batch.exitStatus(), QProcess::NormalExit);
        errors_ = batch.readAllStandardError().toStdString();
        return batch.exitCode();
    }

    std::vector<QJsonObject> OutputTags(const QStringList& images) const
    {
        QStringList outputs;
        for (const QString& image : images)
            outputs << Path(image + "_txt.png");
        return ExifToolEach(outputs);
    }

    QTemporaryDir dir_;
    std::string errors_;  // the last run's standard error
};

// Two kinds of file bind one prefix to two namespaces; side by side, each output
// keeps its own, with its width made the output's. exiv2 reads a TIFF's XMP itself
// as it reads its directories, a JPEG's is left to this program alone.
class ConflictingPrefixes : public ParallelMetadata, public ::testing::WithParamInterface<const char*> {};

TEST_P(ConflictingPrefixes, StayEachFilesOwn)
{
    constexpr int kFiles = 2000;
    for (const Kind& kind : kKinds) {
        const std::string vendor = "xmlns:vendor='" + std::string(kind.uri) + "' " + kStandardSpaces;
        WriteTagged(QString::fromLatin1(kind.tag), GetParam(),
                    XmpPacket(vendor, "<vendor:Origin>" + std::string(kind.tag) + "</vendor:Origin>"));
    }
    std::vector<QByteArray> kinds;
    for (const Kind& kind : kKinds) {
        QFile file(Path(QString::fromLatin1(kind.tag)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        kinds.push_back(file.readAll());
    }
    QStringList images;
    for (int file = 0; file < kFiles; ++file) {
        images << QStringLiteral("%1.%2").arg(file, 4, 10, QLatin1Char('0')).arg(QLatin1String(GetParam()));
        QFile copy(Path(images.back()));
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        ASSERT_EQ(copy.write(kinds[file % 2]), kinds[file % 2].size());
    }

    ASSERT_EQ(Batch(images, 8), 0) << errors_;
    EXPECT_EQ(errors_, "");
    const std::vector<QJsonObject> outputs = OutputTags(images);
    ASSERT_EQ(outputs.size(), static_cast<std::size_t>(kFiles));
    int wrong = 0;
    for (int file = 0; file < kFiles; ++file) {
        const QJsonObject& tags = outputs[static_cast<std::size_t>(file)];
        const Kind& own = kKinds[file % 2];
        const Kind& other = kKinds[1 - file % 2];
        const bool right = tags.value(QLatin1String(own.tag)).toString() == QLatin1String(own.tag)
            && !tags.contains(QLatin1String(other.tag)) && tags.value("XMP-tiff:ImageWidth").toInt() == 64
            && tags.value("XMP-dc:Creator").toString() == QStringLiteral("Anne Martin");
        if (!right && ++wrong <= 3)
            ADD_FAILURE() << images[file].toStdString() << ": " << QJsonDocument(tags).toJson().toStdString();
    }
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, ConflictingPrefixes, ::testing::Values("jpg", "tif"),
                         [](const auto& info) { return std::string(info.param); });

// A file that binds dc:, tiff: and exif: to namespaces of its own comes first; the
// files after it still write Dublin Core, TIFF and EXIF, one at a time or side by
// side, and it keeps its own.
class HostileNamespacesFirst : public ParallelMetadata, public ::testing::WithParamInterface<int> {};

TEST_P(HostileNamespacesFirst, LeaveTheLaterFilesInTheStandardOnes)
{
    constexpr int kGoodFiles = 20;
    const std::string evil =
        "xmlns:dc='urn:evil:dc/' xmlns:tiff='urn:evil:tiff/' xmlns:exif='urn:evil:exif/'";
    WriteTagged(QStringLiteral("evil.jpg"), "jpg",
                XmpPacket(evil, "<dc:title>Rien</dc:title><exif:PixelXDimension>640</exif:PixelXDimension>"));
    const std::string good = kStandardSpaces + " xmlns:exif='http://ns.adobe.com/exif/1.0/'";
    const std::string title = "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>Plage</rdf:li></rdf:Alt></dc:title>";
    QStringList images{QStringLiteral("evil.jpg")};
    for (int file = 0; file < kGoodFiles; ++file) {
        images << QStringLiteral("good%1.jpg").arg(file);
        WriteTagged(images.back(), "jpg", XmpPacket(good, title + "<exif:PixelXDimension>640</exif:PixelXDimension>"));
    }

    ASSERT_EQ(Batch(images, GetParam()), 0) << errors_;
    EXPECT_EQ(errors_, "");
    const std::vector<QJsonObject> outputs = OutputTags(images);
    ASSERT_EQ(outputs.size(), images.size());
    EXPECT_FALSE(outputs.front().contains("XMP-dc:Title"));
    EXPECT_FALSE(outputs.front().contains("XMP-dc:Creator"));
    EXPECT_FALSE(outputs.front().contains("XMP-tiff:ImageWidth"));
    for (std::size_t file = 1; file < outputs.size(); ++file) {
        const QJsonObject& tags = outputs[file];
        SCOPED_TRACE(images[static_cast<qsizetype>(file)].toStdString());
        EXPECT_EQ(tags.value("XMP-dc:Title").toString().toStdString(), "Plage");
        EXPECT_EQ(tags.value("XMP-dc:Creator").toString().toStdString(), "Anne Martin");
        EXPECT_EQ(tags.value("XMP-tiff:ImageWidth").toInt(), 64);
        EXPECT_EQ(tags.value("XMP-exif:ExifImageWidth").toInt(), 64);
    }
}

INSTANTIATE_TEST_SUITE_P(Jobs, HostileNamespacesFirst, ::testing::Values(1, 8),
                         [](const auto& info) { return "Jobs" + std::to_string(info.param); });

} // namespace
