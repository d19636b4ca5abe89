#include "support/printers.h"
#include "metadata_fixtures.h"
#include "support/image_fixtures.h"
#include "support/recording_reporter.h"

#include "glyphane/overlay_run.h"
#include "metadata/xmp_for_output.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QJsonObject>
#include <QPainter>
#include <QRectF>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

namespace {

// A face painted red on grey, and recorded as a region over the same pixels: once
// the photograph is turned upright, the region must still lie over the red pixels
// of the output, wherever they went. The face is off every middle line, so that a
// mirror or a turn the wrong way moves it, and far enough from every corner that
// the caption never lies over it.
constexpr int kWidth = 128;
constexpr int kHeight = 96;
const QRect kFace(72, 24, 32, 24);  // centre (0.6875, 0.375), size (0.25, 0.25)

QImage PaintedFace()
{
    QImage picture(kWidth, kHeight, QImage::Format_RGB32);
    picture.fill(QColor(128, 128, 128));
    QPainter(&picture).fillRect(kFace, Qt::red);
    return picture;
}

// The region as exiftool writes a structure: as elements.
QString RegionAsElements()
{
    return QStringLiteral("-RegionInfo={AppliedToDimensions={W=%1,H=%2,Unit=pixel},"
                          "RegionList=[{Area={X=0.6875,Y=0.375,W=0.25,H=0.25,Unit=normalized},Name=Anne,Type=Face}]}")
        .arg(kWidth)
        .arg(kHeight);
}

// The region as other writers put it, its values as attributes, under prefixes of
// their own: only the namespaces say what they are.
std::string RegionAsAttributes()
{
    return "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
           "<rdf:Description rdf:about='' xmlns:r='http://www.metadataworkinggroup.com/schemas/regions/' "
           "xmlns:a='http://ns.adobe.com/xmp/sType/Area#' xmlns:d='http://ns.adobe.com/xap/1.0/sType/Dimensions#'>"
           "<r:Regions rdf:parseType='Resource'>"
           "<r:AppliedToDimensions d:w='128' d:h='96' d:unit='pixel'/>"
           "<r:RegionList><rdf:Bag><rdf:li><rdf:Description r:Name='Anne' r:Type='Face'>"
           "<r:Area a:x='0.6875' a:y='0.375' a:w='0.25' a:h='0.25' a:unit='normalized'/>"
           "</rdf:Description></rdf:li></rdf:Bag></r:RegionList></r:Regions>"
           "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

// The bounds of the output's red pixels, in pixels (right and bottom edges past
// the last pixel), as a decoder reads them back.
QRectF RedPixels(const QImage& image)
{
    int left = image.width(), top = image.height(), right = 0, bottom = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (colour.red() > 160 && colour.green() < 100 && colour.blue() < 100) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
            }
        }
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// Windows Photo Gallery's region of the same face: from its top-left corner.
QString MicrosoftRegion()
{
    return QStringLiteral("-RegionInfoMP={Regions=[{Rectangle=0.5625|, 0.25|, 0.25|, 0.25,PersonDisplayName=Anne}]}");
}

// The region exiftool reads in the output, in the output's pixels: its area is
// centre-based and normalized.
QRectF MwgRegionPixels(const QJsonObject& tags, QSize size)
{
    const double x = tags.value("XMP-mwg-rs:RegionAreaX").toDouble();
    const double y = tags.value("XMP-mwg-rs:RegionAreaY").toDouble();
    const double w = tags.value("XMP-mwg-rs:RegionAreaW").toDouble();
    const double h = tags.value("XMP-mwg-rs:RegionAreaH").toDouble();
    return QRectF((x - w / 2) * size.width(), (y - h / 2) * size.height(), w * size.width(), h * size.height());
}

QRectF MicrosoftRegionPixels(const QJsonObject& tags, QSize size)
{
    const QStringList parts = tags.value("XMP-MP:RegionRectangle").toString().split(QLatin1Char(','));
    if (parts.size() != 4)
        return {};
    return QRectF(parts[0].toDouble() * size.width(), parts[1].toDouble() * size.height(),
                  parts[2].toDouble() * size.width(), parts[3].toDouble() * size.height());
}

struct TurnCase {
    const char* name;
    int orientation;
};

void PrintTo(const TurnCase& turn, std::ostream* out) { *out << turn.name; }

struct Source {
    const char* file;
    std::function<bool(const QString& path, int orientation)> make;
    std::function<QRectF(const QJsonObject& tags, QSize size)> region;
    bool mwg;  // the Metadata Working Group's, with its applied-to dimensions and name
};

const Source kSources[] = {
    {"elements.jpg",
     [](const QString& path, int orientation) {
         return WriteImage(PaintedFace(), path, "jpg", 100)
             && ExifToolWrites(path, {QStringLiteral("-Orientation#=%1").arg(orientation), RegionAsElements()});
     },
     MwgRegionPixels, true},
    {"attributes.jpg",
     [](const QString& path, int orientation) {
         return WriteImage(PaintedFace(), path, "jpg", 100)
             && ExifToolWrites(path, {QStringLiteral("-Orientation#=%1").arg(orientation)})
             && InsertJpegSegment(path, 0xE1, "http://ns.adobe.com/xap/1.0/" + std::string(1, '\0') + RegionAsAttributes());
     },
     MwgRegionPixels, true},
    {"scan.tif",
     [](const QString& path, int orientation) {
         return WriteImage(PaintedFace(), path, "tif")
             && ExifToolWrites(path, {QStringLiteral("-IFD0:Orientation#=%1").arg(orientation), RegionAsElements()});
     },
     MwgRegionPixels, true},
    {"big.tif",
     [](const QString& path, int orientation) {
         return WriteBigTiff(path, PaintedFace(), orientation, RegionAsAttributes());
     },
     MwgRegionPixels, true},
    {"microsoft.jpg",
     [](const QString& path, int orientation) {
         return WriteImage(PaintedFace(), path, "jpg", 100)
             && ExifToolWrites(path, {QStringLiteral("-Orientation#=%1").arg(orientation), MicrosoftRegion()});
     },
     MicrosoftRegionPixels, false},
};

class TurnedRegions : public ::testing::TestWithParam<TurnCase> {
protected:
    QString Path(const QString& name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
};

TEST_P(TurnedRegions, LieOverTheSamePixelsOfTheUprightOutput)
{
    std::string list;
    QStringList outputs;
    for (const Source& source : kSources) {
        const QString path = Path(QString::fromLatin1(source.file));
        ASSERT_TRUE(source.make(path, GetParam().orientation)) << source.file;
        list += path.toStdString() + " Anne\n";
        outputs << path + QStringLiteral("_txt.png");
    }
    ASSERT_TRUE(WriteList(Path("list.txt"), list));
    RecordingReporter reporter;
    ASSERT_TRUE(RunOverlay(Path("list.txt"), {"2", "2", "8", 0xFFFFFF}, reporter).AllWritten());

    const std::vector<QJsonObject> read = ExifToolEach(outputs);
    ASSERT_EQ(read.size(), outputs.size());
    for (std::size_t at = 0; at < read.size(); ++at) {
        SCOPED_TRACE(kSources[at].file);
        const QImage output(outputs[static_cast<qsizetype>(at)]);
        ASSERT_FALSE(output.isNull());
        const QRectF red = RedPixels(output);
        const QRectF region = kSources[at].region(read[at], output.size());
        // JPEG blurs the face's edges by a pixel or so; a region that did not follow
        // the turn is off by tens.
        constexpr double kBlur = 2;
        EXPECT_NEAR(region.left(), red.left(), kBlur);
        EXPECT_NEAR(region.top(), red.top(), kBlur);
        EXPECT_NEAR(region.right(), red.right(), kBlur);
        EXPECT_NEAR(region.bottom(), red.bottom(), kBlur);
        if (!kSources[at].mwg) {
            EXPECT_EQ(read[at].value("XMP-MP:RegionPersonDisplayName").toString(), QStringLiteral("Anne"));
            continue;
        }
        EXPECT_EQ(read[at].value("XMP-mwg-rs:RegionAppliedToDimensionsW").toInt(), output.width());
        EXPECT_EQ(read[at].value("XMP-mwg-rs:RegionAppliedToDimensionsH").toInt(), output.height());
        EXPECT_EQ(read[at].value("XMP-mwg-rs:RegionName").toString(), QStringLiteral("Anne"));
        EXPECT_EQ(read[at].value("XMP-mwg-rs:RegionAreaUnit").toString(), QStringLiteral("normalized"));
    }
}

INSTANTIATE_TEST_SUITE_P(Orientations, TurnedRegions,
                         ::testing::Values(TurnCase{"Upright", 1}, TurnCase{"Mirrored", 2}, TurnCase{"UpsideDown", 3},
                                           TurnCase{"Flipped", 4}, TurnCase{"Transposed", 5},
                                           TurnCase{"TurnedClockwise", 6}, TurnCase{"Transversed", 7},
                                           TurnCase{"TurnedAnticlockwise", 8}),
                         [](const auto& info) { return std::string(info.param.name); });

// Packets edited alone, for what a photograph from a camera seldom holds: the
// picture turned a quarter clockwise (orientation 6), 64 × 48 stored, 48 × 64 out.
struct PacketCase {
    const char* name;
    std::string descriptions;  // the main packet's
    std::string extended;      // a JPEG's extended XMP's
    std::vector<std::string> written;  // in the output's packet, in this order; none where it keeps its bytes
};

void PrintTo(const PacketCase& packet, std::ostream* out) { *out << packet.name; }

std::string Packet(const std::string& descriptions)
{
    return "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
        + descriptions + "</rdf:RDF></x:xmpmeta>";
}

std::string Region(const std::string& area)
{
    return "<rdf:Description rdf:about='' xmlns:r='http://www.metadataworkinggroup.com/schemas/regions/' "
           "xmlns:a='http://ns.adobe.com/xmp/sType/Area#'><r:Regions rdf:parseType='Resource'><r:RegionList>"
           "<rdf:Bag><rdf:li><rdf:Description><r:Area "
        + area + "/></rdf:Description></rdf:li></rdf:Bag></r:RegionList></r:Regions></rdf:Description>";
}

const PacketCase kPackets[] = {
    // 1 − 0.7 is 0.3 as written, not 0.30000000000000004.
    {"WithTheDecimalsWritten", Region("a:x='0.3' a:y='0.7' a:w='0.1' a:h='0.25' a:unit='normalized'"), "",
     {"a:x=\"0.3\"", "a:y=\"0.3\"", "a:w=\"0.25\"", "a:h=\"0.1\""}},
    // A point has no sides to swap.
    {"APoint", Region("a:x='0.3' a:y='0.4' a:unit='normalized'"), "", {"a:x=\"0.6\"", "a:y=\"0.3\""}},
    // The regions' schema has only normalized areas: another unit is not guessed at.
    {"InPixelsLeftAsWritten", Region("a:x='30' a:y='40' a:w='10' a:h='20' a:unit='pixel'"), "", {}},
    // Joined after the main packet's own, each area keeps its own values.
    {"OneInTheExtendedXmp",
     Region("a:x='0.3' a:y='0.4' a:w='0.1' a:h='0.2'")
         + "<rdf:Description rdf:about='' xmlns:xmpNote='http://ns.adobe.com/xmp/note/' "
           "xmpNote:HasExtendedXMP='0123456789ABCDEF0123456789ABCDEF'/>",
     Packet(Region("a:x='0.7' a:y='0.1' a:w='0.3' a:h='0.4'")),
     {"a:x=\"0.6\"", "a:y=\"0.3\"", "a:w=\"0.2\"", "a:h=\"0.1\"", "a:x=\"0.9\"", "a:y=\"0.7\"",
      "a:w=\"0.4\"", "a:h=\"0.3\""}},
    // Dimensions of another schema (a document's page size) are not the regions'.
    {"PageSizeLeftAsWritten",
     "<rdf:Description rdf:about='' xmlns:xmpTPg='http://ns.adobe.com/xap/1.0/t/pg/' "
     "xmlns:stDim='http://ns.adobe.com/xap/1.0/sType/Dimensions#'><xmpTPg:MaxPageSize rdf:parseType='Resource'>"
     "<stDim:w>64</stDim:w><stDim:h>48</stDim:h></xmpTPg:MaxPageSize></rdf:Description>",
     "", {}},
};

class TurnedRegionPacket : public ::testing::TestWithParam<PacketCase> {};

TEST_P(TurnedRegionPacket, IsTurnedAsThePixelsAre)
{
    bool damaged = false;
    const std::optional<std::string> written = XmpForOutput(Packet(GetParam().descriptions), GetParam().extended,
                                                            QSize(48, 64), true, QImageIOHandler::TransformationRotate90,
                                                            damaged);
    ASSERT_TRUE(written);
    EXPECT_FALSE(damaged);
    if (GetParam().written.empty()) {
        EXPECT_EQ(*written, Packet(GetParam().descriptions));
    }
    std::size_t at = 0;
    for (const std::string& expected : GetParam().written) {
        const std::size_t found = written->find(expected, at);
        ASSERT_NE(found, std::string::npos) << expected << " after " << at << " in " << *written;
        at = found + expected.size();
    }
}

INSTANTIATE_TEST_SUITE_P(Packets, TurnedRegionPacket, ::testing::ValuesIn(kPackets),
                         [](const auto& info) { return std::string(info.param.name); });

// Each region is held while the packet is copied, at many times the bytes an empty
// area takes: a packet of more regions than any photograph carries is refused.
TEST(TurnedRegionPacket, OfMoreRegionsThanAnyPhotographIsRefused)
{
    const auto regions = [](int count) {
        std::string areas;
        for (int area = 0; area < count; ++area)
            areas += "<r:Area a:x='0.3' a:y='0.7'/>";
        return Packet("<rdf:Description rdf:about='' xmlns:r='http://www.metadataworkinggroup.com/schemas/regions/' "
                      "xmlns:a='http://ns.adobe.com/xmp/sType/Area#'>"
                      + areas + "</rdf:Description>");
    };
    bool damaged = false;
    const std::optional<std::string> many =
        XmpForOutput(regions(10'000), "", QSize(48, 64), true, QImageIOHandler::TransformationRotate90, damaged);
    ASSERT_TRUE(many);
    const std::string turned = "a:x=\"0.3\" a:y=\"0.3\"";
    int turnedAreas = 0;
    for (std::size_t at = many->find(turned); at != std::string::npos; at = many->find(turned, at + 1))
        ++turnedAreas;
    EXPECT_EQ(turnedAreas, 10'000);
    EXPECT_FALSE(
        XmpForOutput(regions(10'001), "", QSize(48, 64), true, QImageIOHandler::TransformationRotate90, damaged));
}

} // namespace
