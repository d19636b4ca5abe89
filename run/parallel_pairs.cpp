#include "run/parallel_pairs.h"

#include "image/overlay_font.h"
#include "run/pair_dependencies.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace {

class PairScheduler {
public:
    PairScheduler(const PairList& pairs, RunReporter& reporter, const RunStop& stop)
        : pairs_(pairs), reporter_(reporter), stop_(stop), dependencies_(PairDependencies(pairs)),
          done_(pairs.size(), false)
    {
    }

    // The next pair in list order, once the pairs it waits for are done; none when
    // every pair has been taken or the run is being stopped or abandoned.
    std::optional<std::size_t> Take()
    {
        std::unique_lock lock(mutex_);
        if (next_ == pairs_.size() || failure_ || stop_.Requested())
            return std::nullopt;
        const std::size_t pair = next_++;
        finished_.wait(lock, [&] { return DependenciesDone(pair); });
        // A stop requested while this pair waited: it has not started.
        if (stop_.Requested()) {
            done_[pair] = true;
            finished_.notify_all();
            return std::nullopt;
        }
        return pair;
    }

    void Finish(std::size_t pair, std::optional<PairFailure> failure)
    {
        {
            const std::lock_guard lock(mutex_);
            done_[pair] = true;
            if (failure)
                failedPairs_.push_back({pair + 1, pairs_[pair], *failure});
            finished_.notify_all();
        }
        ++doneCount_;
        ReportProgress();
    }

    // Marks `pair` done so that no one waits on it, and stops the run.
    void Abandon(std::size_t pair, std::exception_ptr failure)
    {
        const std::lock_guard lock(mutex_);
        done_[pair] = true;
        if (!failure_)
            failure_ = failure;
        finished_.notify_all();
    }

    // Once every worker has stopped: rethrows what stopped the run, or reports the
    // last position and fills in what the run did.
    void Conclude(RunOutcome& outcome)
    {
        if (failure_)
            std::rethrow_exception(failure_);
        if (reportedCount_ < doneCount_)
            reporter_.SetProgressPos(doneCount_);
        std::sort(failedPairs_.begin(), failedPairs_.end(),
                  [](const FailedPair& a, const FailedPair& b) { return a.pairNumber < b.pairNumber; });
        outcome.pairsDone = doneCount_;
        outcome.failedPairs = std::move(failedPairs_);
    }

private:
    // A reporter may block until another thread has served it (the window's does).
    // No worker waits for it, and none holds the scheduler's lock meanwhile: the
    // worker that gets to report catches up with the pairs finished while it did,
    // so positions rise, one call at a time, and some are skipped. Conclude
    // reports the last one should every worker have found the reporter busy.
    void ReportProgress()
    {
        while (reportedCount_ < doneCount_) {
            const std::unique_lock reporting(reportMutex_, std::try_to_lock);
            if (!reporting.owns_lock())
                return;
            for (std::size_t done = doneCount_; done > reportedCount_; done = doneCount_) {
                reportedCount_ = done;
                reporter_.SetProgressPos(done);
            }
        }
    }

    bool DependenciesDone(std::size_t pair) const
    {
        for (const std::size_t earlier : dependencies_[pair]) {
            if (!done_[earlier])
                return false;
        }
        return true;
    }

    const PairList& pairs_;
    RunReporter& reporter_;
    const RunStop& stop_;
    const std::vector<std::vector<std::size_t>> dependencies_;
    std::mutex mutex_;
    std::condition_variable finished_;
    std::vector<bool> done_;
    std::size_t next_ = 0;
    std::vector<FailedPair> failedPairs_;
    std::exception_ptr failure_;
    std::atomic<std::size_t> doneCount_ = 0;
    std::mutex reportMutex_;
    std::atomic<std::size_t> reportedCount_ = 0;
};

void WorkOnPairs(PairScheduler& scheduler, const PairList& pairs, OverlayTools tools)
{
    // A font of this thread's own: copies of a QFont share a cache that Qt fills
    // without locking when the font is first drawn with.
    if (tools.font)
        tools.font = CreateOverlayFont(tools.settings.textSize);
    while (const std::optional<std::size_t> pair = scheduler.Take()) {
        try {
            scheduler.Finish(*pair, OverlayPair(pairs[*pair], tools));
        } catch (const std::bad_alloc&) {
            scheduler.Abandon(*pair, std::current_exception());
        }
    }
}

} // namespace

void OverlayPairsInParallel(const PairList& pairs, const OverlayTools& tools, unsigned jobs,
                            RunReporter& reporter, const RunStop& stop, RunOutcome& outcome)
{
    PairScheduler scheduler(pairs, reporter, stop);
    {
        std::vector<std::jthread> workers;
        for (unsigned i = 0; i < std::max(jobs, 1u); ++i)
            workers.emplace_back(WorkOnPairs, std::ref(scheduler), std::cref(pairs), tools);
    }
    scheduler.Conclude(outcome);
}
