#include "support/image_fixtures.h"
#include "support/recording_reporter.h"

#include "glyphane/utf8_text.h"
#include "image/declared_size.h"
#include "run/parallel_pairs.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <limits>
#include <mutex>

namespace {

struct DeclaredCase {
    const char* name;
    std::function<bool(const QString& path)> write;  // none: no file at all
    std::uint64_t expected;
};

void PrintTo(const DeclaredCase& c, std::ostream* out) { *out << c.name; }

// Twice the image as the loader decodes it, 4 bytes a pixel, 8 for 16-bit sources;
// two and a half times with alpha.
const DeclaredCase kDeclaredCases[] = {
    {"Jpeg", [](const QString& p) { return WriteImage(MakePicture(300, 200, 96), p, "jpg"); }, 2 * 300 * 200 * 4},
    {"Png", [](const QString& p) { return WriteImage(MakePicture(301, 199, 96), p, "png"); }, 2 * 301 * 199 * 4},
    {"SixteenBitPng",
     [](const QString& p) { return WriteImage(MakePicture(300, 200, 96, QImage::Format_RGBX64), p, "png"); },
     2 * 300 * 200 * 8},
    {"PngWithAlpha",
     [](const QString& p) { return WriteImage(MakePicture(300, 200, 96, QImage::Format_ARGB32), p, "png"); },
     300 * 200 * 4 * 5 / 2},
    {"SixteenBitPngWithAlpha",
     [](const QString& p) { return WriteImage(MakePicture(300, 200, 96, QImage::Format_RGBA64), p, "png"); },
     300 * 200 * 8 * 5 / 2},
    {"GreyPng",
     [](const QString& p) { return WriteImage(MakePicture(64, 50, 96).convertToFormat(QImage::Format_Grayscale8), p, "png"); },
     2 * 64 * 50 * 4},
    {"Bmp", [](const QString& p) { return WriteImage(MakePicture(120, 80, 96), p, "bmp"); }, 2 * 120 * 80 * 4},
    // Qt declares every GIF as ARGB32: it may have a transparent colour.
    {"Gif", [](const QString& p) { return WriteGif(MakePicture(40, 30, 96), p); }, 40 * 30 * 4 * 5 / 2},
    {"NotAnImage", [](const QString& p) { return WriteList(p, "pas une image\n"); }, 0},
    {"Missing", nullptr, 0},
};

class ExpectedMemoryTest : public ::testing::TestWithParam<DeclaredCase> {};

TEST_P(ExpectedMemoryTest, ComesFromTheDeclaredSize)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("image");
    if (GetParam().write) {
        ASSERT_TRUE(GetParam().write(path));
    }
    EXPECT_EQ(ExpectedMemoryToCaption(path), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Files, ExpectedMemoryTest, ::testing::ValuesIn(kDeclaredCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Watches the pairs under way from the work each worker does: at each pair's
// start, how many are under way and the memory they are expected to hold.
class UnderWayWatch {
public:
    explicit UnderWayWatch(std::uint64_t budget) : budget_(budget) {}

    PairWork Work()
    {
        return [this](const ImageTextPair& pair, const OverlayTools& tools, const SaveThreads& threads) {
            const std::uint64_t memory = ExpectedMemoryToCaption(TextFromUtf8(pair.imagePath));
            Start(memory);
            const PairResult result = OverlayPair(pair, tools, threads);
            End(memory);
            return result;
        };
    }

    std::size_t mostAtOnce = 0;
    bool overBudget = false;  // a pair started beside others beyond the budget

private:
    void Start(std::uint64_t memory)
    {
        const std::lock_guard lock(mutex_);
        ++underWay_;
        memory_ += memory;
        mostAtOnce = std::max(mostAtOnce, underWay_);
        if (underWay_ > 1 && memory_ > budget_)
            overBudget = true;
    }

    void End(std::uint64_t memory)
    {
        const std::lock_guard lock(mutex_);
        --underWay_;
        memory_ -= memory;
    }

    const std::uint64_t budget_;
    std::mutex mutex_;
    std::size_t underWay_ = 0;
    std::uint64_t memory_ = 0;
};

constexpr int kLargeWidth = 1000, kLargeHeight = 700, kSmallWidth = 300, kSmallHeight = 200;
constexpr std::uint64_t kLarge = 2 * kLargeWidth * kLargeHeight * 4;
constexpr std::uint64_t kSmall = 2 * kSmallWidth * kSmallHeight * 4;

struct BudgetCase {
    const char* name;
    std::uint64_t budget;
    std::size_t mostAtOnce;  // the most pairs that may be under way together
};

void PrintTo(const BudgetCase& c, std::ostream* out) { *out << c.name; }

const BudgetCase kBudgetCases[] = {
    {"SmallerThanEveryImage", 1, 1},
    {"OneSmallImage", kSmall, 1},
    {"TwoSmallImages", 2 * kSmall + kSmall / 2, 2},
    {"OneLargeImage", kLarge, 4},
    {"Unbounded", std::numeric_limits<std::uint64_t>::max(), 4},
};

class MemoryBudgetTest : public ::testing::TestWithParam<BudgetCase> {};

// Large and small images on four threads: each pair starts only while the pairs
// under way, itself included, fit within the budget, or alone; every pair runs.
TEST_P(MemoryBudgetTest, AdmitsPairsWithinItOrAlone)
{
    QTemporaryDir dir;
    PairList pairs;
    for (int i = 0; i < 12; ++i) {
        const bool large = i % 3 == 0;
        const QString image = dir.filePath(QStringLiteral("p%1.png").arg(i));
        ASSERT_TRUE(WriteImage(large ? MakePicture(kLargeWidth, kLargeHeight, 96) : MakePicture(kSmallWidth, kSmallHeight, 96),
                               image, "png"));
        pairs.push_back({image.toStdString(), "Texte\n"});
    }
    ASSERT_EQ(ExpectedMemoryToCaption(QString::fromStdString(pairs[0].imagePath)), kLarge);
    ASSERT_EQ(ExpectedMemoryToCaption(QString::fromStdString(pairs[1].imagePath)), kSmall);
    UnderWayWatch watch(GetParam().budget);
    RecordingReporter reporter;
    const RunStop stop;
    RunOutcome outcome;
    OverlayPairsInParallel(pairs, MakeOverlayTools(ParseOverlaySettings({"1", "1", "8", 0})), 4, GetParam().budget,
                           reporter, stop, outcome, watch.Work());
    EXPECT_FALSE(watch.overBudget);
    EXPECT_LE(watch.mostAtOnce, GetParam().mostAtOnce);
    EXPECT_EQ(outcome.pairsDone, pairs.size());
    EXPECT_TRUE(outcome.failedPairs.empty());
}

INSTANTIATE_TEST_SUITE_P(Budgets, MemoryBudgetTest, ::testing::ValuesIn(kBudgetCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
