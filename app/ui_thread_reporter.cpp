/*
 * Forwards each report to target_ through a blocking queued call on the thread of context_. That
 * thread must be running its event loop, or the worker waits without end.
 */
#include "app/ui_thread_reporter.h"

#include <QMetaObject>
#include <QObject>

UiThreadReporter::UiThreadReporter(RunReporter& target, QObject* context)
    : target_(target), context_(context)
{
}

template <typename Call>
void UiThreadReporter::OnUiThread(Call call)
{
    // Blocking lets the callers' lambdas capture by reference: their arguments stay alive until
    // the call has run.
    QMetaObject::invokeMethod(context_, call, Qt::BlockingQueuedConnection);
}

void UiThreadReporter::SetStatusText(const QString& text)
{
    OnUiThread([&] { target_.SetStatusText(text); });
}

void UiThreadReporter::ShowStatus(bool visible)
{
    OnUiThread([&] { target_.ShowStatus(visible); });
}

void UiThreadReporter::ShowProgress(bool visible)
{
    OnUiThread([&] { target_.ShowProgress(visible); });
}

void UiThreadReporter::SetProgressRange(std::size_t maximum)
{
    OnUiThread([&] { target_.SetProgressRange(maximum); });
}

void UiThreadReporter::SetProgressPos(std::size_t position)
{
    OnUiThread([&] { target_.SetProgressPos(position); });
}

void UiThreadReporter::ShowErrorBox(const QString& text)
{
    OnUiThread([&] { target_.ShowErrorBox(text); });
}
