#include "support/printers.h"
#include "support/image_fixtures.h"
#include "support/recording_reporter.h"

#include "glyphane/output_name.h"
#include "glyphane/overlay_run.h"
#include "glyphane/run_share.h"
#include "run/pair_dependencies.h"
#include "run/parallel_pairs.h"

#include "glyphane/output_name.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <limits>
#include <map>

namespace {

using Dependencies = std::vector<std::vector<std::size_t>>;

// The folder "sub" of `dir`, and "lien", a symbolic link to it: one folder by two names.
bool MakeFolderAndLinkToIt(const QTemporaryDir& dir)
{
    return QDir(dir.path()).mkdir("sub") && QFile::link(dir.filePath("sub"), dir.filePath("lien"));
}

struct DependencyCase {
    const char* name;
    std::vector<const char*> images;  // relative to a temporary folder; "" for an empty path
    Dependencies expected;
};

void PrintTo(const DependencyCase& c, std::ostream* out) { *out << c.name; }

const DependencyCase kDependencyCases[] = {
    {"IndependentImages", {"a.png", "b.png", "sub/a.png"}, {{}, {}, {}}},
    {"SameImageTwice", {"a.png", "b.png", "a.png"}, {{}, {}, {0}}},
    {"ReadsAnEarlierOutput", {"a.png", "a.png_txt.png"}, {{}, {0}}},
    {"ReplacesAFileAnEarlierPairReads", {"a.png_txt.png", "a.png"}, {{}, {0}}},
    {"WaitsForEveryEarlierReader", {"a.png_txt.png", "b.png", "a.png_txt.png", "a.png"}, {{}, {}, {0}, {0, 2}}},
    {"ChainOfOutputs", {"a.png", "a.png_txt.png", "a.png"}, {{}, {0}, {0, 1}}},
    {"SpellingsOfOneFile", {"a.png", "./a.png", "sub/../a.png"}, {{}, {0}, {1}}},
    {"FolderThroughALink", {"sub/a.png", "b.png", "lien/a.png", "lien/a.png_txt.png", "sub/a.png"},
     {{}, {}, {0}, {2}, {2, 3}}},
    {"EmptyPathTouchesNothing", {"", "a.png", ""}, {{}, {}, {}}},
    // A JPEG kept as JPEG writes "_txt.jpg" instead of "_txt.png", which the pair
    // learns only from its image's content.
    {"ReadsAnEarlierJpegOutput", {"a.jpg", "a.jpg_txt.jpg"}, {{}, {0}}},
    {"ReplacesAJpegOutputAnEarlierPairReads", {"a.jpg_txt.jpg", "a.jpg"}, {{}, {0}}},
    // An image named as a JPEG output goes by its PNG twin's name, its own output not.
    {"ReadsTheOutputOfAJpegOutput", {"a.jpg_txt.jpg", "a.jpg_txt.jpg_txt.png"}, {{}, {0}}},
};

// Every file under one key, as if the keys of every two files collided: only their
// paths tell them apart.
std::uint64_t OneKeyForEveryFile(QByteArrayView) { return 0x2d06800538d394c2u; }

// The keys files are found by: the real ones, and colliding ones, with which the
// dependencies, the groups and the shares must be the same.
struct Keys {
    const char* name;
    FileKeyFunction key;
};
constexpr Keys kKeys[] = {{"FileKey", FileKey}, {"OneKeyForEveryFile", OneKeyForEveryFile}};

class PairDependenciesTest : public ::testing::TestWithParam<DependencyCase> {};

TEST_P(PairDependenciesTest, OrderEveryConflictAsTheListDoes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(MakeFolderAndLinkToIt(dir));
    PairList pairs;
    for (const char* image : GetParam().images)
        pairs.push_back({*image ? dir.filePath(image).toStdString() : std::string(), "t\n"});
    for (const Keys& keys : kKeys) {
        SCOPED_TRACE(keys.name);
        const Dependencies dependencies = PairDependencies(pairs, keys.key);
        EXPECT_EQ(dependencies, GetParam().expected);
        // A pair and those it waits for are of one group, and so of one share.
        const std::vector<std::size_t> groups = PairGroups(pairs, keys.key);
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            for (const std::size_t earlier : dependencies[i])
                EXPECT_EQ(groups[i], groups[earlier]) << i << " waits for " << earlier;
        }
    }
}

