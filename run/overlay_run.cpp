#include "glyphane/overlay_run.h"

#include "glyphane/list_file.h"
#include "platform/memory.h"
#include "run/overlay_pair.h"
#include "run/parallel_pairs.h"

#include <limits>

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

// Three quarters of the memory available: a pair's expected memory is a measured
// peak, not a bound, and the rest of the machine keeps room to breathe (the desktop,
// the page cache the outputs are written through). Unbounded where nothing tells
// what is available.
std::uint64_t MemoryBudget(const RunResources& resources)
{
    if (resources.memoryBudget)
        return *resources.memoryBudget;
    const std::optional<std::uint64_t> available = AvailableMemory();
    return available ? *available / 4 * 3 : std::numeric_limits<std::uint64_t>::max();
}

} // namespace

RunOutcome RunOverlay(const QString& listFilePath, const OverlayFields& fields, RunReporter& reporter,
                      const RunResources& resources, const RunStop* stop)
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
    const OverlayTools tools = MakeOverlayTools(ParseOverlaySettings(fields));
    if (resources.jobs > 1) {
        OverlayPairsInParallel(list->pairs, tools, resources.jobs, MemoryBudget(resources), reporter, stopping,
                               outcome);
    } else {
        OverlayPairsInTurn(list->pairs, tools, reporter, stopping, outcome);
    }
    list->file.Close();
    return outcome;
}
