/*
 * Captions small pictures whose colours are described by an ICC profile or by PNG's own chunks,
 * and checks that the output PNG describes them the same way. Each table row builds its source in
 * a temporary folder, the fixture runs the overlay on a list of that one picture, and the test
 * reads the output back through PNG checkers, a chunk reader and exiftool. A second suite takes
 * the turned photograph alone and compares pixels as well. The source must be made before the run,
 * as its chunks and tags are the reference.
 */
#include "metadata_fixtures.h"
#include "support/image_fixtures.h"
#include "support/recording_reporter.h"

#include "glyphane/overlay_run.h"

#include <gtest/gtest.h>

#include <QColorSpace>
#include <QImageReader>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtEndian>

#include <functional>

namespace {

// How a source describes its colours, and what its output must say of them.
struct ColourCase {
    const char* name;
    // The source's name in the temporary folder; the output is looked for under this name followed
    // by "_txt.png".
    const char* file;
    std::function<bool(const QString& path)> make;
    std::string profile;               // the output's iCCP, as its bytes; empty: none
    std::vector<std::string> chunks;   // the output's sRGB, gAMA, cHRM, in order
    bool warned;                       // the profile was left out, and the warning says so
};

void PrintTo(const ColourCase& row, std::ostream* out) { *out << row.name; }

// Writes a 64 × 48 JPEG, puts the profile in an APP2 segment (0xE2), where JPEG readers look for
// it, then adds the tags with the orientation. The chain stops at the first step that fails and
// gives false. With `grey`, the picture is made single-channel first, so that a grey profile fits
// it.
bool JpegWithProfile(const QString& path, const std::string& profile, int orientation, bool grey = false)
{
    QImage picture = MakePicture(64, 48, 96);
    if (grey)
        picture = picture.convertToFormat(QImage::Format_Grayscale8);
    return WriteImage(picture, path, "jpg") && InsertJpegSegment(path, 0xE2, JpegProfileSegment(profile))
        && AddPhotoTags(path, {.orientation = orientation, .iptc = false});
}

bool GreyPngWithProfile(const QString& path, const std::string& profile)
{
    std::vector<std::uint8_t> grey(32 * 24);
    // The cast keeps the value modulo 256, so the ramp starts again: sample 36 is 252, sample 37
    // is 259 - 256 = 3.
    for (std::size_t i = 0; i < grey.size(); ++i)
        grey[i] = static_cast<std::uint8_t>(i * 7);
    return WritePngSamples({32, 24, 0, 8, grey, std::nullopt}, path)
        && InsertPngChunk(path, "iCCP", PngProfileChunk(profile));
}

// PNG stores its integers with the high byte first: 45455 becomes 00 00 B1 8F, which a gAMA chunk
// reads as 0.45455, the value times 100000.
std::string Big32Text(std::uint32_t value)
{
    std::string bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// Each inserted right after IHDR: sRGB stands first.
bool PngWithSrgbAndGamma(const QString& path)
{
    return WriteImage(MakePicture(32, 24, 96), path, "png") && InsertPngChunk(path, "gAMA", Big32Text(45455))
        && InsertPngChunk(path, "sRGB", std::string(1, '\0'));
}

// PNG allows one of each, and iCCP or sRGB, not both: libpng keeps the first.
bool PngWithRepeatedColourChunks(const QString& path, bool profileFirst)
{
    // With `profileFirst` the file's order is iCCP, sRGB, gAMA, gAMA, and the output is to keep
    // the profile and one gAMA. Otherwise it is sRGB, iCCP, gAMA, gAMA, and sRGB and one gAMA are
    // kept. Neither row expects a warning for what was passed over.
    const std::string profile = PngProfileChunk(IccProfile({}));
    const std::string gamma = Big32Text(45455);
    const std::string srgb(1, '\0');
    // Each inserted after IHDR: the last inserted stands first.
    return WriteImage(MakePicture(32, 24, 96), path, "png") && InsertPngChunk(path, "gAMA", gamma)
        && InsertPngChunk(path, "gAMA", gamma)
        && InsertPngChunk(path, profileFirst ? "sRGB" : "iCCP", profileFirst ? srgb : profile)
        && InsertPngChunk(path, profileFirst ? "iCCP" : "sRGB", profileFirst ? profile : srgb);
}

// These four must stay above kColours: its rows copy some of them during static initialisation,
// which follows the order of definition within a file.
const std::string kAdobeRgb = IccProfile({});
const std::string kVersion4 = IccProfile({.version4 = true});
const std::string kScanner = IccProfile({.inputDevice = true});
// Both rows with this profile, a grey JPEG and a grey PNG, expect it to be left out with a
// warning, although it suits the source.
const std::string kGrey = IccProfile({.grey = true});

// The first is turned: its output is the picture stored, turned a quarter.
const ColourCase kColours[] = {
    {"RgbProfileOnATurnedPhotograph", "portrait.jpg",
     [](const QString& path) { return JpegWithProfile(path, kAdobeRgb, 6); }, kAdobeRgb, {}, false},
    {"Version4Profile", "v4.jpg", [](const QString& path) { return JpegWithProfile(path, kVersion4, 1); }, kVersion4,
     {}, false},
    {"InputDeviceProfile", "scan.jpg", [](const QString& path) { return JpegWithProfile(path, kScanner, 1); },
     kScanner, {}, false},
    {"GreyProfileOnAGreyJpeg", "gris.jpg", [](const QString& path) { return JpegWithProfile(path, kGrey, 1, true); },
     "", {}, true},
    {"GreyProfileOnAGreyPng", "gris.png", [](const QString& path) { return GreyPngWithProfile(path, kGrey); }, "", {},
     true},
    {"SrgbAndGammaChunks", "web.png", PngWithSrgbAndGamma, "", {"sRGB", "gAMA"}, false},
    {"ProfileBeforeSrgbAndGammaTwice", "double.png",
     [](const QString& path) { return PngWithRepeatedColourChunks(path, true); }, IccProfile({}), {"gAMA"}, false},
    {"SrgbBeforeProfile", "double-srgb.png",
     [](const QString& path) { return PngWithRepeatedColourChunks(path, false); }, "", {"sRGB", "gAMA"}, false},
};

class CarriedColour : public ::testing::TestWithParam<ColourCase> {
protected:
    QString Path(const QString& name) const { return dir_.filePath(name); }

    // The list's line is cut at its first white space, so neither the folder's path nor the file's
    // name may hold one. EXPECT stands here because ASSERT needs a function that returns void.
    RunOutcome Caption(const QString& image, const OutputOptions& output = {})
    {
        EXPECT_TRUE(WriteList(Path("list.txt"), Path(image).toStdString() + " Texte\n"));
        RecordingReporter reporter;
        return RunOverlay(Path("list.txt"), {"2", "2", "8", 0xFFFFFF}, reporter, {}, nullptr, output);
    }

    QTemporaryDir dir_;
};

// Gives the types in file order with repeats kept, so a gAMA written twice fails against a row
// that lists it once. The profile's iCCP is not among them: it is compared by its bytes.
std::vector<std::string> ColourChunkTypes(const std::vector<PngChunk>& chunks)
{
    std::vector<std::string> types;
    for (const PngChunk& chunk : chunks) {
        if (chunk.type == "sRGB" || chunk.type == "gAMA" || chunk.type == "cHRM")
            types.push_back(chunk.type);
    }
    return types;
}

// Runs the same source twice, and both runs are read under one output name, so everything about a
// run is checked before the next begins.
TEST_P(CarriedColour, OutputDescribesItsColoursAsTheSourceDid)
{
    const ColourCase& row = GetParam();
    const QString image = QString::fromLatin1(row.file);
    ASSERT_TRUE(row.make(Path(image)));
    // Kept or stripped of the photograph's metadata, the colours are the picture's.
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "metadata kept" : "metadata stripped");
        const RunOutcome outcome = Caption(image, OutputOptions{keep});
        ASSERT_TRUE(outcome.AllWritten());
        const QString output = Path(image + "_txt.png");
        EXPECT_EQ(PngcheckComplaints(output), "");
        EXPECT_EQ(LibpngComplaints(output), "");
        EXPECT_EQ(PngProfile(output), row.profile);
        const std::vector<PngChunk> source = ReadPngChunks(Path(image));
        const std::vector<PngChunk> written = ReadPngChunks(output);
        EXPECT_EQ(ColourChunkTypes(written), row.chunks);
        for (const PngChunk& chunk : written) {
            if (chunk.type == "sRGB" || chunk.type == "gAMA" || chunk.type == "cHRM") {
                // The types and their order are settled above; this asks that each chunk's bytes
                // be those of a chunk of the same type in the source.
                EXPECT_TRUE(std::any_of(source.begin(), source.end(), [&](const PngChunk& kept) {
                    return kept.type == chunk.type && kept.data == chunk.data;
                })) << chunk.type;
            }
        }
        // Warnings of every kind count, so the caption must fit even the 32 × 24 pictures without
        // one. The ASSERT also guards the call to front() below.
        ASSERT_EQ(outcome.warnedPairs.size(), row.warned ? 1u : 0u);
        if (row.warned) {
            EXPECT_TRUE(
                DescribeWarning(outcome.warnedPairs.front()).endsWith(QStringLiteral(", profil ICC laissé de côté")));
        }

        // What exiftool reads of the profile and of the PNG's own colour chunks.
        const QJsonObject before = ExifTool(Path(image));
        const QJsonObject after = ExifTool(output);
        int compared = 0;
        for (auto tag = before.begin(); tag != before.end(); ++tag) {
            const bool profile = tag.key().startsWith(QLatin1String("ICC_Profile:"));
            const auto carries = [&](const char* type) {
                return std::find(row.chunks.begin(), row.chunks.end(), type) != row.chunks.end();
            };
            // Those of the chunks the output carries: a second one, which readers
            // pass over, is not.
            const bool chunk = (tag.key() == "PNG:SRGBRendering" && carries("sRGB"))
                || (tag.key() == "PNG:Gamma" && carries("gAMA"));
            // Profile tags are compared only where the row expects a profile. A tag absent from
            // the output reads as undefined and so fails the comparison.
            if (!(profile && !row.profile.empty()) && !chunk)
                continue;
            EXPECT_EQ(after.value(tag.key()), tag.value()) << tag.key().toStdString();
            ++compared;
        }
        // Keeps the loop from passing on nothing compared: "web.png" reaches 2 with its rendering
        // intent and its gamma. The grey rows carry neither profile nor chunks, so 0 is enough
        // there.
        EXPECT_GE(compared, row.profile.empty() && row.chunks.empty() ? 0 : 2);
    }
}