// Outputs placed in a folder of one's own: a kept JPEG there, « _txt.jpg », is
// the same file as the PNG twin PlaceOutputsIn names, so its reader waits for the
// pair that writes it, and the two are of one group.
TEST(PairDependencies, KeptJpegInTheOutputFolderIsItsPngTwin)
{
    QTemporaryDir dir;
    PairList pairs = {{dir.filePath("carte/a.jpg").toStdString(), "t\n"},
                      {dir.filePath("carte/b.png").toStdString(), "t\n"},
                      {dir.filePath("sortie/carte/a.jpg_txt.jpg").toStdString(), "t\n"}};
    PlaceOutputsIn(pairs, dir.filePath("sortie"));
    ASSERT_EQ(pairs[0].outputPath, dir.filePath("sortie/carte/a.jpg_txt.png").toStdString());
    for (const Keys& keys : kKeys) {
        SCOPED_TRACE(keys.name);
        EXPECT_EQ(PairDependencies(pairs, keys.key), (Dependencies{{}, {}, {0}}));
        EXPECT_EQ(PairGroups(pairs, keys.key), (std::vector<std::size_t>{0, 1, 0}));
    }
}

struct GroupCase {
    const char* name;
    std::vector<const char*> images;  // relative to a temporary folder; "" for an empty path
    std::vector<std::size_t> expected;
};

void PrintTo(const GroupCase& c, std::ostream* out) { *out << c.name; }

const GroupCase kGroupCases[] = {
    {"IndependentImages", {"a.png", "b.png", "sub/a.png"}, {0, 1, 2}},
    {"SameImageApart", {"a.png", "b.png", "a.png", "c.png"}, {0, 1, 0, 2}},
    {"ChainThroughOutputs", {"b.png", "a.png_txt.png", "c.png", "a.png"}, {0, 1, 2, 1}},
    {"ReadersOfOneOutputJoinItsWriter", {"x.png_txt.png", "y.png", "x.png_txt.png", "x.png"}, {0, 1, 0, 0}},
    {"SpellingsOfOneFile", {"sub/../a.png", "b.png", "./a.png"}, {0, 1, 0}},
    {"FolderThroughALink", {"sub/a.png", "sub/b.png", "lien/a.png", "c.png", "lien/b.png_txt.png", "sub/b.png"},
     {0, 1, 0, 2, 1, 1}},
    {"EmptyPathsAreGroupsOfTheirOwn", {"", "a.png", "", "a.png"}, {0, 1, 2, 1}},
    {"LaterPairJoinsTwoGroups", {"a.png", "b.png", "c.png", "a.png_txt.png"}, {0, 1, 2, 0}},
    {"ReaderOfAJpegOutputJoinsItsWriter", {"a.jpg_txt.jpg", "b.jpg", "a.jpg"}, {0, 1, 0}},
    {"ReaderOfAJpegOutputsOutputJoinsItsWriter", {"a.jpg_txt.jpg", "b.png", "a.jpg_txt.jpg_txt.png"}, {0, 1, 0}},
    // The last pair reads the first one's output and writes the third one's image:
    // the group it joins the two into keeps the first pair's number.
    {"LaterPairJoinsTwoGroupsThroughItsTwoFiles", {"w.png", "b.png", "w.png_txt.png_txt.png", "c.png", "w.png_txt.png"},
     {0, 1, 0, 2, 0}},
};

class PairGroupsTest : public ::testing::TestWithParam<GroupCase> {};

