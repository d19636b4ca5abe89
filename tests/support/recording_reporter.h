#pragma once

#include "glyphane/run_outcome.h"
#include "glyphane/run_reporter.h"

#include <string>
#include <utility>
#include <vector>

// Records every report as one line, in order, so that tests compare whole sequences,
// and keeps the failures of the run's outcome as (pair number, failure).
class RecordingReporter : public RunReporter {
public:
    std::vector<std::string> calls;
    std::vector<std::pair<std::size_t, PairFailure>> failures;

    void SetStatusText(const QString& text) override { Record("SetStatusText(" + text.toStdString() + ")"); }
    void ShowStatus(bool visible) override { Record(visible ? "ShowStatus(shown)" : "ShowStatus(hidden)"); }
    void ShowProgress(bool visible) override { Record(visible ? "ShowProgress(shown)" : "ShowProgress(hidden)"); }
    void SetProgressRange(std::size_t maximum) override { Record("SetProgressRange(" + std::to_string(maximum) + ")"); }
    void SetProgressPos(std::size_t position) override { Record("SetProgressPos(" + std::to_string(position) + ")"); }
    void ShowErrorBox(const QString& text) override { Record("ShowErrorBox(" + text.toStdString() + ")"); }

    void Keep(const RunOutcome& outcome)
    {
        for (const FailedPair& failed : outcome.failedPairs)
            failures.emplace_back(failed.pairNumber, failed.failure);
    }

private:
    void Record(std::string call) { calls.push_back(std::move(call)); }
};
