#pragma once

#include <QObject>

#include <functional>

class QWidget;

// While it lives, the window given to it takes no input: keys, mouse buttons and
// wheel, context menus, drops and closing are swallowed for the window and every
// widget in it, while painting goes on. Windows opened over it (a message box)
// are not affected. Installed on the application, so that nothing reaches a
// widget of the window before the filter has seen it.
//
// A request to close the window (its close box, Alt+F4, Escape) is swallowed too,
// and `closeRequested` called for it from within the filter: it may decide, but
// must leave opening anything to the event loop.
class InputBlocker : public QObject {
    Q_OBJECT
public:
    InputBlocker(QWidget* window, std::function<void()> closeRequested);
    ~InputBlocker() override;

    InputBlocker(const InputBlocker&) = delete;
    InputBlocker& operator=(const InputBlocker&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool BelongsToWindow(const QObject* watched) const;

    QWidget* window_;
    std::function<void()> closeRequested_;
};
