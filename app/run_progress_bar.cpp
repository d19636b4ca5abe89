#include "app/run_progress_bar.h"

#include <algorithm>
#include <climits>

RunProgressBar::RunProgressBar(QWidget* parent) : QProgressBar(parent)
{
    // Windows draws no percentage on a progress bar.
    setTextVisible(false);
    setValue(0);
}

void RunProgressBar::SetCountRange(std::size_t maximum)
{
    maximum_ = maximum;
    shift_ = 0;
    while ((maximum >> shift_) > static_cast<std::size_t>(INT_MAX))
        ++shift_;
    // 0..1 at position 0 draws what Windows draws for 0..0: an empty bar.
    setRange(0, std::max(1, static_cast<int>(maximum >> shift_)));
    setValue(0);
}

void RunProgressBar::SetCountPos(std::size_t position)
{
    setValue(static_cast<int>(std::min(position, maximum_) >> shift_));
}
