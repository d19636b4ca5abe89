#pragma once

#include <functional>

// Runs `work` on a thread of its own and returns when it has finished. Meanwhile
// the calling thread keeps serving its events, so windows go on painting and calls
// queued by `work` to this thread are answered. An exception that escapes `work`
// is thrown again here, once the thread has ended.
void RunOffUiThread(const std::function<void()>& work);
