#include "app/preview_window.h"
#include "support/image_fixtures.h"
#include "window_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>

#include <string>

namespace {

constexpr int kSettleMs = 10000;

enum class Side { kRight, kLeft, kOver };

struct Placement {
    const char* name;
    // Where the main window's frame stands: its left edge as a share of the room
    // the screen leaves beside it.
    double left;
    Side side;
};

void PrintTo(const Placement& row, std::ostream* out)
{
    *out << row.name;
}

class PreviewPlacement : public WindowTest, public ::testing::WithParamInterface<Placement> {
protected:
    QRect Available() const { return Window().screen()->availableGeometry(); }

    PreviewWindow& OpenPreview(const QString& list)
    {
        Control<QLineEdit>("IDC_LISTFILE")->setText(list);
        auto* preview = Window().findChild<PreviewWindow*>();
        preview->Present();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(preview));
        return *preview;
    }

    void PlaceWindow(double left)
    {
        const QRect frame = Window().frameGeometry();
        const int room = Available().width() - frame.width();
        Window().move(Available().left() + static_cast<int>(room * left), Available().top() + 40);
    }

    QTemporaryDir dir_;
};

// Beside the main window where the screen has room on one side, over it where it has
// none, always wholly on the screen.
TEST_P(PreviewPlacement, OpensWhollyOnTheScreenBesideTheWindowWhereThereIsRoom)
{
    PlaceWindow(GetParam().left);
    PreviewWindow& preview = OpenPreview(dir_.filePath("liste.txt"));
    const QRect main = Window().frameGeometry();
    const QRect shown = preview.frameGeometry();

    EXPECT_TRUE(Available().contains(shown))
        << ::testing::PrintToString(shown) << " on " << ::testing::PrintToString(Available());
    switch (GetParam().side) {
    case Side::kRight:
        EXPECT_GT(shown.left(), main.right());
        break;
    case Side::kLeft:
        EXPECT_LT(shown.right(), main.left());
        break;
    case Side::kOver:
        EXPECT_TRUE(shown.intersects(main));
        break;
    }
}

// The main window is about 540 pixels wide at either scale, the preview 640.
INSTANTIATE_TEST_SUITE_P(Sides, PreviewPlacement,
                         ::testing::Values(Placement{"MainWindowAtTheLeftEdge", 0, Side::kRight},
                                           Placement{"MainWindowAtTheRightEdge", 1, Side::kLeft},
                                           Placement{"MainWindowCentred", 0.5, Side::kOver}),
                         [](const auto& info) { return std::string(info.param.name); });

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
