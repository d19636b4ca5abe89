#pragma once

#include "glyphane/run_reporter.h"

#include <QString>

#include <cstdio>

// Reports a run on the terminal while it goes on: the pair count on `out`, and the
// progress on `err` when `showProgress` (a terminal, where the line is rewritten in
// place). What the run ends with, failures included, is told from its outcome.
class TerminalReporter : public RunReporter {
public:
    TerminalReporter(std::FILE* out, std::FILE* err, bool showProgress);

    void SetStatusText(const QString& text) override;
    void ShowStatus(bool visible) override;
    void ShowProgress(bool visible) override;
    void SetProgressRange(std::size_t maximum) override;
    void SetProgressPos(std::size_t position) override;
    void ShowErrorBox(const QString& text) override;

    // Ends the progress line, if one is shown.
    void Finish();

private:
    std::FILE* out_;
    std::FILE* err_;
    bool showProgress_;
    bool progressShown_ = false;
    QString statusText_;
    std::size_t progressMaximum_ = 0;
};
