#include "platform/interrupts.h"

#include "platform/replacing_file.h"

#include <atomic>
#include <system_error>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace {

// SIGUSR1 only wakes the watching thread when its watch ends.
constexpr int kWakeSignal = SIGUSR1;

// The signals are taken by sigwait on a thread of ours rather than by a handler,
// so that what an interrupt does is ordinary code, free of the few calls a
// handler may make.
sigset_t WatchedSignals()
{
    sigset_t watched;
    sigemptyset(&watched);
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, kWakeSignal})
        sigaddset(&watched, signalNumber);
    return watched;
}

std::atomic<bool> watchEnding = false;

void Watch(const std::function<void(int)>& interrupted)
{
    const sigset_t watched = WatchedSignals();
    bool interruptedOnce = false;
    for (;;) {
        int signalNumber = 0;
        if (sigwait(&watched, &signalNumber) != 0)
            return;
        if (signalNumber == kWakeSignal) {
            if (watchEnding)
                return;
            continue;
        }
        if (interruptedOnce) {
            RemoveTemporaryFiles();
            ::_exit(128 + signalNumber);
        }
        interruptedOnce = true;
        interrupted(signalNumber);
    }
}

} // namespace

void HoldInterrupts()
{
    const sigset_t watched = WatchedSignals();
    pthread_sigmask(SIG_BLOCK, &watched, nullptr);
}

InterruptWatch::InterruptWatch(std::function<void(int signalNumber)> interrupted)
{
    watchEnding = false;
    try {
        thread_ = std::thread(Watch, std::move(interrupted));
    } catch (const std::system_error&) {
        // Held with no one to take them, interrupts would wait for good.
        const sigset_t watched = WatchedSignals();
        pthread_sigmask(SIG_UNBLOCK, &watched, nullptr);
    }
}

InterruptWatch::~InterruptWatch()
{
    if (!thread_.joinable())
        return;
    watchEnding = true;
    pthread_kill(thread_.native_handle(), kWakeSignal);
    thread_.join();
}
