// Ctrl+C and SIGTERM stop glyphane-batch in the middle of a long decode: a blank
// fax page of 240 megapixels takes seconds to decode, and is not waited for.
#include "support/printers.h"
#include "support/image_fixtures.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <optional>

#include <unistd.h>

namespace {

// The child's resident memory, in bytes, from what Linux says of it.
std::optional<qint64> ResidentBytes(qint64 pid)
{
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!statm.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2)
        return std::nullopt;
    return fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE);
}

struct SignalCase {
    const char* name;
    int signalNumber;
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class DecodeStopTest : public ::testing::TestWithParam<SignalCase> {};

// The decoded image's pages are taken as its rows are written: once the program
// holds 200 MB more than a small run does, the page (960 MB decoded) is being
// decoded, far from its end. A decode that ignored the signal would end, and the
// pair be written: « 1 images sur 1 incrustées ».
TEST_P(DecodeStopTest, SignalDuringADecodeStopsItAndWritesNothing)
{
    QTemporaryDir dir;
    const QString page = dir.filePath("page.tif");
    ASSERT_TRUE(WriteBlankFaxPage(16000, 15000, page));
    const QString list = dir.filePath("liste.txt");
    ASSERT_TRUE(WriteList(list, page.toStdString() + " Texte\n"));
    QProcess batch;
    batch.start(QStringLiteral(GLYPHANE_BATCH), {list});
    ASSERT_TRUE(batch.waitForStarted());
    constexpr qint64 kDecoding = 200 * 1024 * 1024;
    const QDeadlineTimer patience(60000);
    std::optional<qint64> resident;
    while ((resident = ResidentBytes(batch.processId())) && *resident < kDecoding && !patience.hasExpired())
        QThread::msleep(5);
    ASSERT_TRUE(resident && *resident >= kDecoding) << "the page was never decoded";
    ASSERT_EQ(::kill(static_cast<pid_t>(batch.processId()), GetParam().signalNumber), 0);
    ASSERT_TRUE(batch.waitForFinished(60000));
    EXPECT_EQ(batch.exitCode(), 128 + GetParam().signalNumber);
    EXPECT_EQ(QString::fromUtf8(batch.readAllStandardError()),
              QStringLiteral("glyphane-batch : interrompu : 0 images sur 1 incrustées\n"));
    EXPECT_FALSE(QFileInfo::exists(page + "_txt.png"));
}

INSTANTIATE_TEST_SUITE_P(Signals, DecodeStopTest,
                         ::testing::Values(SignalCase{"Interrupt", SIGINT}, SignalCase{"Terminate", SIGTERM}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
