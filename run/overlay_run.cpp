#include "glyphane/overlay_run.h"

#include "glyphane/list_file.h"
#include "run/overlay_pair.h"
#include "run/parallel_pairs.h"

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
    reporter.SetProgressRange(pairCount);
    reporter.SetProgressPos(0);
    reporter.ShowProgress(true);
}

// One pair after the other, the progress position set to i before pair i starts.
void OverlayPairsInTurn(const PairList& pairs, const OverlayTools& tools, RunReporter& reporter,
                        const RunStop& stop, RunOutcome& outcome)
{
    for (std::size_t i = 0; i < pairs.size() && !stop.Requested(); ++i) {
        reporter.SetProgressPos(i + 1);
        if (std::optional<PairFailure> failure = OverlayPair(pairs[i], tools))
            outcome.failedPairs.push_back({i + 1, pairs[i], *failure});
        outcome.pairsDone = i + 1;
    }
}

} // namespace

RunOutcome RunOverlay(const QString& listFilePath, const QString& posXText, const QString& posYText,
                      const QString& textSizeText, ColorRef textColor, RunReporter& reporter,
                      unsigned jobs, const RunStop* stop)
{
    const RunStop never;
    const RunStop& stopping = stop != nullptr ? *stop : never;
    RunOutcome outcome;
    ClearReport(reporter);
    std::optional<ListReading> list = ReadPairList(listFilePath);
    if (!list) {
        reporter.ShowErrorBox(QStringLiteral("Erreur à l'ouverture du fichier"));
        return outcome;
    }
    outcome.listRead = true;
    outcome.pairCount = list->pairs.size();
    ReportPairCount(reporter, outcome.pairCount);
    const OverlayTools tools =
        MakeOverlayTools(ParseOverlaySettings(posXText, posYText, textSizeText, textColor));
    if (jobs > 1)
        OverlayPairsInParallel(list->pairs, tools, jobs, reporter, stopping, outcome);
    else
        OverlayPairsInTurn(list->pairs, tools, reporter, stopping, outcome);
    list->file.Close();
    return outcome;
}
