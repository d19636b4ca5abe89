#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

// Dialog units as Windows defines them for a dialog font: a horizontal unit is a
// quarter of the font's average letter width, a vertical unit an eighth of its
// height. The window's template is laid out in these units, so the controls keep
// their proportions to the text whatever font the desktop gives us.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    // `baseX` is the average letter width, `baseY` the font height, both in pixels.
    DialogUnits(int baseX, int baseY);

    QSize ToPixels(int width, int height) const;
    QRect ToPixels(int x, int y, int width, int height) const;

private:
    int baseX_;
    int baseY_;
};
