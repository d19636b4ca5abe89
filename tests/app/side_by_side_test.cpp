#include "app/preview_placement.h"
#include "support/printers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A laptop's screen, the main window's frame about as wide as at scale 1 and its
// fields 10 pixels in from its sides, the preview's frame at its usual size.
const QRect kScreen(0, 0, 1366, 768);
const QSize kMainFrame(542, 380);
const QSize kPreviewFrame(642, 502);
constexpr int kNarrowest = 402;
constexpr int kGap = 8;

MainWindowFrame MainAt(int left, bool movable)
{
    const QRect frame(QPoint(left, 100), kMainFrame);
    return {frame, frame.adjusted(10, 30, -10, -10), movable};
}

struct Placing {
    const char* name;
    MainWindowFrame main;
    QRect available;
    int minimumWidth;
    // What is expected.
    QRect mainAfter;
    QRect preview;
};

void PrintTo(const Placing& row, std::ostream* out)
{
    *out << row.name;
}

class SideBySidePlacement : public ::testing::TestWithParam<Placing> {};

TEST_P(SideBySidePlacement, PlacesThePreviewByTheRules)
{
    const Placing& row = GetParam();

    const SideBySide placed = PlaceSideBySide(row.main, kPreviewFrame, kNarrowest, row.minimumWidth, row.available);

    EXPECT_EQ(placed.main, row.mainAfter);
    EXPECT_EQ(placed.preview, row.preview);
    EXPECT_TRUE(row.available.contains(placed.preview));
    EXPECT_TRUE(row.available.contains(placed.main));
}

const int kCentred = (1366 - 542) / 2;
const int kCentredOnNarrow = (1100 - 542) / 2;

INSTANTIATE_TEST_SUITE_P(
    Rules, SideBySidePlacement,
    ::testing::Values(
        // Room on the right, then on the left: the main window stays.
        Placing{"OnTheRight", MainAt(0, true), kScreen, 200, QRect(QPoint(0, 100), kMainFrame),
                QRect(QPoint(542 + kGap, 100), kPreviewFrame)},
        Placing{"OnTheLeft", MainAt(1366 - 542, true), kScreen, 200, QRect(QPoint(1366 - 542, 100), kMainFrame),
                QRect(QPoint(1366 - 542 - kGap - 642, 100), kPreviewFrame)},
        // Neither side has room: the main window the program placed moves the least
        // that makes room on the roomier side, the right one on a tie.
        Placing{"MainWindowMoved", MainAt(kCentred, true), kScreen, 200,
                QRect(QPoint(1366 - 642 - kGap - 542, 100), kMainFrame), QRect(QPoint(1366 - 642, 100), kPreviewFrame)},
        // One the user placed stays: the preview narrows to the room beside it.
        Placing{"Narrowed", MainAt(kCentred, false), kScreen, 200, QRect(QPoint(kCentred, 100), kMainFrame),
                QRect(kCentred + 542 + kGap, 100, 1366 - (kCentred + 542 + kGap), 502)},
        // Too little room even for the narrowest: over the frame, beside the fields.
        Placing{"BesideTheFields", MainAt(kCentredOnNarrow, false), QRect(0, 0, 1100, 768), 200,
                QRect(QPoint(kCentredOnNarrow, 100), kMainFrame),
                QRect(kCentredOnNarrow + 532, 100, 1100 - (kCentredOnNarrow + 532), 502)},
        // Nor beside the fields for the least the preview can be: it covers the least.
        Placing{"NoNarrowerThanItCanBe", MainAt(kCentredOnNarrow, false), QRect(0, 0, 1100, 768), 350,
                QRect(QPoint(kCentredOnNarrow, 100), kMainFrame), QRect(1100 - 350, 100, 350, 502)},
        // The screen cannot hold both side by side: the main window moves to its edge,
        // and the preview narrows to the room it leaves.
        Placing{"MovedAndNarrowed", MainAt(kCentredOnNarrow, true), QRect(0, 0, 1100, 768), 200,
                QRect(QPoint(0, 100), kMainFrame), QRect(542 + kGap, 100, 1100 - 542 - kGap, 502)},
        // Taller than the screen: as tall as it, within it.
        Placing{"ShortScreen", MainAt(0, false), QRect(0, 0, 1366, 480), 200, QRect(QPoint(0, 100), kMainFrame),
                QRect(542 + kGap, 0, 642, 480)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
