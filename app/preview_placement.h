#pragma once

#include <QRect>
#include <QSize>

// Where the preview's frame of `frameSize` goes, given the main window's frame and
// the available area of its screen (without panels): beside the main window on its
// right where the area has room, else on its left, else over it; in every case wholly
// within the area, made smaller where the area is.
QRect PreviewFrame(QRect mainFrame, QSize frameSize, QRect available);
