/*
 * Drives a run from the list file to the saved images. The list is read first, then the pair count
 * is announced, then one set of tools is made and handed to either the sequential or the parallel
 * loop. In the sequential loop a failed pair is reported and the next one still runs.
 */
#include "overlay/overlay_run.h"

#include "overlay/list_file.h"
#include "overlay/overlay_pair.h"
#include "overlay/parallel_pairs.h"

namespace {

void ClearReport(RunReporter& reporter)
{
    reporter.SetStatusText(QString());
    reporter.ShowStatus(false);
    reporter.ShowProgress(false);
}

void ReportPairCount(RunReporter& reporter, std::size_t pairCount)
{
    reporter.SetStatusText(QStringLiteral("%1 paires image/texte trouvées").arg(pairCount));
    reporter.ShowStatus(true);
    // Range and position are set before the bar is shown, so it does not appear with an earlier
    // run's values.
    reporter.SetProgressRange(pairCount);
    reporter.SetProgressPos(0);
    reporter.ShowProgress(true);
}

// One pair after the other, the progress position set to i before pair i starts.
void OverlayPairsInTurn(const PairList& pairs, const OverlayTools& tools, RunReporter& reporter)
{
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        reporter.SetProgressPos(i + 1);
        if (std::optional<PairFailure> failure = OverlayPair(pairs[i], tools))
            reporter.PairFailed(i + 1, pairs[i], *failure);
    }
}

} // namespace

void RunOverlay(const QString& listFilePath, const QString& posXText, const QString& posYText,
                const QString& textSizeText, ColorRef textColor, RunReporter& reporter, unsigned jobs)
{
    ClearReport(reporter);
    std::optional<ListReading> list = ReadPairList(listFilePath);
    if (!list) {
        reporter.ShowErrorBox(QStringLiteral("Erreur à l'ouverture du fichier"));
        return;
    }
    ReportPairCount(reporter, list->pairs.size());
    const OverlayTools tools =
        MakeOverlayTools(ParseOverlaySettings(posXText, posYText, textSizeText, textColor));
    // Both 0 and 1 mean one pair at a time, on the calling thread.
    if (jobs > 1)
        OverlayPairsInParallel(list->pairs, tools, jobs, reporter);
    else
        OverlayPairsInTurn(list->pairs, tools, reporter);
    list->file.Close();
}
