/*
 * Checks that RunOffUiThread runs work on another thread while the calling thread keeps handling
 * events, and that it rethrows the work's exception to its caller.
 */
#include "app/off_ui_thread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <new>

namespace {

TEST(OffUiThreadTest, ServesTheCallersEventsUntilTheWorkIsDone)
{
    QThread* uiThread = QThread::currentThread();
    QList<int> order;
    RunOffUiThread([&] {
        EXPECT_NE(QThread::currentThread(), uiThread);
        for (int step = 1; step <= 3; ++step) {
            // Blocks until the calling thread has run the lambda; were that thread not serving
            // events, the test would hang.
            QMetaObject::invokeMethod(
                qApp, [&, step] { order << step; }, Qt::BlockingQueuedConnection);
        }
    });
    EXPECT_EQ(order, (QList<int>{1, 2, 3}));
}

TEST(OffUiThreadTest, ThrowsAgainWhatEscapedTheWork)
{
    EXPECT_THROW(RunOffUiThread([] { throw std::bad_alloc(); }), std::bad_alloc);
}

}  // namespace
