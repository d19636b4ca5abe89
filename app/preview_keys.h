#pragma once

#include <QObject>

#include <functional>

class QWidget;

// The preview's keys are the list's, whichever of its controls has the focus: Left
// and Right step to the previous and next image, Home and End go to the first and
// the last, Page Up and Page Down ten at a time. Without this, the control with the
// focus would take them for itself: an anchor button would move the anchor (and
// the next run would write that), a spin box its text cursor.
//
// Installed on a window, it watches the window and every widget in it, those made
// later too; a key typed in another window (a colour dialog, a popup) is left alone,
// and so is one with Shift, Ctrl, Alt or Meta (the zoom's keys, a selection).
class PreviewKeys : public QObject {
    Q_OBJECT
public:
    // Moves by `pairs` (negative: back), or to the first or last pair.
    struct Moves {
        std::function<void(int pairs)> step;
        std::function<void()> first;
        std::function<void()> last;
    };

    PreviewKeys(QWidget& window, Moves moves);

    // The pairs Page Up and Page Down step over.
    static constexpr int kPageOfPairs = 10;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Watch(QObject& object);
    bool Move(int key) const;

    QWidget& window_;
    Moves moves_;
};
