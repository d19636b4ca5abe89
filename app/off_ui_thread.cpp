/*
 * A nested event loop runs on the calling thread until the worker queues its quit; after join(),
 * `escaped` can be read without a lock.
 */
#include "app/off_ui_thread.h"

#include <QEventLoop>
#include <QMetaObject>

#include <exception>
#include <thread>

void RunOffUiThread(const std::function<void()>& work)
{
    QEventLoop loop;
    std::exception_ptr escaped;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            // An exception leaving the thread's function would end the program.
            escaped = std::current_exception();
        }
        // Queued: a quit posted before exec() starts still ends it.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    if (escaped)
        std::rethrow_exception(escaped);
}
