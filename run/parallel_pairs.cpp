#include "run/parallel_pairs.h"

#include "glyphane/utf8_text.h"
#include "run/pair_dependencies.h"
#include "run/pair_memory.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

class PairScheduler {
public:
    PairScheduler(const PairList& pairs, std::uint64_t memoryBudget, RunReporter& reporter, const RunStop& stop,
                  const RunTools& tools)
        : pairs_(pairs), memoryBudget_(memoryBudget), reporter_(reporter), stop_(stop), settings_(tools.settings),
          keepJpeg_(tools.output.keepJpeg), dependencies_(PairDependencies(pairs)), done_(pairs.size(), false), memory_(pairs.size(), 0)
    {
    }

    // The next pair in list order, once the pairs it waits for are done and its
    // memory is admitted; none when every pair has been taken or the run is being
    // stopped or abandoned, and the calling worker is then done.
    std::optional<std::size_t> Take()
    {
        std::optional<std::size_t> pair = TakeNext();
        if (!pair)
            ++workersDone_;
        return pair;
    }

    // A pair's own thread, and those of the workers that are done.
    unsigned SaveThreads() const { return 1 + workersDone_; }

    void Finish(std::size_t pair, const PairResult& result)
    {
        {
            const std::lock_guard lock(mutex_);
            Release(pair);
            if (result.failure)
                failedPairs_.push_back({pair + 1, pairs_[pair], *result.failure, result.reason, result.jpegOutput});
            AddWarnings(warnedPairs_, pair + 1, pairs_[pair], result);
            finished_.notify_all();
        }
        // Stopped while it decoded: released, as one that never started is, but
        // not done.
        if (result.stopped)
            return;
        ++doneCount_;
        ReportProgress();
    }

    // Marks `pair` done so that no one waits on it, and stops the run.
    void Abandon(std::size_t pair, std::exception_ptr failure)
    {
        const std::lock_guard lock(mutex_);
        Release(pair);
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
        const auto inListOrder = [](const auto& a, const auto& b) { return a.pairNumber < b.pairNumber; };
        std::sort(failedPairs_.begin(), failedPairs_.end(), inListOrder);
        // Stable: a pair's own warnings keep the order it gave them.
        std::stable_sort(warnedPairs_.begin(), warnedPairs_.end(), inListOrder);
        outcome.pairsDone = doneCount_;
        outcome.failedPairs = std::move(failedPairs_);
        outcome.warnedPairs = std::move(warnedPairs_);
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

    bool Stopping() const { return failure_ || stop_.Requested(); }

    std::optional<std::size_t> TakeNext()
    {
        std::unique_lock lock(mutex_);
        if (next_ == pairs_.size() || Stopping())
            return std::nullopt;
        const std::size_t pair = next_++;
        finished_.wait(lock, [&] { return DependenciesDone(pair); });
        const std::uint64_t memory = Stopping() ? 0 : WaitForMemory(lock, pair);
        // A stop requested while this pair waited: it has not started.
        if (Stopping()) {
            done_[pair] = true;
            finished_.notify_all();
            return std::nullopt;
        }
        memory_[pair] = memory;
        memoryInUse_ += memory;
        ++pairsUnderWay_;
        return pair;
    }

    // Learns the pair's expected memory (a header read, done without the lock), its
    // text's drawing included, with a font made on the worker's thread, then waits
    // for the pair's turn and for that memory to fit. Returns the memory.
    std::uint64_t WaitForMemory(std::unique_lock<std::mutex>& lock, std::size_t pair)
    {
        lock.unlock();
        const ImageTextPair& taken = pairs_[pair];
        const std::uint64_t memory = ExpectedMemoryOfPair(
            TextFromUtf8(taken.imagePath),
            [&](const ImageHeader& header) { return PairTextMemory(header, taken.text, settings_); }, keepJpeg_);
        lock.lock();
        const std::uint64_t turn = turnsGiven_++;
        finished_.wait(lock, [&] { return Stopping() || (turn == turnsServed_ && Fits(memory)); });
        ++turnsServed_;
        finished_.notify_all();
        return memory;
    }

    // A pair larger than the whole budget fits once no other is under way.
    bool Fits(std::uint64_t memory) const
    {
        return pairsUnderWay_ == 0 || memoryInUse_ + memory <= memoryBudget_;
    }

    void Release(std::size_t pair)
    {
        done_[pair] = true;
        memoryInUse_ -= memory_[pair];
        --pairsUnderWay_;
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
    const std::uint64_t memoryBudget_;
    RunReporter& reporter_;
    const RunStop& stop_;
    const OverlaySettings settings_;  // the text whose drawing's memory each pair is charged
    const bool keepJpeg_;  // JPEG sources are kept as JPEG, and their memory counted so
    const std::vector<std::vector<std::size_t>> dependencies_;
    std::mutex mutex_;
    std::condition_variable finished_;
    std::vector<bool> done_;
    std::size_t next_ = 0;
    // Pairs whose dependencies are met are admitted in turn, by ticket.
    std::uint64_t turnsGiven_ = 0;
    std::uint64_t turnsServed_ = 0;
    std::vector<std::uint64_t> memory_;  // each pair's expected memory while under way
    std::uint64_t memoryInUse_ = 0;
    std::size_t pairsUnderWay_ = 0;
    std::vector<FailedPair> failedPairs_;
    std::vector<WarnedPair> warnedPairs_;
    std::exception_ptr failure_;
    std::atomic<std::size_t> doneCount_ = 0;
    std::mutex reportMutex_;
    std::atomic<std::size_t> reportedCount_ = 0;
    std::atomic<unsigned> workersDone_ = 0;  // workers that found no pair left to take
};

// Each pair's font is made in its own work, on this worker's thread (TextFont), and
// never handed to another worker.
void WorkOnPairs(PairScheduler& scheduler, const PairList& pairs, const RunTools& tools, const PairWork& work)
{
    while (const std::optional<std::size_t> pair = scheduler.Take()) {
        try {
            scheduler.Finish(*pair, work(pairs[*pair], tools, [&scheduler] { return scheduler.SaveThreads(); }));
        } catch (...) {
            // Memory running short, as a rule. Thrown on past this loop, it would
            // leave the pairs waiting for this one waiting for good.
            scheduler.Abandon(*pair, std::current_exception());
        }
    }
}

} // namespace

void OverlayPairsInParallel(const PairList& pairs, RunTools tools, unsigned jobs,
                            std::uint64_t memoryBudget, RunReporter& reporter, const RunStop& stop,
                            RunOutcome& outcome, const PairWork& work)
{
    // The stop that ends the run also gives up a decode under way.
    tools.stop = &stop;
    PairScheduler scheduler(pairs, memoryBudget, reporter, stop, tools);
    {
        std::vector<std::jthread> workers;
        // A thread the system refuses (a limit on processes: EAGAIN) is no failure
        // of the run: the pairs go to the workers there are, this thread among them.
        try {
            for (unsigned i = 1; i < jobs; ++i)
                workers.emplace_back(WorkOnPairs, std::ref(scheduler), std::cref(pairs), tools, std::cref(work));
        } catch (const std::system_error&) {
        }
        outcome.jobsRun = static_cast<unsigned>(workers.size()) + 1;
        WorkOnPairs(scheduler, pairs, tools, work);
    }
    scheduler.Conclude(outcome);
}
