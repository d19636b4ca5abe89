#pragma once

#include <QRect>
#include <QSize>

// The main window's frame as the preview finds it, in the screen's coordinates.
struct MainWindowFrame {
    QRect frame;
    // The part of the window that holds its fields: never covered by the preview.
    QRect fields;
    // Whether the window stands where the program placed it, so that the program
    // may move it again; one the user has moved stays where the user put it.
    bool movable = false;
};

// The two frames once the preview is placed.
struct SideBySide {
    QRect main;
    QRect preview;
};

// Where the preview's frame goes, wanted at `previewFrame`, given the main window's
// frame and the available area of its screen (without panels), always wholly within
// that area and made smaller where the area is:
// - beside the main window, on its right where the area has room, else on its left;
// - else, where the main window may move and the area holds both side by side, beside
//   it, the main window moved the least that makes room;
// - else beside it narrowed to the room there, down to `narrowestWidth`;
// - else that narrow, over the main window's frame but never over its fields, unless
//   the room beside them is less than `minimumWidth`, the least the preview's frame
//   can be: it then covers as little of them as that allows.
SideBySide PlaceSideBySide(const MainWindowFrame& main, QSize previewFrame, int narrowestWidth, int minimumWidth,
                           QRect available);
