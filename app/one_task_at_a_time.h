#pragma once

#include <functional>
#include <utility>

// Work of the preview that runs off the UI thread one task at a time and of which
// only the last asked for matters (a decode, a picture): a task asked for while one
// is under way waits, and replaces the one that was waiting, which never starts.
// A task under way cannot be stopped; its owner drops a result that is no longer
// wanted. Used on the UI thread only.
class OneTaskAtATime {
public:
    // `start` starts the task, or calls Done() at once if there is nothing to do.
    void Ask(std::function<void()> start)
    {
        if (underWay_) {
            waiting_ = std::move(start);
            return;
        }
        underWay_ = true;
        start();
    }

    // The task under way is over, its result handled: the waiting one starts.
    void Done()
    {
        underWay_ = false;
        if (waiting_)
            Ask(std::exchange(waiting_, nullptr));
    }

private:
    bool underWay_ = false;
    std::function<void()> waiting_;
};
