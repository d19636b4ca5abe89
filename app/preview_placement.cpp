#include "app/preview_placement.h"

#include <algorithm>

namespace {

constexpr int kGapToMainWindow = 8;

// `frame` moved the least that puts it within `available`, which holds its size.
QRect Within(QRect frame, QRect available)
{
    frame.moveLeft(std::clamp(frame.left(), available.left(), available.right() - frame.width() + 1));
    frame.moveTop(std::clamp(frame.top(), available.top(), available.bottom() - frame.height() + 1));
    return frame;
}

}  // namespace

QRect PreviewFrame(QRect mainFrame, QSize frameSize, QRect available)
{
    QRect frame(QPoint(), frameSize.boundedTo(available.size()));
    frame.moveTopLeft(QPoint(mainFrame.right() + 1 + kGapToMainWindow, mainFrame.top()));
    if (frame.right() <= available.right())
        return Within(frame, available);
    frame.moveRight(mainFrame.left() - 1 - kGapToMainWindow);
    if (frame.left() >= available.left())
        return Within(frame, available);
    frame.moveTopLeft(mainFrame.topLeft());
    return Within(frame, available);
}
