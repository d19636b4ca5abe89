#include "support/printers.h"
#include "glyphane/list_file.h"

#include "support/unprivileged_rerun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

using Pairs = std::vector<ImageTextPair>;

struct ReadCase {
    const char* name;
    std::string bytes;
    Pairs expected;
};

void PrintTo(const ReadCase& readCase, std::ostream* out) { *out << readCase.name; }

std::string Repeat(char byte, std::size_t count) { return std::string(count, byte); }

// "a b" padded with 'x' to exactly `size` bytes.
std::string LineOfSize(std::size_t size) { return "a b" + Repeat('x', size - 3); }

// The reader takes the file 64 KiB at a time.
constexpr std::size_t kReadBufferBytes = 64 * 1024;

// Lines "a bxx…x\n" of at most 1003 bytes filling `bytes`, which must be 4 or more.
std::string FillerLines(std::size_t bytes, Pairs& pairs)
{
    std::string lines;
    while (bytes > 0) {
        const std::size_t line = bytes >= 1004 + 4 ? 1000 : bytes;
        lines += LineOfSize(line - 1) + "\n";
        pairs.push_back({"a", LineOfSize(line - 1).substr(2) + "\n"});
        bytes -= line;
    }
    return lines;
}

// A list whose line "c d" ends with CR LF, the CR at byte `offset` of the file,
// and a line after it.
ReadCase CrLfAt(const char* name, std::size_t offset)
{
    ReadCase read{name, {}, {}};
    read.bytes = FillerLines(offset - 3, read.expected) + "c d\r\ne f\n";
    read.expected.push_back({"c", "d\n"});
    read.expected.push_back({"e", "f\n"});
    return read;
}

