#include "app/main_window.h"
#include "app/preview_window.h"
#include "modal_watch.h"
#include "support/printers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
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

// Where the X server has `window`'s own rectangle, in its pixels.
QPoint ClientOnScreen(const QWindow& window)
{
    xcb_connection_t* connection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    const auto native = static_cast<xcb_window_t>(window.winId());
    const XcbReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, native), nullptr));
    if (!tree)
        return {};
    const XcbReply<xcb_translate_coordinates_reply_t> reply(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, native, tree->root, 0, 0), nullptr));
    if (!reply)
        return {};
    return {reply->dst_x, reply->dst_y};
}

// Whether the X server has `widget`'s window where Qt put it last: a window is moved
// by a request that the window manager carries out in its own time.
bool StandsWhereQtPutIt(const QWidget& widget)
{
    const QWindow& native = *widget.windowHandle();
    return ClientOnScreen(native) == widget.geometry().topLeft() * native.devicePixelRatio();
}

QRect InDevicePixels(QRect logical, qreal ratio)
{
    return {logical.topLeft() * ratio, logical.size() * ratio};
}

// The whole window, its frame included, sits in the middle of the screen's
// available area from the moment it appears: it is placed once, before the window
// manager maps it, and never moved afterwards.
TEST(WindowPlacement, OpensCentredWithItsFrame)
{
    MainWindow window;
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
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* preview = window.findChild<PreviewWindow*>();
    ASSERT_NE(preview, nullptr);
    preview->Present(PreviewWindow::ParentPlace::kByUser);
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

// The preview's usual width.
constexpr int kPreviewWidth = 640;
constexpr int kMovedMs = 5000;

// Opened from the window's menu, as the user opens it, where the program placed the
// window. Where the screen's available width holds both frames side by side, both are
// wholly on it and they do not overlap, the preview at its usual width; where it does
// not, the preview covers none of the window's fields. Frames as the X server has
// them: with this window manager's wide borders, a placement that takes a window's
// own rectangle for its frame makes frames that overlap or stand off the screen.
TEST(WindowPlacement, PreviewOpensBesideTheWindowWhereTheScreenHoldsBoth)
{
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    WhenWindowAppears(ActivePopup, [](QWidget* popup) {
        auto* menu = qobject_cast<QMenu*>(popup);
        ASSERT_NE(menu, nullptr);
        menu->setActiveAction(menu->actions().value(0));
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(5, 5), window.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&window, &request);
    auto* preview = window.findChild<PreviewWindow*>();
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preview));
    ASSERT_TRUE(QTest::qWaitFor([&] { return StandsWhereQtPutIt(window) && StandsWhereQtPutIt(*preview); }, kMovedMs));

    const qreal ratio = window.windowHandle()->devicePixelRatio();
    const QRect main = FrameOnScreen(*window.windowHandle());
    const QRect shown = FrameOnScreen(*preview->windowHandle());
    ASSERT_GT(shown.width(), preview->width() * ratio) << "no window manager framed the preview";
    const QRect available = InDevicePixels(window.screen()->availableGeometry(), ratio);
    const int previewBorders = shown.width() - static_cast<int>(preview->width() * ratio);
    const bool holdsBoth = available.width() >= main.width() + kPreviewWidth * ratio + previewBorders;
    const QRect childrenRect = window.childrenRect();
    const QRect fields(ClientOnScreen(*window.windowHandle()) + childrenRect.topLeft() * ratio,
                       childrenRect.size() * ratio);
    const auto where = [&] {
        return ::testing::PrintToString(main) + " and " + ::testing::PrintToString(shown) + " on " +
               ::testing::PrintToString(available);
    };

    EXPECT_TRUE(available.contains(main)) << where();
    EXPECT_TRUE(available.contains(shown)) << where();
    EXPECT_FALSE(shown.intersects(fields)) << where();
    if (holdsBoth) {
        EXPECT_FALSE(shown.intersects(main)) << where();
        EXPECT_EQ(preview->width(), kPreviewWidth);
    }
}

}  // namespace
