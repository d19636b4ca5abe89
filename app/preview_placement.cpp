#include "app/preview_placement.h"

#include <algorithm>

namespace {

constexpr int kGapToMainWindow = 8;

enum class Side { kRight, kLeft };

// The width a frame may take between `frame` and the area's edge on `side`, a gap
// left between them.
int RoomBeside(QRect frame, QRect available, Side side)
{
    if (side == Side::kRight)
        return available.right() - frame.right() - kGapToMainWindow;
    return frame.left() - available.left() - kGapToMainWindow;
}

// The side with the room for `width`, the right one first; else the roomier one.
Side SideFor(QRect frame, QRect available, int width)
{
    const int right = RoomBeside(frame, available, Side::kRight);
    const int left = RoomBeside(frame, available, Side::kLeft);
    if (right >= width || (left < width && right >= left))
        return Side::kRight;
    return Side::kLeft;
}

// How far the main window moves away from `side` to leave `width` there, within
// the area.
int ShiftFor(QRect frame, QRect available, Side side, int width)
{
    const int wanted = std::max(0, width - RoomBeside(frame, available, side));
    if (side == Side::kRight)
        return -std::min(wanted, frame.left() - available.left());
    return std::min(wanted, available.right() - frame.right());
}

// `frame` moved the least that puts it within `available`, which holds its size.
QRect Within(QRect frame, QRect available)
{
    frame.moveLeft(std::clamp(frame.left(), available.left(), available.right() - frame.width() + 1));
    frame.moveTop(std::clamp(frame.top(), available.top(), available.bottom() - frame.height() + 1));
    return frame;
}

// A frame of `size` beside `beside` on `side`, level with its top.
QRect Beside(QRect beside, QSize size, Side side)
{
    QRect frame(QPoint(), size);
    frame.moveTop(beside.top());
    if (side == Side::kRight)
        frame.moveLeft(beside.right() + 1 + kGapToMainWindow);
    else
        frame.moveRight(beside.left() - 1 - kGapToMainWindow);
    return frame;
}

// A frame too wide for the room beside the main window stands at the area's edge;
// where that would cover the fields it is narrowed to the room beside them, down to
// `minimumWidth`.
QRect OffTheFields(QRect frame, QRect fields, int minimumWidth, QRect available, Side side)
{
    frame = Within(frame, available);
    if (!frame.intersects(fields))
        return frame;
    if (side == Side::kRight)
        frame.setLeft(std::min(fields.right() + 1, frame.right() + 1 - minimumWidth));
    else
        frame.setRight(std::max(fields.left() - 1, frame.left() - 1 + minimumWidth));
    return frame;
}

}  // namespace

SideBySide PlaceSideBySide(const MainWindowFrame& main, QSize previewFrame, int narrowestWidth, int minimumWidth,
                           QRect available)
{
    const QSize wanted = previewFrame.boundedTo(available.size());
    SideBySide placed{main.frame, {}};
    QRect fields = main.fields;
    const Side side = SideFor(placed.main, available, wanted.width());
    if (main.movable) {
        const int shift = ShiftFor(placed.main, available, side, wanted.width());
        placed.main.translate(shift, 0);
        fields.translate(shift, 0);
    }
    const int room = RoomBeside(placed.main, available, side);
    const int width = std::clamp(room, std::min(narrowestWidth, wanted.width()), wanted.width());
    placed.preview = Within(Beside(placed.main, QSize(width, wanted.height()), side), available);
    if (width > room)
        placed.preview = OffTheFields(placed.preview, fields, minimumWidth, available, side);
    return placed;
}
