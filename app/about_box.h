#pragma once

#include <QDialog>

// The About box: the program's name and version over an OK button. OK, Enter,
// Escape and the close box all just close it.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent);
};
