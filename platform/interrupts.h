#pragma once

#include <functional>
#include <thread>

// The requests to stop that a user or the system sends a running program: Ctrl+C,
// the end of a session, a closed terminal (SIGINT, SIGTERM and SIGHUP).
//
// HoldInterrupts must come first in main, before any thread starts: from then on
// interrupts wait to be taken by an InterruptWatch, and with none they wait for good.
void HoldInterrupts();

// While it lives, a thread of its own takes the interrupts. On the first it calls
// `interrupted` with the signal's number, from that thread; on the next it removes
// the temporary files that have a name (RemoveTemporaryFiles) and ends the process
// at once with the status 128 + the signal's number. Where the system will not
// start that thread (a limit on processes), interrupts are let through instead and
// end the process at once, as the signal's default does.
class InterruptWatch {
public:
    explicit InterruptWatch(std::function<void(int signalNumber)> interrupted);
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

private:
    std::thread thread_;
};