TEST_P(PairGroupsTest, JoinPairsThatTouchACommonFileNumberedInListOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(MakeFolderAndLinkToIt(dir));
    PairList pairs;
    for (const char* image : GetParam().images)
        pairs.push_back({*image ? dir.filePath(image).toStdString() : std::string(), "t\n"});
    for (const Keys& keys : kKeys) {
        SCOPED_TRACE(keys.name);
        EXPECT_EQ(PairGroups(pairs, keys.key), GetParam().expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, PairGroupsTest, ::testing::ValuesIn(kGroupCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The keys that decide the shares are the XXH3 hashes of the paths' UTF-8 bytes, as
// docs/cluster.md states, whatever machine or Qt computes them: these are the
// values Debian's xxhsum -H3 gives for the same bytes.
TEST(FileKey, IsTheXxh3HashOfThePathsUtf8Bytes)
{
    EXPECT_EQ(FileKey("/photos/a.jpg"), 0x3a38d7e937617e89u);
    EXPECT_EQ(FileKey(QStringLiteral("/photos/été.jpg_txt.png").toUtf8()), 0x9f7c5e6af773795eu);
    EXPECT_EQ(FileKey(""), 0x2d06800538d394c2u);
}

// Groups are dealt in turn, the first to share 1: with 3 groups in 2 shares, share
// 1 gets the first and third.
TEST(PairsOfShare, DealsGroupsInTurn)
{
    QTemporaryDir dir;
    PairList pairs;
    for (const char* image : {"a.png", "b.png", "a.png", "c.png", "b.png_txt.png"})
        pairs.push_back({dir.filePath(image).toStdString(), "t\n"});
    EXPECT_EQ(PairsOfShare(pairs, {1, 2}), (std::vector<std::size_t>{0, 2, 3}));
    EXPECT_EQ(PairsOfShare(pairs, {2, 2}), (std::vector<std::size_t>{1, 4}));
    EXPECT_EQ(PairsOfShare(pairs, {1, 1}), (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(PairsOfShare(pairs, {4, 4}), std::vector<std::size_t>{});
}

// The count a run shows once it has read its list, for the whole list and for
// one of several shares, two as well as 64, an empty one too.
struct CountTextCase {
    const char* name;
    std::size_t pairCount;
    std::size_t sharePairs;
    RunShare share;
    const char* expected;
};

void PrintTo(const CountTextCase& c, std::ostream* out) { *out << c.name; }

const CountTextCase kCountTextCases[] = {
    {"WholeList", 40, 40, {1, 1}, "40 paires image/texte trouvées"},
    {"OneOfTwoShares", 40, 21, {1, 2}, "40 paires image/texte trouvées, dont 21 pour la part 1/2"},
    {"OneOf64Shares", 1000000, 15625, {3, 64}, "1000000 paires image/texte trouvées, dont 15625 pour la part 3/64"},
    {"EmptyShare", 6, 0, {7, 7}, "6 paires image/texte trouvées, dont 0 pour la part 7/7"},
};

class PairCountTextTest : public ::testing::TestWithParam<CountTextCase> {};

TEST_P(PairCountTextTest, SaysHowManyPairsTheShareHas)
{
    const CountTextCase& c = GetParam();
    EXPECT_EQ(PairCountText(c.pairCount, c.sharePairs, c.share), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Shares, PairCountTextTest, ::testing::ValuesIn(kCountTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Files whose keys collide land in the shares their paths give, as PairsOfShare
// deals the groups.
TEST(PairsOfShare, DealsFilesWhoseKeysCollideByTheirPaths)
{
    QTemporaryDir dir;
    PairList pairs;
    for (const char* image : {"a.png", "b.png", "a.png", "c.png", "b.png_txt.png"})
        pairs.push_back({dir.filePath(image).toStdString(), "t\n"});
    const std::vector<std::size_t> groups = PairGroups(pairs, OneKeyForEveryFile);
    for (const RunShare share : {RunShare{1, 2}, RunShare{2, 2}, RunShare{3, 4}})
        EXPECT_EQ(DealGroups(groups, share), PairsOfShare(pairs, share)) << share.number << "/" << share.count;
    EXPECT_EQ(DealGroups(groups, {1, 2}), (std::vector<std::size_t>{0, 2, 3}));
}

INSTANTIATE_TEST_SUITE_P(Lists, PairDependenciesTest, ::testing::ValuesIn(kDependencyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The images in `folder` by name, as SHA-256 sums of their bytes.
std::map<std::string, std::string> ImagesIn(const QString& folder)
{
    std::map<std::string, std::string> files;
    QDirIterator it(folder, {"*.png"}, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        QFile file(it.next());
        file.open(QIODevice::ReadOnly);
        files[file.fileName().section('/', -1).toStdString()] =
            QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex().toStdString();
    }
    return files;
}

// The same list, with its conflicts, run one pair at a time and four at a time in
// two copies of one folder: every file left must be the same, byte for byte.
TEST(ParallelRun, LeavesTheFilesOfARunOnePairAtATime)
{
    QTemporaryDir one, four, tight;
    std::map<QTemporaryDir*, RecordingReporter> reporters;
    // The tight budget holds two of these pictures' pairs at most.
    const std::pair<RunResources, QTemporaryDir*> runs[] = {
        {{1}, &one}, {{4}, &four}, {{4, 2 * 2 * 167 * 90 * 4}, &tight}};
    for (const auto& [resources, dir] : runs) {
        for (int i = 0; i < 8; ++i)
            ASSERT_TRUE(WriteImage(MakePicture(160 + i, 90, 96), dir->filePath(QStringLiteral("p%1.png").arg(i)), "png"));
        const auto line = [&](const QString& name, const std::string& text) {
            return dir->filePath(name).toStdString() + " " + text + "\n";
        };
        std::string list = line("p0.png", "Un") + line("p0.png_txt.png", "Deux") + line("p0.png", "Trois")
            + line("missing.png", "X") + line("p1.png_txt.png", "Avant") + line("p1.png", "Après");
        for (int round = 0; round < 3; ++round) {
            for (int i = 2; i < 8; ++i)
                list += line(QStringLiteral("p%1.png").arg(i), "Tour " + std::to_string(round));
        }
        ASSERT_TRUE(WriteList(dir->filePath("list.txt"), list));
        reporters[dir].Keep(
            RunOverlay(dir->filePath("list.txt"), {"4", "4", "14", 0x00FFFF}, reporters[dir], resources));
    }
    EXPECT_EQ(ImagesIn(one.path()), ImagesIn(four.path()));
    EXPECT_EQ(ImagesIn(one.path()), ImagesIn(tight.path()));
    EXPECT_EQ(ImagesIn(four.path()).size(), 8u + 9u);  // 8 sources; p1.png_txt.png is read before it exists
    EXPECT_EQ(reporters[&one].failures, reporters[&four].failures);
    EXPECT_EQ(reporters[&one].failures, reporters[&tight].failures);
    EXPECT_EQ(reporters[&four].calls.back(), "SetProgressPos(24)");
    EXPECT_EQ(reporters[&tight].calls.back(), "SetProgressPos(24)");
}

// A list with what makes shares hard: the same image twice, images that are
// other pairs' outputs (before and after they are written), missing files and an
// empty path, independent pairs between them, and last an image named again
// through a link to its folder, whose output is the one that must stay.
std::string HardListIn(const QString& folder)
{
    const auto line = [&](const QString& name, const std::string& text) {
        return QDir(folder).filePath(name).toStdString() + " " + text + "\n";
    };
    std::string list = line("p0.png", "Un") + line("p0.png_txt.png", "Deux") + line("p0.png", "Trois")
        + line("missing.png", "X") + line("p1.png_txt.png", "Avant") + line("p1.png", "Après") + "\n"
        + line("p0.png_txt.png_txt.png", "Trois fois");
    for (int round = 0; round < 2; ++round) {
        for (int i = 2; i < 8; ++i)
            list += line(QStringLiteral("p%1.png").arg(i), "Tour " + std::to_string(round));
    }
    return list + line("p5.png_txt.png", "Fin") + line("absent/p9.png", "Y") + line("ici/p3.png", "Par le lien");
}

// The folder's own link to itself, "ici", through which HardListIn names an image.
bool LinkToItself(const QTemporaryDir& dir)
{
    return QFile::link(dir.path(), dir.filePath("ici"));
}

struct ShareCount {
    unsigned count;
};

void PrintTo(const ShareCount& shares, std::ostream* out) { *out << shares.count << " shares"; }

class SharedRunTest : public ::testing::TestWithParam<ShareCount> {};

// The shares of one list, run last to first, some side by side and some one pair
// at a time, leave the files of one run over the whole list, byte for byte, and
// name its failures by the same numbers.
TEST_P(SharedRunTest, SharesLeaveTheFilesOfOneRun)
{
    QTemporaryDir one, shared;
    for (QTemporaryDir* dir : {&one, &shared}) {
        for (int i = 0; i < 8; ++i)
            ASSERT_TRUE(WriteImage(MakePicture(160 + i, 90, 96), dir->filePath(QStringLiteral("p%1.png").arg(i)), "png"));
        ASSERT_TRUE(WriteList(dir->filePath("list.txt"), HardListIn(dir->path())));
        ASSERT_TRUE(LinkToItself(*dir));
    }
    RecordingReporter whole;
    whole.Keep(RunOverlay(one.filePath("list.txt"), {"4", "4", "14", 0x00FFFF}, whole));
    ASSERT_FALSE(whole.failures.empty());

    const unsigned count = GetParam().count;
    std::vector<std::pair<std::size_t, PairFailure>> failures;
    std::size_t pairsDone = 0;
    for (unsigned number = count; number >= 1; --number) {
        RecordingReporter reporter;
        const RunOutcome outcome = RunOverlay(shared.filePath("list.txt"), {"4", "4", "14", 0x00FFFF}, reporter,
                                              {number % 2 == 0 ? 3u : 1u, std::nullopt, {number, count}});
        reporter.Keep(outcome);
        failures.insert(failures.end(), reporter.failures.begin(), reporter.failures.end());
        EXPECT_EQ(outcome.pairCount, 23u);
        EXPECT_EQ(outcome.pairsDone, outcome.pairsToDo);
        pairsDone += outcome.pairsDone;
    }
    std::sort(failures.begin(), failures.end());
    EXPECT_EQ(ImagesIn(shared.path()), ImagesIn(one.path()));
    EXPECT_EQ(failures, whole.failures);
    EXPECT_EQ(pairsDone, 23u);
}

INSTANTIATE_TEST_SUITE_P(Counts, SharedRunTest, ::testing::Values(ShareCount{1}, ShareCount{2}, ShareCount{4}, ShareCount{7}));

// Reports the first position by waiting, up to a limit, for every output of the
// list to be written, as a reporter that must wait for a busy window would.
class WaitingReporter : public RecordingReporter {
public:
    explicit WaitingReporter(QStringList outputs) : outputs_(std::move(outputs)) {}

    void SetProgressPos(std::size_t position) override
    {
        RecordingReporter::SetProgressPos(position);
        if (position == 0 || waited_)
            return;
        waited_ = true;
        QDeadlineTimer limit(20000);
        while (!limit.hasExpired() && !AllWritten())
            QThread::msleep(10);
        othersWentOn = AllWritten();
    }

    bool othersWentOn = false;

private:
    bool AllWritten() const
    {
        return std::all_of(outputs_.begin(), outputs_.end(), [](const QString& output) { return QFileInfo::exists(output); });
    }

    QStringList outputs_;
    bool waited_ = false;
};

TEST(ParallelRun, WorkersGoOnWhileTheReporterIsBusy)
{
    QTemporaryDir dir;
    std::string list;
    QStringList outputs;
    for (int i = 0; i < 3; ++i) {
        const QString image = dir.filePath(QStringLiteral("p%1.png").arg(i));
        ASSERT_TRUE(WriteImage(MakePicture(64, 32, 96), image, "png"));
        list += image.toStdString() + " T\n";
        outputs.append(image + "_txt.png");
    }
    ASSERT_TRUE(WriteList(dir.filePath("list.txt"), list));
    WaitingReporter reporter(outputs);
    const RunOutcome outcome = RunOverlay(dir.filePath("list.txt"), {"1", "1", "8", 0}, reporter, {2});
    EXPECT_TRUE(reporter.othersWentOn);
    EXPECT_TRUE(outcome.AllWritten());
    EXPECT_EQ(reporter.calls.back(), "SetProgressPos(3)");
}

// Every position reported rises, whatever order the pairs end in.
TEST(ParallelRun, PositionsRiseToThePairCount)
{
    QTemporaryDir dir;
    std::string list;
    for (int i = 0; i < 12; ++i) {
        const QString image = dir.filePath(QStringLiteral("p%1.png").arg(i));
        ASSERT_TRUE(WriteImage(MakePicture(40 + 30 * (i % 3), 30, 96), image, "png"));
        list += image.toStdString() + " T\n";
    }
    ASSERT_TRUE(WriteList(dir.filePath("list.txt"), list));
    RecordingReporter reporter;
    const RunOutcome outcome = RunOverlay(dir.filePath("list.txt"), {"1", "1", "8", 0}, reporter, {3});
    std::vector<std::size_t> positions;
    for (const std::string& call : reporter.calls) {
        if (call.starts_with("SetProgressPos("))
            positions.push_back(std::stoul(call.substr(15)));
    }
    ASSERT_FALSE(positions.empty());
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_EQ(std::adjacent_find(positions.begin(), positions.end()), positions.end());
    EXPECT_EQ(positions.back(), 12u);
    EXPECT_EQ(outcome.pairsDone, 12u);
}

// Asks the run to stop once `after` pairs are reported done.
class StoppingReporter : public RecordingReporter {
public:
    StoppingReporter(RunStop& stop, std::size_t after) : stop_(stop), after_(after) {}

    void SetProgressPos(std::size_t position) override
    {
        RecordingReporter::SetProgressPos(position);
        if (position >= after_)
            stop_.Request();
    }

private:
    RunStop& stop_;
    std::size_t after_;
};

struct StopCase {
    const char* name;
    RunResources resources;
    // Each pair reads the output of the one before: every pair but the first waits
    // for another, and a stop finds pairs waiting on pairs that never start.
    bool chained;
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

const StopCase kStopCases[] = {
    {"OnePairAtATime", {1}, false},
    {"SideBySide", {2}, false},
    {"WaitingForMemory", {4, 1}, false},
    {"WaitingForEarlierPairs", {4}, true},
    {"WaitingForEarlierPairsAndMemory", {4, 1}, true},
};

class StoppedRunTest : public ::testing::TestWithParam<StopCase> {};

// A stop starts no further pair and leaves every output it wrote whole, one pair at
// a time as side by side, with pairs waiting for memory or for the pairs they
// depend on: those are released, so the run ends, and are not counted as done.
TEST_P(StoppedRunTest, FinishesThePairsUnderWayAndStartsNoOther)
{
    const RunResources resources = GetParam().resources;
    QTemporaryDir dir;
    std::string list;
    QString image = dir.filePath("p0.png");
    for (int i = 0; i < 10; ++i) {
        if (i == 0 || !GetParam().chained) {
            image = dir.filePath(QStringLiteral("p%1.png").arg(i));
            ASSERT_TRUE(WriteImage(MakePicture(80, 40, 96), image, "png"));
        } else {
            image += "_txt.png";
        }
        list += image.toStdString() + " T\n";
    }
    ASSERT_TRUE(WriteList(dir.filePath("list.txt"), list));
    RunStop stop;
    StoppingReporter reporter(stop, 2);
    const RunOutcome outcome = RunOverlay(dir.filePath("list.txt"), {"1", "1", "8", 0}, reporter, resources, &stop);
    EXPECT_TRUE(outcome.listRead);
    EXPECT_EQ(outcome.pairCount, 10u);
    // Side by side, position 2 is reported once two pairs are done; one at a time,
    // as the second starts, whose decode the stop then gives up.
    EXPECT_GE(outcome.pairsDone, resources.jobs == 1 ? 1u : 2u);
    EXPECT_LE(outcome.pairsDone, 2u + resources.jobs);
    EXPECT_TRUE(outcome.failedPairs.empty());
    const QStringList outputs = QDir(dir.path()).entryList({"*_txt.png"}, QDir::Files);
    EXPECT_EQ(static_cast<std::size_t>(outputs.size()), outcome.pairsDone);
    for (const QString& output : outputs)
        EXPECT_EQ(ReadBack(dir.filePath(output)).size(), QSize(80, 40)) << output.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList({".glyphane-*"}, QDir::Files | QDir::Hidden), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Runs, StoppedRunTest, ::testing::ValuesIn(kStopCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The threads each pair may save on, as asked once every pair of the list has
// started and once `awaited` are given (at most 10 s), and before any ends.
std::vector<unsigned> SaveThreadsSeen(std::size_t pairCount, unsigned jobs, unsigned awaited)
{
    QTemporaryDir dir;
    PairList pairs;
    for (std::size_t i = 0; i < pairCount; ++i)
        pairs.push_back({dir.filePath(QStringLiteral("p%1.png").arg(i)).toStdString(), "T\n"});
    std::vector<unsigned> seen(pairCount, 0);
    std::atomic<std::size_t> started = 0;
    std::atomic<std::size_t> asked = 0;
    const PairWork work = [&](const ImageTextPair& pair, const RunTools&, const SaveThreads& threads) {
        ++started;
        const QDeadlineTimer deadline(10000);
        while ((started < pairCount || threads() < awaited) && !deadline.hasExpired())
            QThread::msleep(1);
        const std::size_t index = &pair - pairs.data();
        seen[index] = threads();
        ++asked;
        while (asked < pairCount && !deadline.hasExpired())
            QThread::msleep(1);
        return PairResult{};
    };
    RecordingReporter reporter;
    const RunStop stop;
    RunOutcome outcome;
    OverlayPairsInParallel(pairs, RunTools{ParseOverlaySettings({"1", "1", "8", 0})}, jobs,
                           std::numeric_limits<std::uint64_t>::max(), reporter, stop, outcome, work);
    return seen;
}

// A pair saves on its own thread while every worker has a pair, and on the
// threads of the workers that found none left too: a list of one uses every core.
TEST(ParallelRun, SavesOnTheThreadsOfWorkersLeftWithoutAPair)
{
    EXPECT_EQ(SaveThreadsSeen(1, 4, 4), std::vector<unsigned>{4});
    EXPECT_EQ(SaveThreadsSeen(2, 2, 1), (std::vector<unsigned>{1, 1}));
    EXPECT_EQ(SaveThreadsSeen(3, 4, 2), (std::vector<unsigned>{2, 2, 2}));
}

} // namespace
