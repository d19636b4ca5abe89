#include "app/preview_window.h"
#include "support/image_fixtures.h"
#include "modal_watch.h"
#include "window_fixture.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>
#include <string>

namespace {

constexpr int kSettleMs = 10000;
// The preview's usual width, and the gap it keeps to the main window.
constexpr int kPreviewWidth = 640;
constexpr int kGap = 8;
constexpr int kNarrowest = 400;

struct Placement {
    const char* name;
    // Where the user put the main window's frame: its left edge as a share of the
    // room the screen leaves beside it; none where it stands as the program placed it.
    std::optional<double> left;
};

void PrintTo(const Placement& row, std::ostream* out)
{
    *out << row.name;
}

class PreviewPlacement : public WindowTest, public ::testing::WithParamInterface<Placement> {
protected:
    QRect Available() const { return Window().screen()->availableGeometry(); }

    // As the user opens it: from the main window's menu.
    PreviewWindow& OpenPreview(const QString& list)
    {
        Control<QLineEdit>("IDC_LISTFILE")->setText(list);
        WhenWindowAppears(ActivePopup, [](QWidget* popup) {
            auto* menu = qobject_cast<QMenu*>(popup);
            ASSERT_NE(menu, nullptr);
            menu->setActiveAction(menu->actions().value(0));
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(5, 5), Window().mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(&Window(), &request);
        auto* preview = Window().findChild<PreviewWindow*>();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(preview));
        return *preview;
    }

    void PlaceWindow(double left)
    {
        const QRect frame = Window().frameGeometry();
        const int room = Available().width() - frame.width();
        Window().move(Available().left() + static_cast<int>(room * left), Available().top() + 40);
    }

    // The main window's fields, labels and buttons, on the screen.
    QRect Fields() const
    {
        const QRect fields = Window().childrenRect();
        return {Window().mapToGlobal(fields.topLeft()), fields.size()};
    }

    QTemporaryDir dir_;
};

// Always wholly on the screen and never over the main window's fields. Beside the
// main window at its usual size where the screen has room on one side; where it has
// not, beside it all the same where the program placed the main window and the
// screen holds both, the main window moved; else beside it narrowed down to 400
// pixels, and only narrower than that over the main window's frame.
TEST_P(PreviewPlacement, OpensWhollyOnTheScreenBesideTheWindowKeepingItsFieldsInView)
{
    if (GetParam().left)
        PlaceWindow(*GetParam().left);
    const QRect before = Window().frameGeometry();
    const int roomRight = Available().right() - before.right() - kGap;
    const int roomLeft = before.left() - Available().left() - kGap;
    const bool holdsBoth = Available().width() - before.width() - kGap >= kPreviewWidth;
    PreviewWindow& preview = OpenPreview(dir_.filePath("liste.txt"));
    const QRect main = Window().frameGeometry();
    const QRect shown = preview.frameGeometry();

    EXPECT_TRUE(Available().contains(shown))
        << ::testing::PrintToString(shown) << " on " << ::testing::PrintToString(Available());
    EXPECT_TRUE(Available().contains(main))
        << ::testing::PrintToString(main) << " on " << ::testing::PrintToString(Available());
    EXPECT_FALSE(shown.intersects(Fields())) << ::testing::PrintToString(shown) << " over "
                                             << ::testing::PrintToString(Fields());
    EXPECT_EQ(main.size(), before.size());
    EXPECT_EQ(main.top(), before.top());
    if (roomRight >= kPreviewWidth) {
        EXPECT_GT(shown.left(), main.right());
    } else if (roomLeft >= kPreviewWidth) {
        EXPECT_LT(shown.right(), main.left());
    } else if (!GetParam().left && holdsBoth) {
        EXPECT_FALSE(shown.intersects(main));
        EXPECT_EQ(preview.width(), kPreviewWidth);
    } else if (std::max(roomLeft, roomRight) >= kNarrowest) {
        EXPECT_FALSE(shown.intersects(main));
        EXPECT_GE(preview.width(), kNarrowest);
    }
    if (GetParam().left) {
        EXPECT_EQ(main, before) << "the user's placement is kept";
    }
}

// The main window is about 540 pixels wide at either scale, the preview 640: on
// either screen, centred, it leaves too little room on both sides.
INSTANTIATE_TEST_SUITE_P(Sides, PreviewPlacement,
                         ::testing::Values(Placement{"MainWindowWhereTheProgramPlacedIt", std::nullopt},
                                           Placement{"MainWindowAtTheLeftEdge", 0},
                                           Placement{"MainWindowAtTheRightEdge", 1},
                                           Placement{"MainWindowCentredByTheUser", 0.5}),
                         [](const auto& info) { return std::string(info.param.name); });

// Closed and opened again after the main window moved, the preview is placed
// beside it again, never where it stood before, over the main window's fields.
TEST_F(PreviewPlacement, EachOpeningIsBesideTheWindowWhereverItMoved)
{
    const double lefts[] = {0, 1, 0.5, 0};
    for (const double left : lefts) {
        PlaceWindow(left);
        PreviewWindow& preview = OpenPreview(dir_.filePath("liste.txt"));
        const QRect main = Window().frameGeometry();
        const QRect shown = preview.frameGeometry();
        EXPECT_TRUE(Available().contains(shown)) << left << ": " << ::testing::PrintToString(shown);
        EXPECT_FALSE(shown.intersects(Fields()))
            << left << ": " << ::testing::PrintToString(shown) << " over " << ::testing::PrintToString(Fields());
        const int roomRight = Available().right() - main.right() - kGap;
        const int roomLeft = main.left() - Available().left() - kGap;
        if (std::max(roomLeft, roomRight) >= kNarrowest) {
            EXPECT_FALSE(shown.intersects(main)) << left << ": " << ::testing::PrintToString(shown);
        }
        if (roomRight >= kPreviewWidth || roomLeft >= kPreviewWidth) {
            EXPECT_EQ(preview.width(), kPreviewWidth) << left << ": a narrowing is not kept for more room";
        }
        preview.close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !preview.isVisible(); }, kSettleMs));
    }
}

// A path of 300 characters under the picture neither widens the window nor keeps it
// from being made as narrow as before; the line shows its start and its end, and the
// whole path in its tooltip.
TEST_F(PreviewPlacement, ALongPathDoesNotWidenThePreview)
{
    const QString folder = dir_.filePath(QString(300 - dir_.path().size() - 10, QLatin1Char('d')));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString image = folder + "/photo.jpg";
    ASSERT_TRUE(WriteImage(MakePicture(240, 120, 96), image, "jpg"));
    ASSERT_TRUE(WriteList(dir_.filePath("liste.txt"), image.toStdString() + " Texte\n"));
    PlaceWindow(0);
    PreviewWindow& preview = OpenPreview(dir_.filePath("liste.txt"));
    auto* line = preview.findChild<QLabel*>("PreviewLine");
    const QSize opened = preview.size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return line->text() == "1 / 1 : " + image; }, kSettleMs));
    QCoreApplication::processEvents();

    EXPECT_EQ(preview.size(), opened);
    EXPECT_LT(preview.minimumSizeHint().width(), Available().width() / 2);
    EXPECT_TRUE(Available().contains(preview.frameGeometry()));
    EXPECT_EQ(line->toolTip(), line->text());
}

}  // namespace
