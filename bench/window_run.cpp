// Runs a list through RunOverlay as the window calls it (as many jobs as the
// machine has cores, the default memory budget) and as the window did before, one
// pair at a time, alternating the two `rounds` times, and prints each one's best
// wall time and their ratio. The outputs are written beside the images each time.
//
//   window_run LIST [ROUNDS]
#include "glyphane/overlay_run.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

namespace {

class SilentReporter : public RunReporter {
public:
    void SetStatusText(const QString&) override {}
    void ShowStatus(bool) override {}
    void ShowProgress(bool) override {}
    void SetProgressRange(std::size_t) override {}
    void SetProgressPos(std::size_t) override {}
    void ShowErrorBox(const QString&) override {}
};

// Wall seconds of one run, or nothing if an image was not written.
std::optional<double> TimeRun(const QString& list, const RunResources& resources)
{
    SilentReporter reporter;
    QElapsedTimer timer;
    timer.start();
    const RunOutcome outcome = RunOverlay(list, {"10", "10", "8", 0xAAAAAA}, reporter, resources);
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    return outcome.listRead && outcome.AllWritten() ? std::optional(seconds) : std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2 || argc > 3) {
        std::fputs("usage: window_run LIST [ROUNDS]\n", stderr);
        return 2;
    }
    const QString list = QString::fromLocal8Bit(argv[1]);
    const int rounds = argc == 3 ? std::max(1, std::atoi(argv[2])) : 3;
    const RunResources window{CoreCount()};
    double best[2] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < 2; ++i) {
            const std::optional<double> seconds = TimeRun(list, i == 0 ? RunResources{1} : window);
            if (!seconds)
                return 1;
            best[i] = std::min(best[i], *seconds);
        }
    }
    std::printf("one pair at a time: %.2f s\n%u jobs, default budget: %.2f s\nratio: %.2f\n", best[0], window.jobs,
                best[1], best[0] / best[1]);
    return 0;
}
