// glyphane-batch: the overlay run from a terminal, for scripts and for measuring.
#include "cli/batch_options.h"
#include "cli/dry_run.h"
#include "cli/terminal_reporter.h"

#include "overlay/list_file.h"
#include "overlay/overlay_run.h"

#include <QGuiApplication>

#include <cstdio>
#include <new>

#include <unistd.h>

namespace {

enum ExitStatus { kAllWritten = 0, kSomeFailed = 1, kUsageOrList = 2 };

void PrintError(const QString& message)
{
    std::fprintf(stderr, "glyphane-batch : %s\n", message.toUtf8().constData());
}

int DryRun(const BatchOptions& options)
{
    const std::optional<ListReading> list = ReadPairList(options.listFilePath);
    if (!list) {
        PrintError(QStringLiteral("Erreur à l'ouverture du fichier « %1 »").arg(options.listFilePath));
        return kUsageOrList;
    }
    PrintPairsAsJson(list->pairs, stdout);
    return kAllWritten;
}

int Run(const BatchOptions& options)
{
    TerminalReporter reporter(options.listFilePath, stdout, stderr, ::isatty(STDERR_FILENO) == 1);
    RunOverlay(options.listFilePath, options.posXText, options.posYText, options.textSizeText,
               options.textColor, reporter, options.jobs);
    reporter.Finish();
    if (reporter.ListUnreadable())
        return kUsageOrList;
    return reporter.FailedPairs() == 0 ? kAllWritten : kSomeFailed;
}

// Qt's warnings (a missing runtime folder, a decoder's complaint about a damaged
// file) are for developers; this program tells the user about each pair itself.
void KeepOnlyCriticalQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, message).toUtf8().constData());
}

} // namespace

int main(int argc, char** argv)
{
    // Text is drawn with Qt's fonts, which need a GUI application, but this program
    // never shows a window and must run where there is no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(KeepOnlyCriticalQtMessages);
    QGuiApplication app(argc, argv);

    QString error;
    const std::optional<BatchOptions> options = ParseBatchOptions(app.arguments().mid(1), error);
    if (!options) {
        PrintError(error);
        std::fputs("Essayez « glyphane-batch --help ».\n", stderr);
        return kUsageOrList;
    }
    if (options->help || options->version) {
        std::fputs((options->help ? BatchUsage() : BatchVersion()).toUtf8().constData(), stdout);
        return kAllWritten;
    }
    try {
        return options->dryRun ? DryRun(*options) : Run(*options);
    } catch (const std::bad_alloc&) {
        PrintError(QStringLiteral("mémoire insuffisante, le traitement a été interrompu"));
        return kSomeFailed;
    }
}
