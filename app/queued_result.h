#pragma once

#include <QFuture>
#include <QObject>

#include <utility>

// Hands a task's result to `handle`, run on `receiver`'s thread from its event loop,
// never at once. QFuture::then(context, ...) calls its continuation straight away when
// the task is already over as the continuation is attached (it invokes it with an
// automatic connection, direct on the receiver's thread): a result would then be
// handled inside the code that asked for it, before that code has done, and whether
// it is depends on how fast the task ran.
//
// `receiver` must outlive the task: the thread pool that runs it is to be waited for
// before `receiver` is destroyed, which drops a result not yet handled.
template <typename Result, typename Handle>
void HandleWhenDone(QFuture<Result> task, QObject* receiver, Handle handle)
{
    task.then([receiver, handle = std::move(handle)](Result result) mutable {
        QMetaObject::invokeMethod(
            receiver,
            [handle = std::move(handle), result = std::move(result)]() mutable { handle(std::move(result)); },
            Qt::QueuedConnection);
    });
}