const ReadCase kReadCases[] = {
    {"EmptyFile", "", {}},
    {"PathSpaceText", "/p/a.jpg hello\n", {{"/p/a.jpg", "hello\n"}}},
    {"CrLfBecomesLf", "/p/a.jpg hello\r\n", {{"/p/a.jpg", "hello\n"}}},
    {"LoneCrSeparates", "/p/a.jpg\rhello\n", {{"/p/a.jpg", "hello\n"}}},
    {"LoneCrStaysInText", "a b\rc\n", {{"a", "b\rc\n"}}},
    {"TabSeparates", "a\tb\n", {{"a", "b\n"}}},
    {"VerticalTabSeparates", "a\vb\n", {{"a", "b\n"}}},
    {"FormFeedSeparates", "a\fb\n", {{"a", "b\n"}}},
    {"SecondSpaceBelongsToText", "a  b\n", {{"a", " b\n"}}},
    {"SpaceInPathCutsIt", "/my photos/a.jpg t\n", {{"/my", "photos/a.jpg t\n"}}},
    {"PathOnly", "/p/a.jpg\n", {{"/p/a.jpg", ""}}},
    {"EmptyLine", "\n", {{"", ""}}},
    {"LeadingSpace", " text\n", {{"", "text\n"}}},
    {"HighBytesNeverSeparate", "/p/\xc3\xa9t\xc3\xa9\xa0x.jpg \xe2\x82\xac\n",
     {{"/p/\xc3\xa9t\xc3\xa9\xa0x.jpg", "\xe2\x82\xac\n"}}},
    {"ByteOrderMarkStartsPath", "\xef\xbb\xbf/p/a.jpg t\n", {{"\xef\xbb\xbf/p/a.jpg", "t\n"}}},
    {"ZeroByteFirstGivesNoPair", std::string("\0a b\n", 5), {}},
    {"ZeroByteBeforeSeparatorGivesNoPair", std::string("ab\0 c\n", 6), {}},
    {"ZeroByteEndsText", std::string("a bc\0d\n", 7), {{"a", "bc"}}},
    {"SubEndsData", "a b\n\x1a" "c d\n", {{"a", "b\n"}}},
    {"SubCutsLastLine", "a b\nc d\x1a" "e\n", {{"a", "b\n"}, {"c", "d"}}},
    {"SameLineTwice", "a b\na b\n", {{"a", "b\n"}, {"a", "b\n"}}},
    {"LastLineWithoutLf", "a b\nc d", {{"a", "b\n"}, {"c", "d"}}},
    {"LastPathWithoutLf", "a b\n/p/c.jpg", {{"a", "b\n"}, {"/p/c.jpg", ""}}},
    // Its end separates as an LF would: what follows a zero byte is not shown.
    {"ZeroByteInLastPathGivesNoPair", std::string("a b\n/p/c\0.jpg", 13), {{"a", "b\n"}}},
    {"LoneCrAtEnd", "a b\r", {{"a", "b\r"}}},
    {"Line1021PlusLfIsWhole", LineOfSize(1021) + "\n", {{"a", LineOfSize(1021).substr(2) + "\n"}}},
    {"Line1022PlusLfLeavesLfAlone", LineOfSize(1022) + "\n",
     {{"a", LineOfSize(1022).substr(2)}, {"", ""}}},
    {"Line1023IsCut", LineOfSize(1023) + "\n", {{"a", LineOfSize(1022).substr(2)}, {"x", ""}}},
    {"CrLfCountsAsOneByteBeforeTheCut", LineOfSize(1021) + "\r\n",
     {{"a", LineOfSize(1021).substr(2) + "\n"}}},
    {"CrLfSplitByTheCut", LineOfSize(1022) + "\r\nc d\n",
     {{"a", LineOfSize(1022).substr(2)}, {"", ""}, {"c", "d\n"}}},
    {"CutPieceWithoutSeparatorGivesNoPair", Repeat('p', 1022) + "q r\n", {{"q", "r\n"}}},
    // CR LF around the end of the first read and of the second: the CR last of one
    // read and the LF first of the next is one line's end, not two.
    CrLfAt("CrLfEndsTheFirstRead", kReadBufferBytes - 2),
    CrLfAt("CrLfAcrossTheFirstRead", kReadBufferBytes - 1),
    CrLfAt("CrLfStartsTheSecondRead", kReadBufferBytes),
    CrLfAt("CrLfAcrossTheSecondRead", 2 * kReadBufferBytes - 1),
};

class ReadPairListTest : public ::testing::TestWithParam<ReadCase> {
protected:
    QString Write(const std::string& bytes)
    {
        const QString path = dir_.filePath("list.txt");
        QFile file(path);
        // EXPECT, not ASSERT: a fatal assertion needs a function returning void.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The bytes may still be buffered here; the destructor of `file` flushes and closes it
        // before the caller uses the path.
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return path;
    }

    QTemporaryDir dir_;
};

TEST_P(ReadPairListTest, YieldsThePairsOfItsLines)
{
    OrRefusal<ListReading> reading = ReadPairList(Write(GetParam().bytes));
    ASSERT_TRUE(reading);
    EXPECT_TRUE(reading->file.IsOpen());
    EXPECT_EQ(reading->pairs, GetParam().expected);
}

// The row's name becomes the test's suffix, so it must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Lines, ReadPairListTest, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadPairList, ReadsAListWithAnAccentedName)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromUtf8("liste é.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a b\n");
    file.close();
    OrRefusal<ListReading> reading = ReadPairList(path);
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->pairs, (Pairs{{"a", "b\n"}}));
}

// Root reads every file: a case of a refused permission is shown as nobody. A read
// that fails is shown on Linux's /proc.
enum class Needs { kNothing, kUnprivilegedUser, kProc };

// What stands under the list's name, made in `folder`; the name to read.
struct UnreadableList {
    const char* name;
    Needs needs;
    QString (*make)(const QString& folder);
    FailureReason reason;
};

void PrintTo(const UnreadableList& c, std::ostream* out) { *out << c.name; }

