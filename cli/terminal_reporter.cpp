#include "cli/terminal_reporter.h"

TerminalReporter::TerminalReporter(std::FILE* out, std::FILE* err, bool showProgress)
    : out_(out), err_(err), showProgress_(showProgress)
{
}

void TerminalReporter::SetStatusText(const QString& text)
{
    statusText_ = text;
}

void TerminalReporter::ShowStatus(bool visible)
{
    if (visible && !statusText_.isEmpty()) {
        std::fprintf(out_, "%s\n", statusText_.toUtf8().constData());
        std::fflush(out_);
    }
}

void TerminalReporter::ShowProgress(bool visible)
{
    progressShown_ = visible && showProgress_;
}

void TerminalReporter::SetProgressRange(std::size_t maximum)
{
    progressMaximum_ = maximum;
}

void TerminalReporter::SetProgressPos(std::size_t position)
{
    if (!progressShown_ || position == 0)
        return;
    std::fprintf(err_, "\r%zu/%zu", position, progressMaximum_);
    std::fflush(err_);
}

// The run's only box is for a list that cannot be read; the terminal names that
// list in its message, which the outcome tells.
void TerminalReporter::ShowErrorBox(const QString&)
{
}

void TerminalReporter::Finish()
{
    if (progressShown_)
        std::fputs("\r\033[K", err_);
}
