#include "app/glyphane_dlg.h"
#include "app/preview_window.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using XcbReply = std::unique_ptr<Reply, FreeReply>;

// The window manager's frame around `window` as the X server has it, in the server's
// pixels: the window's ancestor that is a child of the root. Qt is not asked, since
// what Qt knows of the frame is what is under test.
QRect FrameOnScreen(const QWindow& window)
{
    xcb_connection_t* connection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    auto frame = static_cast<xcb_window_t>(window.winId());
    for (;;) {
        const XcbReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, frame), nullptr));
        if (!tree)
            return {};
        if (tree->parent == tree->root)
            break;
        frame = tree->parent;
    }
    const XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, frame), nullptr));
    if (!geometry)
        return {};
    const int border = geometry->border_width;
    return {geometry->x, geometry->y, geometry->width + 2 * border, geometry->height + 2 * border};
}

// The whole window, its frame included, sits in the middle of the screen's
// available area from the moment it appears: it is placed once, before the window
// manager maps it, and never moved afterwards.
TEST(WindowPlacement, OpensCentredWithItsFrame)
{
    CGlyphaneDlg window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QWindow& native = *window.windowHandle();
    const QRect frame = FrameOnScreen(native);
    const qreal ratio = native.devicePixelRatio();
    const QSize client = window.size() * ratio;
    ASSERT_GT(frame.height(), client.height()) << "no window manager framed the window";

    const QRect logical = window.screen()->availableGeometry();
    const QRect available(logical.topLeft() * ratio, logical.size() * ratio);
    const QPoint offset = frame.center() - available.center();
    // Within one of the window's pixels, which its frame's extents are rounded to.
    EXPECT_LE(std::abs(offset.x()), ratio) << "frame centre off by " << offset.x() << ", " << offset.y();
    EXPECT_LE(std::abs(offset.y()), ratio) << "frame centre off by " << offset.x() << ", " << offset.y();
}

// The preview, frame included, opens wholly on the screen's available area, made
// smaller where the area is: at scale 2 the screen is 800 × 500 of the window's
// pixels, less than the preview's usual size and frame.
TEST(WindowPlacement, PreviewOpensWhollyOnTheScreen)
{
    CGlyphaneDlg window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* preview = window.findChild<PreviewWindow*>();
    ASSERT_NE(preview, nullptr);
    preview->Present();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preview));
    const QWindow& native = *preview->windowHandle();
    const QRect frame = FrameOnScreen(native);
    const qreal ratio = native.devicePixelRatio();
    ASSERT_GT(frame.height(), preview->height() * ratio) << "no window manager framed the preview";

    const QRect logical = preview->screen()->availableGeometry();
    const QRect available(logical.topLeft() * ratio, logical.size() * ratio);
    // Within one of the window's pixels, which its frame's extents are rounded to.
    EXPECT_TRUE(available.adjusted(-ratio, -ratio, ratio, ratio).contains(frame))
        << frame.width() << "×" << frame.height() << " at " << frame.x() << ", " << frame.y();
}

}  // namespace
