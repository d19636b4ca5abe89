#include "app/frame_extents.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QThread>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// A window manager answers within milliseconds; one that takes longer than this
// is taken as not answering, and the window opens without waiting any more.
constexpr int kAnswerMs = 1000;
constexpr unsigned long kPollMs = 2;

// xcb hands each reply over to the caller, who frees it with free().
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using XcbReply = std::unique_ptr<Reply, FreeReply>;

xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    const XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr));
    if (!reply)
        return XCB_ATOM_NONE;
    return reply->atom;
}

xcb_window_t RootOf(xcb_connection_t* connection, xcb_window_t window)
{
    const XcbReply<xcb_query_tree_reply_t> reply(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    if (!reply)
        return XCB_WINDOW_NONE;
    return reply->root;
}

// Whether the running window manager lists `feature` among the EWMH features it
// offers; without a window manager the list is missing.
bool WindowManagerOffers(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t feature)
{
    constexpr std::uint32_t kMaxAtoms = 4096;
    const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, root, Atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, kMaxAtoms),
        nullptr));
    if (!reply || reply->format != 32)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const auto* end = atoms + xcb_get_property_value_length(reply.get()) / sizeof(xcb_atom_t);
    return std::find(atoms, end, feature) != end;
}

// Left, right, top and bottom, in the window system's pixels, once the window
// manager has set them.
std::optional<std::array<std::uint32_t, 4>> ReadExtents(xcb_connection_t* connection, xcb_window_t window,
                                                        xcb_atom_t extentsAtom)
{
    const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, extentsAtom, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16)
        return std::nullopt;
    std::array<std::uint32_t, 4> extents;
    std::memcpy(extents.data(), xcb_get_property_value(reply.get()), sizeof(extents));
    return extents;
}

void SendRequest(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, xcb_atom_t requestAtom)
{
    xcb_client_message_event_t request = {};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = window;
    request.type = requestAtom;
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&request));
    xcb_flush(connection);
}

// The answer is a property set on the window. Qt reads the connection's events on
// a thread of its own, so its change notice cannot be waited for here: the property
// is read until the window manager has set it.
std::optional<std::array<std::uint32_t, 4>> AwaitExtents(xcb_connection_t* connection, xcb_window_t window,
                                                         xcb_atom_t extentsAtom)
{
    const QDeadlineTimer deadline(kAnswerMs);
    for (;;) {
        if (auto extents = ReadExtents(connection, window, extentsAtom))
            return extents;
        if (deadline.hasExpired())
            return std::nullopt;
        QThread::msleep(kPollMs);
    }
}

}  // namespace

std::optional<QMargins> FrameExtentsBeforeShowing(QWindow& window)
{
    // Only Qt's X11 platform makes X windows; its offscreen platform answers as an
    // X11 application too, with no connection or one of its own.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return std::nullopt;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr)
        return std::nullopt;
    xcb_connection_t* connection = x11->connection();
    const auto native = static_cast<xcb_window_t>(window.winId());
    const xcb_window_t root = RootOf(connection, native);
    const xcb_atom_t requestAtom = Atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    if (root == XCB_WINDOW_NONE || !WindowManagerOffers(connection, root, requestAtom))
        return std::nullopt;
    SendRequest(connection, root, native, requestAtom);
    const auto extents = AwaitExtents(connection, native, Atom(connection, "_NET_FRAME_EXTENTS"));
    if (!extents)
        return std::nullopt;
    const qreal ratio = window.devicePixelRatio();
    const auto logical = [ratio](std::uint32_t pixels) { return qRound(pixels / ratio); };
    const auto [left, right, top, bottom] = *extents;
    return QMargins(logical(left), logical(top), logical(right), logical(bottom));
}
