#pragma once

#include <QString>

#include <cstddef>

// How a run reports to its front end while it goes on. Every call takes effect
// before it returns, so the front end sees the calls in the order the run makes
// them, one at a time. The run never holds a lock of its own while it calls.
class RunReporter {
public:
    virtual ~RunReporter() = default;

    virtual void SetStatusText(const QString& text) = 0;
    virtual void ShowStatus(bool visible) = 0;
    virtual void ShowProgress(bool visible) = 0;
    virtual void SetProgressRange(std::size_t maximum) = 0;  // the range becomes 0..maximum
    virtual void SetProgressPos(std::size_t position) = 0;
    // Shows `text` to the user and returns once the user has acknowledged it.
    virtual void ShowErrorBox(const QString& text) = 0;
};
