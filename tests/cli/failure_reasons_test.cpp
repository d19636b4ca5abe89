// Every failure says why, in the same words on glyphane-batch's standard error as in
// the outcome the window's summary is made from.
#include "support/printers.h"
#include "support/image_fixtures.h"
#include "support/recording_reporter.h"
#include "support/unprivileged_rerun.h"

#include "glyphane/overlay_run.h"
#include "glyphane/run_outcome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>

#include <sys/mount.h>
#include <unistd.h>

namespace {

// Some cases need a user without root's powers (root reads and writes anything),
// some need root (to mount a small file system).
enum class Needs { kNothing, kUnprivilegedUser, kRoot };

struct ReasonCase {
    const char* name;
    Needs needs;
    // Makes the pair's image in `folder`, or what stands in its place; its path.
    QString (*make)(const QString& folder);
    PairFailure failure;
    FailureReason reason;
    const char* words;  // between the parentheses
};

void PrintTo(const ReasonCase& c, std::ostream* out) { *out << c.name; }

QString Picture(const QString& path)
{
    EXPECT_TRUE(WriteImage(MakePicture(64, 48, 96), path, "png"));
    return path;
}

QByteArray PngChunk(const char* type, const QByteArray& data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(data.size()), chunk.data());
    chunk += QByteArray(type, 4) + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(::crc32(0, reinterpret_cast<const Bytef*>(chunk.constData() + 4),
                                                       static_cast<uInt>(chunk.size() - 4))),
                          crc.data());
    return chunk + crc;
}

// A PNG of 92 bytes whose header declares `width` × `height` pixels of 16-bit RGBA,
// with one empty IDAT: its size is all there is to read of it.
QByteArray PngDeclaring(quint32 width, quint32 height)
{
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(width, header.data());
    qToBigEndian<quint32>(height, header.data() + 4);
    header[8] = 16;  // bits a sample
    header[9] = 6;   // RGBA
    const QByteArray noRows = QByteArray::fromHex("789c030000000001");
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", noRows)
        + PngChunk("IEND", {});
}

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString Missing(const QString& folder)
{
    return folder + "/absente.png";
}

QString Unreadable(const QString& folder)
{
    const QString path = Picture(folder + "/secrète.png");
    QFile::setPermissions(path, QFileDevice::Permissions());
    return path;
}

QString AFolder(const QString& folder)
{
    EXPECT_TRUE(QDir(folder).mkdir("album.png"));
    return folder + "/album.png";
}

QString CutShort(const QString& folder)
{
    const QString path = Picture(folder + "/coupée.png");
    QFile file(path);
    EXPECT_TRUE(file.resize(file.size() / 2));
    return path;
}

QString NotAnImage(const QString& folder)
{
    const QString path = folder + "/notes.png";
    EXPECT_TRUE(WriteBytes(path, "Ceci n'est pas une image.\n"));
    return path;
}

// A TIFF whose every tag and strip libtiff reads, in a colour model no reader here
// decodes: not damaged, but not read either.
QString InCieLab(const QString& folder)
{
    const QString path = folder + "/lab.tif";
    EXPECT_TRUE(WriteCieLabTiff(16, 8, path));
    return path;
}

// A lossless JPEG (its start of frame SOF3, a 1 × 1 grey picture), whole to its end
// marker, which libjpeg recognises but does not decode.
QString LosslessJpeg(const QString& folder)
{
    const QString path = folder + "/sans-perte.jpg";
    EXPECT_TRUE(WriteBytes(path, QByteArray::fromHex("ffd8"                        // start of image
                                                     "ffc3000b080001000101011100"  // lossless, 8 bits, 1 × 1, grey
                                                     "ffda0008010100010000"        // start of scan
                                                     "ffd9")));                    // end of image
    return path;
}

QString TiffCutShort(const QString& folder)
{
    const QString path = folder + "/coupée.tif";
    TiffSamples tiff;
    tiff.width = 64;
    tiff.height = 48;
    tiff.photometric = 2;  // RGB
    tiff.samples.assign(64 * 48 * 3, 200);
    EXPECT_TRUE(WriteTiffSamples(tiff, path));
    QFile file(path);
    EXPECT_TRUE(file.resize(file.size() / 2));
    return path;
}