// Colour-managed, the output's pixels are the source's turned: the same pixels in
// the same colour space.
class TurnedColour : public CarriedColour {};

TEST_P(TurnedColour, PixelsStayInTheirColourSpace)
{
    const ColourCase& row = GetParam();
    const QString image = QString::fromLatin1(row.file);
    ASSERT_TRUE(row.make(Path(image)));
    ASSERT_TRUE(Caption(image).AllWritten());
    QImageReader reader(Path(image));
    // Has to be set before read(): Qt then applies the orientation tag, and the source comes out
    // upright like the output.
    reader.setAutoTransform(true);
    const QImage source = reader.read().convertToFormat(QImage::Format_RGB32);
    const QImage output = ReadBack(Path(image + "_txt.png")).convertToFormat(QImage::Format_RGB32);
    // Orientation 6 swaps the stored 64 × 48 sides. Both size checks stop the test before the loop
    // could read outside either image.
    ASSERT_EQ(output.size(), QSize(48, 64));
    ASSERT_EQ(source.size(), output.size());
    const QColorSpace profile = QColorSpace::fromIccProfile(QByteArray::fromStdString(row.profile));
    // Without this, two profiles that Qt cannot read might pass as equal below.
    ASSERT_TRUE(profile.isValid());
    EXPECT_EQ(QColorSpace::fromIccProfile(QByteArray::fromStdString(PngProfile(Path(image + "_txt.png")))), profile);
    // The bottom rows, far from the text.
    for (int y = 40; y < 64; y += 5) {
        // Takes every fifth pixel: rows 40 to 60 and columns 0 to 45, 50 points in all.
        for (int x = 0; x < 48; x += 5)
            EXPECT_EQ(output.pixel(x, y), source.pixel(x, y)) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, CarriedColour, ::testing::ValuesIn(kColours),
                         [](const auto& info) { return std::string(info.param.name); });
// Takes the first row of kColours alone, so the turned photograph must stay first: the test
// expects 48 × 64 pixels and a profile that is kept.
INSTANTIATE_TEST_SUITE_P(Sources, TurnedColour,
                         ::testing::ValuesIn(std::vector<ColourCase>(std::begin(kColours), std::begin(kColours) + 1)),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
