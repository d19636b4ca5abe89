#pragma once

#include "overlay/run_reporter.h"

#include <QString>

#include <cstdio>

// Reports a run on the terminal: the pair count on standard output, progress on
// standard error when that is a terminal, and, unlike the window, every pair that
// failed, with its reason.
class TerminalReporter : public RunReporter {
public:
    // `listFilePath` names the list in the message for a list that cannot be read.
    TerminalReporter(const QString& listFilePath, std::FILE* out, std::FILE* err, bool showProgress);

    void SetStatusText(const QString& text) override;
    void ShowStatus(bool visible) override;
    void ShowProgress(bool visible) override;
    void SetProgressRange(std::size_t maximum) override;
    void SetProgressPos(std::size_t position) override;
    void ShowErrorBox(const QString& text) override;
    void PairFailed(std::size_t pairNumber, const ImageTextPair& pair, PairFailure failure) override;

    // Ends the progress line, if one is shown.
    void Finish();

    bool ListUnreadable() const { return listUnreadable_; }
    std::size_t FailedPairs() const { return failedPairs_; }

private:
    void ClearProgressLine();

    QString listFilePath_;
    std::FILE* out_;
    std::FILE* err_;
    bool showProgress_;
    bool progressShown_ = false;
    QString statusText_;
    std::size_t progressMaximum_ = 0;
    bool listUnreadable_ = false;
    std::size_t failedPairs_ = 0;
};