QString TooLarge(const QString& folder)
{
    const QString path = folder + "/immense.png";
    EXPECT_TRUE(WriteBytes(path, PngDeclaring(20000, 12501)));
    return path;
}

// A BMP's file and info headers, and `pixels` after them.
QByteArray Bmp(quint32 width, quint32 height, quint16 bitCount, quint32 compression, const QByteArray& pixels = {})
{
    QByteArray bmp("BM");
    const auto put = [&bmp](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            bmp.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    put(static_cast<quint32>(54 + pixels.size()), 4);  // the file's size
    put(0, 4);
    put(54, 4);  // where the pixels start
    put(40, 4);  // the info header's size
    put(width, 4);
    put(height, 4);
    put(1, 2);  // planes
    put(bitCount, 2);
    put(compression, 4);
    put(static_cast<quint32>(pixels.size()), 4);
    for (int i = 0; i < 4; ++i)
        put(0, 4);  // no resolution, no palette
    return bmp + pixels;
}

// The same size in a BMP's header, with none of its pixels.
QString BmpTooLarge(const QString& folder)
{
    const QString path = folder + "/immense.bmp";
    EXPECT_TRUE(WriteBytes(path, Bmp(20000, 12501, 24, 0)));
    return path;
}

// A BMP whose pixels are a PNG (BI_PNG, as printers take them), which neither
// Glyphane's BMP reader nor Qt's decodes.
QString BmpHoldingAPng(const QString& folder)
{
    const QString png = Picture(folder + "/dedans.png");
    QFile file(png);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QString path = folder + "/png-dans-bmp.bmp";
    EXPECT_TRUE(WriteBytes(path, Bmp(64, 48, 0, 5, file.readAll())));
    return path;
}

QString InAFolderNotToBeWritten(const QString& folder)
{
    const QString path = Picture(folder + "/a.png");
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    return path;
}

// 254 bytes: a name the file system takes, whose output name, 8 bytes longer, it
// does not.
QString NamedAtTheLimit(const QString& folder)
{
    return Picture(folder + "/" + QString(250, QLatin1Char('n')) + ".png");
}

// The image on a file system of 256 KiB, filled up to its last byte.
QString OnAFullDisc(const QString& folder)
{
    const QByteArray name = QFile::encodeName(folder);
    if (::mount("tmpfs", name.constData(), "tmpfs", 0, "size=256k") != 0)
        return {};
    const QString path = Picture(folder + "/a.png");
    QFile filler(folder + "/remplissage");
    EXPECT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size()) {
    }
    while (filler.write(block.left(1)) == 1) {
    }
    return path;
}

