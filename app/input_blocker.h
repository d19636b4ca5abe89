#pragma once

#include <QObject>

class QWidget;

// While it lives, the window given to it takes no input: keys, mouse buttons and
// wheel, context menus, drops and closing are swallowed for the window and every
// widget in it, while painting goes on. Windows opened over it (a message box)
// are not affected. Installed on the application, so that nothing reaches a
// widget of the window before the filter has seen it.
class InputBlocker : public QObject {
    Q_OBJECT
public:
    explicit InputBlocker(QWidget* window);
    ~InputBlocker() override;

    InputBlocker(const InputBlocker&) = delete;
    InputBlocker& operator=(const InputBlocker&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool BelongsToWindow(const QObject* watched) const;

    QWidget* window_;
};
