// glyphane-batch: the overlay run from a terminal, for scripts and for measuring.
#include "cli/batch_options.h"
#include "cli/batch_usage.h"
#include "cli/caption_pairs.h"
#include "cli/dry_run.h"
#include "cli/terminal_reporter.h"

#include "glyphane/caption_fields.h"
#include "glyphane/list_file.h"
#include "glyphane/output_name.h"
#include "glyphane/overlay_run.h"
#include "glyphane/run_outcome.h"
#include "glyphane/run_share.h"
#include "platform/interrupts.h"
#include "platform/terminal.h"

#include <QGuiApplication>

#include <atomic>
#include <cstdio>
#include <new>
#include <utility>

namespace {

enum ExitStatus { kAllWritten = 0, kSomeFailed = 1, kUsageOrList = 2, kInterruptedBase = 128 };

// What an interrupt asks of the work under way.
struct Interruption {
    RunStop stop;
    std::atomic<int> signalNumber = 0;
};

void PrintError(const QString& message)
{
    std::fprintf(stderr, "glyphane-batch : %s\n", message.toUtf8().constData());
}

// The images named with --caption, or the list file's pairs; why not where the
// list cannot be read.
OrRefusal<PairList> PairsToShow(const BatchOptions& options)
{
    if (options.caption)
        return CaptionPairs(*options.caption, options.images);
    OrRefusal<ListReading> list = ReadPairList(options.listFilePath);
    if (!list)
        return list.Refusal();
    return std::move(list->pairs);
}

int DryRun(const BatchOptions& options)
{
    OrRefusal<PairList> pairs = PairsToShow(options);
    if (!pairs) {
        PrintError(DescribeListFailure(options.listFilePath, pairs.Refusal()));
        return kUsageOrList;
    }
    if (options.overlay.look.textFields) {
        if (const std::optional<QString> unknown = FirstUnknownField(*pairs)) {
            PrintError(DescribeUnknownField(*unknown));
            return kUsageOrList;
        }
    }
    if (!options.output.outputFolder.isEmpty())
        PlaceOutputsIn(*pairs, options.output.outputFolder);
    const std::vector<std::size_t> chosen = PairsOfShare(*pairs, options.share);
    // Standard output holds the pairs alone, for scripts; the settings the run
    // would draw with, and the count, which says that a share printing nothing is
    // empty rather than broken, go beside it.
    PrintSettingsAsJson(ShownTextSettings(options), stderr);
    std::fprintf(stderr, "%s\n", PairCountText(pairs->size(), chosen.size(), options.share).toUtf8().constData());
    PrintPairsAsJson(*pairs, chosen, options.output, stdout);
    return kAllWritten;
}

// A run on fewer threads than asked still writes every file; the user who asked
// for them learns why it took longer.
void PrintJobsRun(const RunOutcome& outcome, unsigned jobsAsked)
{
    if (!outcome.listRead || outcome.jobsRun >= jobsAsked)
        return;
    if (outcome.jobsRun == 1) {
        PrintError(QStringLiteral("une seule tâche sur %1 a pu être lancée (limite du système) ; "
                                  "le traitement a continué avec elle").arg(jobsAsked));
    } else {
        PrintError(QStringLiteral("seules %1 tâches sur %2 ont pu être lancées (limite du système) ; "
                                  "le traitement a continué avec elles").arg(outcome.jobsRun).arg(jobsAsked));
    }
}

// Once the run is over, in list order whatever the number of jobs.
void PrintPairsOfNote(const RunOutcome& outcome)
{
    for (const QString& line : PairsOfNote(outcome))
        std::fprintf(stderr, "%s\n", line.toUtf8().constData());
}

// The pairs under way when an interrupt came were finished and written.
int ReportInterruption(const RunOutcome& outcome, int signalNumber)
{
    const std::size_t written = outcome.pairsDone - outcome.failedPairs.size();
    PrintError(QStringLiteral("interrompu : %1 images sur %2 incrustées").arg(written).arg(outcome.pairsToDo));
    return kInterruptedBase + signalNumber;
}

int Run(const BatchOptions& options, Interruption& interruption)
{
    TerminalReporter reporter(stdout, stderr, IsTerminal(stderr));
    const RunResources resources{options.jobs, options.maxMemory, options.share};
    const RunOutcome outcome =
        options.caption ? RunOverlay(CaptionPairs(*options.caption, options.images), options.overlay, reporter,
                                     resources, &interruption.stop, options.output)
                        : RunOverlay(options.listFilePath, options.overlay, reporter, resources, &interruption.stop,
                                     options.output);
    reporter.Finish();
    if (!outcome.listRead) {
        PrintError(DescribeListFailure(options.listFilePath, outcome.listRefusal));
        return kUsageOrList;
    }
    if (!outcome.unknownField.isEmpty()) {
        PrintError(DescribeUnknownField(outcome.unknownField));
        return kUsageOrList;
    }
    PrintJobsRun(outcome, options.jobs);
    PrintPairsOfNote(outcome);
    if (interruption.signalNumber != 0)
        return ReportInterruption(outcome, interruption.signalNumber);
    return outcome.AllWritten() ? kAllWritten : kSomeFailed;
}

int Work(const BatchOptions& options)
{
    Interruption interruption;
    const InterruptWatch watch([&](int signalNumber) {
        interruption.signalNumber = signalNumber;
        interruption.stop.Request();
    });
    if (options.help || options.version) {
        std::fputs((options.help ? BatchUsage() : BatchVersion()).toUtf8().constData(), stdout);
        return kAllWritten;
    }
    try {
        if (!options.dryRun)
            return Run(options, interruption);
        const int status = DryRun(options);
        return interruption.signalNumber != 0 ? kInterruptedBase + interruption.signalNumber : status;
    } catch (const std::bad_alloc&) {
        PrintError(QStringLiteral("%1, le traitement a été interrompu").arg(DescribeReason(FailureCause::kOutOfMemory)));
        return kSomeFailed;
    }
}

// What a script reads from standard output must be whole: a lost line (a full
// disc, a closed pipe) is an error, not a success.
int CheckStandardOutput(int status)
{
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return status;
    PrintError(QStringLiteral("écriture impossible sur la sortie standard"));
    return kUsageOrList;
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
    HoldInterrupts();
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
    return CheckStandardOutput(Work(*options));
}