// The image on a file system mounted read-only, which no reason of Glyphane's names:
// the system's own words say it, in French.
QString OnAReadOnlyFileSystem(const QString& folder)
{
    const QByteArray name = QFile::encodeName(folder);
    if (::mount("tmpfs", name.constData(), "tmpfs", 0, "size=256k") != 0)
        return {};
    const QString path = Picture(folder + "/a.png");
    if (::mount("tmpfs", name.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=256k") != 0)
        return {};
    return path;
}

const ReasonCase kReasonCases[] = {
    {"Missing", Needs::kNothing, Missing, PairFailure::kImageNotReadable, FailureCause::kNotFound, "introuvable"},
    {"MayNotBeRead", Needs::kUnprivilegedUser, Unreadable, PairFailure::kImageNotReadable,
     FailureCause::kAccessDenied, "accès refusé"},
    {"AFolder", Needs::kNothing, AFolder, PairFailure::kImageNotReadable,
     FailureReason(FailureCause::kSystemMessage, 0, QStringLiteral("est un dossier")), "est un dossier"},
    {"CutShort", Needs::kNothing, CutShort, PairFailure::kImageNotReadable, FailureCause::kDamaged,
     "endommagée ou tronquée"},
    {"NotAnImage", Needs::kNothing, NotAnImage, PairFailure::kImageNotReadable, FailureCause::kUnknownFormat,
     "format non reconnu"},
    {"TiffInCieLab", Needs::kNothing, InCieLab, PairFailure::kImageNotReadable, FailureCause::kUnsupportedKind,
     "format non pris en charge"},
    {"LosslessJpeg", Needs::kNothing, LosslessJpeg, PairFailure::kImageNotReadable, FailureCause::kUnsupportedKind,
     "format non pris en charge"},
    {"TiffCutShort", Needs::kNothing, TiffCutShort, PairFailure::kImageNotReadable, FailureCause::kDamaged,
     "endommagée ou tronquée"},
    {"TooLarge", Needs::kNothing, TooLarge, PairFailure::kImageNotReadable, FailureReason(FailureCause::kTooLarge, 251),
     "trop grande (251 mégapixels, au plus 250)"},
    {"BmpTooLarge", Needs::kNothing, BmpTooLarge, PairFailure::kImageNotReadable,
     FailureReason(FailureCause::kTooLarge, 251), "trop grande (251 mégapixels, au plus 250)"},
    {"BmpHoldingAPng", Needs::kNothing, BmpHoldingAPng, PairFailure::kImageNotReadable,
     FailureCause::kUnsupportedKind, "format non pris en charge"},
    {"FolderMayNotBeWritten", Needs::kUnprivilegedUser, InAFolderNotToBeWritten, PairFailure::kOutputNotWritten,
     FailureCause::kAccessDenied, "accès refusé"},
    {"NameTooLong", Needs::kNothing, NamedAtTheLimit, PairFailure::kOutputNotWritten, FailureCause::kNameTooLong,
     "nom trop long"},
    {"DiscFull", Needs::kRoot, OnAFullDisc, PairFailure::kOutputNotWritten, FailureCause::kDiscFull,
     "disque plein"},
    {"ReadOnlyFileSystem", Needs::kRoot, OnAReadOnlyFileSystem, PairFailure::kOutputNotWritten,
     FailureReason(FailureCause::kSystemMessage, 0, QStringLiteral("Système de fichiers accessible en lecture seulement")),
     "Système de fichiers accessible en lecture seulement"},
};

class FailureReasonTest : public ::testing::TestWithParam<ReasonCase> {
protected:
    void TearDown() override
    {
        // The folders a case took rights from get them back, for their removal.
        QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (GetParam().needs == Needs::kRoot)
            ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
    }

    QTemporaryDir dir_;
    QString folder_ = dir_.filePath("photos");
};

TEST_P(FailureReasonTest, SaysWhyOnStandardErrorAndInTheOutcome)
{
    const ReasonCase& c = GetParam();
    if (c.needs == Needs::kUnprivilegedUser && RerunAsUnprivilegedUser({QStringLiteral(GLYPHANE_BATCH)}))
        return;
    if (c.needs == Needs::kRoot && ::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system takes root";
    ASSERT_TRUE(QDir().mkdir(folder_));
    const QString image = c.make(folder_);
    if (image.isEmpty())
        GTEST_SKIP() << "no tmpfs could be mounted here";
    const QString list = dir_.filePath("liste.txt");
    ASSERT_TRUE(WriteList(list, image.toStdString() + " Texte\n"));

    RecordingReporter reporter;
    const RunOutcome outcome = RunOverlay(list, {"5", "5", "12", 0xFFFFFF}, reporter);
    ASSERT_EQ(outcome.failedPairs.size(), 1u);
    EXPECT_EQ(outcome.failedPairs.front().failure, c.failure);
    EXPECT_EQ(outcome.failedPairs.front().reason, c.reason);

    QProcess batch;
    batch.start(ProgramToStart(QStringLiteral(GLYPHANE_BATCH)), {list});
    ASSERT_TRUE(batch.waitForFinished(60000)) << batch.errorString().toStdString();
    EXPECT_EQ(batch.exitCode(), 1);
    const bool imageNotRead = c.failure == PairFailure::kImageNotReadable;
    const QString expected = QStringLiteral("paire 1 : %1 (%2) : « %3 »\n")
                                 .arg(imageNotRead ? "image illisible" : "fichier non écrit",
                                      QString::fromUtf8(c.words), imageNotRead ? image : image + "_txt.png");
    EXPECT_EQ(QString::fromUtf8(batch.readAllStandardError()), expected);
    EXPECT_EQ(DescribeFailure(outcome.failedPairs.front()), expected.mid(10).chopped(1));
}

INSTANTIATE_TEST_SUITE_P(Reasons, FailureReasonTest, ::testing::ValuesIn(kReasonCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What stands where the list file is named, made in `folder`; the list's path.
struct ListCase {
    const char* name;
    bool asAnotherUser;  // root reads every file: the case is shown as nobody
    QString (*make)(const QString& folder);
    const char* words;   // between the parentheses
};

void PrintTo(const ListCase& c, std::ostream* out) { *out << c.name; }

QString ListMissing(const QString& folder) { return folder + "/absente.txt"; }
QString ListAFolder(const QString& folder) { return folder; }
QString ListADevice(const QString&) { return QStringLiteral("/dev/zero"); }

QString ListNotToBeRead(const QString& folder)
{
    const QString path = folder + "/liste.txt";
    EXPECT_TRUE(WriteList(path, "a.png Texte\n"));
    QFile::setPermissions(path, QFileDevice::WriteOwner);
    return path;
}

const ListCase kListCases[] = {
    {"Missing", false, ListMissing, "introuvable"},
    {"AFolder", false, ListAFolder, "est un dossier"},
    {"ADevice", false, ListADevice, "pas un fichier ordinaire"},
    {"MayNotBeRead", true, ListNotToBeRead, "accès refusé"},
};

class ListFailureTest : public ::testing::TestWithParam<ListCase> {};

// The window shows the system's own words alone, as it always has; glyphane-batch
// names the file and adds why, for a run and a dry run alike.
TEST_P(ListFailureTest, BatchAddsTheCauseToTheWindowsWords)
{
    const ListCase& c = GetParam();
    if (c.asAnotherUser && RerunAsUnprivilegedUser({QStringLiteral(GLYPHANE_BATCH)}))
        return;
    QTemporaryDir dir;
    const QString list = c.make(dir.path());

    RecordingReporter reporter;
    const RunOutcome outcome = RunOverlay(list, {"5", "5", "12", 0xFFFFFF}, reporter);
    EXPECT_FALSE(outcome.listRead);
    EXPECT_EQ(DescribeReason(outcome.listRefusal), QString::fromUtf8(c.words));
    EXPECT_EQ(std::count(reporter.calls.begin(), reporter.calls.end(), "ShowErrorBox(Erreur à l'ouverture du fichier)"),
              1);

    const QString expected =
        QStringLiteral("glyphane-batch : Erreur à l'ouverture du fichier « %1 » (%2)\n").arg(list, QString::fromUtf8(c.words));
    for (const QStringList& arguments : {QStringList{list}, QStringList{"--dry-run", list}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        QProcess batch;
        batch.start(ProgramToStart(QStringLiteral(GLYPHANE_BATCH)), arguments);
        ASSERT_TRUE(batch.waitForFinished(60000)) << batch.errorString().toStdString();
        EXPECT_EQ(batch.exitCode(), 2);
        EXPECT_EQ(QString::fromUtf8(batch.readAllStandardError()), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Causes, ListFailureTest, ::testing::ValuesIn(kListCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The pixels' memory refused, as under a limit on the process's address space: the
// image is refused for it and the run goes on to the next pair.
TEST(FailureReason, MemoryRefusedToAnImageIsItsReason)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit leaves";
#else
    QTemporaryDir dir;
    const QString large = dir.filePath("grande.png");
    ASSERT_TRUE(WriteBytes(large, PngDeclaring(15000, 15000)));  // 1.8 GB as decoded
    const QString small = Picture(dir.filePath("petite.png"));
    const QString list = dir.filePath("liste.txt");
    ASSERT_TRUE(WriteList(list, large.toStdString() + " Un\n" + small.toStdString() + " Deux\n"));
    QProcess batch;
    batch.start("prlimit", {"--as=1200000000", QStringLiteral(GLYPHANE_BATCH), "-j", "1", list});
    ASSERT_TRUE(batch.waitForFinished(60000));
    EXPECT_EQ(batch.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(batch.readAllStandardError()),
              QStringLiteral("paire 1 : image illisible (mémoire insuffisante) : « %1 »\n").arg(large));
    EXPECT_TRUE(QFile::exists(small + "_txt.png"));
#endif
}

} // namespace
