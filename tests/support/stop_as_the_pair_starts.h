#pragma once

#include "support/recording_reporter.h"

#include "glyphane/run_stop.h"

#include <cstddef>

// Asks the run to stop as it reports the first pair about to start: one pair at a
// time, the progress is set before a pair's work begins, so the stop is there when
// that pair's reading starts.
class StopAsThePairStarts : public RecordingReporter {
public:
    explicit StopAsThePairStarts(RunStop& stop) : stop_(stop) {}
    void SetProgressPos(std::size_t position) override
    {
        if (position == 1)
            stop_.Request();
    }

private:
    RunStop& stop_;
};