QString WithoutName(const QString&) { return {}; }
QString Missing(const QString& folder) { return folder + "/absente.txt"; }
QString AFolder(const QString& folder) { return folder; }
QString Zeros(const QString&) { return QStringLiteral("/dev/zero"); }
// Reading its first page, which no process maps, fails with EIO.
QString FailingOnRead(const QString&) { return QStringLiteral("/proc/self/mem"); }

QString AFifo(const QString& folder)
{
    const QString fifo = folder + "/fifo";
    EXPECT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    return fifo;
}

// The system takes a name up to its NUL: this one would read "a".
QString WithANul(const QString& folder)
{
    QFile(folder + "/a").open(QIODevice::WriteOnly);
    return folder + "/a" + QChar(0) + "b";
}

QString NotToBeRead(const QString& folder)
{
    const QString path = folder + "/liste.txt";
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a b\n");
    file.close();
    EXPECT_TRUE(file.setPermissions(QFileDevice::WriteOwner));
    return path;
}

const UnreadableList kUnreadableLists[] = {
    {"NoName", Needs::kNothing, WithoutName, FailureCause::kNoFileName},
    {"Missing", Needs::kNothing, Missing, FailureCause::kNotFound},
    {"NameWithANul", Needs::kNothing, WithANul, FailureCause::kNotFound},
    {"AFolder", Needs::kNothing, AFolder,
     FailureReason(FailureCause::kSystemMessage, 0, QStringLiteral("est un dossier"))},
    {"AFifo", Needs::kNothing, AFifo, FailureCause::kNotARegularFile},
    {"ADevice", Needs::kNothing, Zeros, FailureCause::kNotARegularFile},
    {"MayNotBeRead", Needs::kUnprivilegedUser, NotToBeRead, FailureCause::kAccessDenied},
    {"ReadFails", Needs::kProc, FailingOnRead,
     FailureReason(FailureCause::kSystemMessage, 0, QStringLiteral("Erreur d'entrée/sortie"))},
};

class UnreadableListTest : public ::testing::TestWithParam<UnreadableList> {};

TEST_P(UnreadableListTest, IsRefusedWithItsCause)
{
    if (GetParam().needs == Needs::kUnprivilegedUser && RerunAsUnprivilegedUser())
        return;
    if (GetParam().needs == Needs::kProc && !QFile::exists(QStringLiteral("/proc/self/mem")))
        GTEST_SKIP() << "no /proc here";
    QTemporaryDir dir;
    const OrRefusal<ListReading> reading = ReadPairList(GetParam().make(dir.path()));
    ASSERT_FALSE(reading);
    EXPECT_EQ(reading.Refusal(), GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(Causes, UnreadableListTest, ::testing::ValuesIn(kUnreadableLists),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadPairList, DoesNotTrimTheName)
{
    QTemporaryDir dir;
    // An empty list reads successfully, so a trimmed name would show up as a success below.
    QFile(dir.filePath("list.txt")).open(QIODevice::WriteOnly);
    EXPECT_FALSE(ReadPairList(dir.filePath("list.txt") + " "));
    EXPECT_FALSE(ReadPairList(" " + dir.filePath("list.txt")));
}

TEST(ReadPairList, ReadsManyLinesAcrossBufferBoundaries)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("list.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    Pairs expected;
    for (int i = 0; i < 20000; ++i) {
        const std::string image = "/photos/img" + std::to_string(i) + ".jpg";
        const std::string text = "l\xc3\xa9gende " + std::to_string(i) + "\n";
        file.write((image + " " + text).c_str());
        if (i % 7 == 0)
            file.write("\r\n");  // CR LF pairs land on every offset of the read buffer
        expected.push_back({image, text});
        if (i % 7 == 0)
            expected.push_back({"", ""});
    }
    file.close();
    OrRefusal<ListReading> reading = ReadPairList(path);
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->pairs, expected);
}

} // namespace
