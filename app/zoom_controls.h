#pragma once

#include <QWidget>

class PreviewPicture;
class QLabel;

// The preview's zoom at a glance and at hand: the zoom shown, « Ajuster » and
// « 100 % », each with a tooltip that gives the keys: Ctrl+plus and Ctrl+minus (or
// Ctrl+=) step, Ctrl+0 fits, Ctrl+1 shows 100 %, anywhere in the window.
class ZoomControls : public QWidget {
    Q_OBJECT
public:
    ZoomControls(PreviewPicture& picture, QWidget* parent);

private:
    void ShowZoom();

    PreviewPicture& picture_;
    QLabel* zoom_ = nullptr;
};
