#pragma once

#include <QLineEdit>

// A number field of the main window (x, y, size): typed characters other than the
// digits are refused by `digitFilter` (a DigitKeyFilter), pasted text goes in as it
// is, and drops are refused, since only the list-file field takes them.
class NumberField : public QLineEdit {
public:
    NumberField(QObject* digitFilter, QWidget* parent);

    // The smallest width at which any `digits` digits show whole in the field's font
    // and style, without the field scrolling them.
    int WidthShowing(int digits) const;
};
