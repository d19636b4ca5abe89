#include "cli/terminal_reporter.h"

#include "overlay/overlay_pair.h"
#include "overlay/utf8_text.h"

TerminalReporter::TerminalReporter(const QString& listFilePath, std::FILE* out, std::FILE* err,
                                   bool showProgress)
    : listFilePath_(listFilePath), out_(out), err_(err), showProgress_(showProgress)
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

void TerminalReporter::ShowErrorBox(const QString& text)
{
    listUnreadable_ = true;
    const QString message = QStringLiteral("%1 « %2 »").arg(text, listFilePath_);
    std::fprintf(err_, "glyphane-batch : %s\n", message.toUtf8().constData());
}

void TerminalReporter::PairFailed(std::size_t pairNumber, const ImageTextPair& pair, PairFailure failure)
{
    ClearProgressLine();
    ++failedPairs_;
    const QString path = TextFromUtf8(pair.imagePath);
    const QString reason = failure == PairFailure::kImageNotReadable
        ? QStringLiteral("image illisible : « %1 »").arg(path)
        : QStringLiteral("fichier non écrit : « %1 »").arg(MakeOutputName(pair.imagePath));
    std::fprintf(err_, "paire %zu : %s\n", pairNumber, reason.toUtf8().constData());
}

void TerminalReporter::Finish()
{
    ClearProgressLine();
}

void TerminalReporter::ClearProgressLine()
{
    if (progressShown_)
        std::fputs("\r\033[K", err_);
}
