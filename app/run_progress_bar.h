#pragma once

#include <QProgressBar>

#include <cstddef>

// The run's progress bar, counting pairs. Two things set it apart from a plain
// QProgressBar: a count of 0 shows an empty bar, where Qt would animate a range of
// 0..0 as "busy", and a count beyond the range of int still fills the bar in step.
class RunProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit RunProgressBar(QWidget* parent = nullptr);

    // The range becomes 0..maximum; the position is kept within it.
    void SetCountRange(std::size_t maximum);
    void SetCountPos(std::size_t position);

private:
    std::size_t maximum_ = 0;
    int shift_ = 0;  // counts are divided by 2^shift_ to fit the bar's int range
};
