#pragma once

#include <QObject>

// Refuses typed characters other than the digits 0 to 9 in the line edits it is
// installed on, and the decimal point too while SetPointAllowed says so (a size in
// percent of the shorter side, where 3.5 is a size one means). Only key presses
// are filtered: pasted or dropped text goes in as it is, and the run makes of it
// what it can. A QValidator would filter pastes too.
class DigitKeyFilter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void SetPointAllowed(bool allowed) { pointAllowed_ = allowed; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool pointAllowed_ = false;
};
