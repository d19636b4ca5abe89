#include "app/glyphane_dlg.h"

#include <gtest/gtest.h>

#include <QScreen>
#include <QTest>

namespace {

constexpr int kFramingMs = 10000;

// The whole window, its frame included, sits in the middle of the screen's
// available area, once the window manager has framed it.
TEST(WindowPlacement, OpensCentredWithItsFrame)
{
    CGlyphaneDlg window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.frameGeometry().top() < window.geometry().top(); }, kFramingMs))
        << "no window manager framed the window";
    const QRect available = window.screen()->availableGeometry();
    QPoint offset;
    const bool centred = QTest::qWaitFor([&] {
        offset = window.frameGeometry().center() - available.center();
        return offset.manhattanLength() <= 1;
    }, kFramingMs);
    EXPECT_TRUE(centred) << "frame centre off by " << offset.x() << ", " << offset.y();
}

}  // namespace
