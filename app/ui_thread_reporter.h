#pragma once

#include "glyphane/run_reporter.h"

class QObject;

// Lets a run on a worker thread report to a reporter that lives on the UI thread.
// Each call is carried out on the thread of `context` and returns once it has been
// (the error box only once the user has closed it), so the calls take effect one
// by one in the order the run makes them. Must not be called from that thread
// itself: the call would wait for itself.
class UiThreadReporter : public RunReporter {
public:
    UiThreadReporter(RunReporter& target, QObject* context);

    void SetStatusText(const QString& text) override;
    void ShowStatus(bool visible) override;
    void ShowProgress(bool visible) override;
    void SetProgressRange(std::size_t maximum) override;
    void SetProgressPos(std::size_t position) override;
    void ShowErrorBox(const QString& text) override;

private:
    template <typename Call>
    void OnUiThread(Call call);

    RunReporter& target_;
    QObject* context_;
};
