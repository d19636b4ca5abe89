#include "glyphane/overlay_run.h"

#include "glyphane/list_file.h"
#include "glyphane/output_name.h"
#include "platform/memory.h"
#include "glyphane/utf8_text.h"
#include "run/caption_fields.h"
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

// The progress counts the pairs of the run's share.
void ReportPairCount(RunReporter& reporter, const RunOutcome& outcome, RunShare share)
{
    reporter.SetStatusText(PairCountText(outcome.pairCount, outcome.pairsToDo, share));
    reporter.ShowStatus(true);
    reporter.SetProgressRange(outcome.pairsToDo);
    reporter.SetProgressPos(0);
    reporter.ShowProgress(true);
}

// Keeps only the pairs of `share`, and returns their numbers in the whole list;
// none for the whole list, whose pairs keep their numbers.
std::vector<std::size_t> TakeShare(PairList& pairs, RunShare share)
{
    if (share.count <= 1)
        return {};
    std::vector<std::size_t> numbers = PairsOfShare(pairs, share);
    PairList shared;
    shared.reserve(numbers.size());
    for (std::size_t& number : numbers) {
        shared.push_back(std::move(pairs[number]));
        ++number;
    }
    pairs = std::move(shared);
    return numbers;
}

// Pairs are numbered within the share while it runs; the user knows them by their
// number in the list.
void NumberAsInTheList(RunOutcome& outcome, const std::vector<std::size_t>& listNumbers)
{
    if (listNumbers.empty())
        return;
    for (FailedPair& failed : outcome.failedPairs)
        failed.pairNumber = listNumbers[failed.pairNumber - 1];
    for (WarnedPair& warned : outcome.warnedPairs)
        warned.pairNumber = listNumbers[warned.pairNumber - 1];
}

// One pair after the other, the progress position set to i before pair i starts. A
// pair stopped while it decoded is not done.
void OverlayPairsInTurn(const PairList& pairs, RunTools tools, RunReporter& reporter, const RunStop& stop,
                        RunOutcome& outcome)
{
    tools.stop = &stop;
    outcome.jobsRun = 1;
    for (std::size_t i = 0; i < pairs.size() && !stop.Requested(); ++i) {
        reporter.SetProgressPos(i + 1);
        const PairResult result = OverlayPair(pairs[i], tools);
        if (result.stopped)
            break;
        if (result.failure)
            outcome.failedPairs.push_back({i + 1, pairs[i], *result.failure, result.reason, result.jpegOutput});
        AddWarnings(outcome.warnedPairs, i + 1, pairs[i], result);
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

// {n} and {total} count in the whole list, so before it is shared.
void FillListFields(PairList& pairs)
{
    for (std::size_t i = 0; i < pairs.size(); ++i)
        pairs[i].text = FillListFields(TextFromUtf8(pairs[i].text), i + 1, pairs.size()).toStdString();
}

// The run over pairs in hand, the reporter cleared.
RunOutcome RunOverlayOnPairs(PairList& pairs, const OverlayFields& fields, RunReporter& reporter,
                             const RunResources& resources, const RunStop* stop, const OutputOptions& output)
{
    const RunStop never;
    const RunStop& stopping = stop != nullptr ? *stop : never;
    RunOutcome outcome;
    outcome.listRead = true;
    outcome.pairCount = pairs.size();
    if (fields.look.textFields) {
        if (std::optional<QString> unknown = FirstUnknownField(pairs)) {
            outcome.unknownField = *unknown;
            return outcome;
        }
        FillListFields(pairs);
    }
    // Over the whole list before it is shared, so that every share places its
    // outputs alike.
    if (!output.outputFolder.isEmpty())
        PlaceOutputsIn(pairs, output.outputFolder);
    const std::vector<std::size_t> listNumbers = TakeShare(pairs, resources.share);
    outcome.pairsToDo = pairs.size();
    ReportPairCount(reporter, outcome, resources.share);
    const RunTools tools{ParseOverlaySettings(fields), output};
    if (resources.jobs > 1)
        OverlayPairsInParallel(pairs, tools, resources.jobs, MemoryBudget(resources), reporter, stopping, outcome);
    else
        OverlayPairsInTurn(pairs, tools, reporter, stopping, outcome);
    NumberAsInTheList(outcome, listNumbers);
    return outcome;
}

} // namespace

std::optional<QString> FirstUnknownField(const PairList& pairs)
{
    for (const ImageTextPair& pair : pairs) {
        if (std::optional<QString> unknown = UnknownField(TextFromUtf8(pair.text)))
            return unknown;
    }
    return std::nullopt;
}

RunOutcome RunOverlay(const QString& listFilePath, const OverlayFields& fields, RunReporter& reporter,
                      const RunResources& resources, const RunStop* stop, const OutputOptions& output)
{
    ClearReport(reporter);
    OrRefusal<ListReading> list = ReadPairList(listFilePath);
    if (!list) {
        reporter.ShowErrorBox(ListNotReadText());
        RunOutcome outcome;
        outcome.listRefusal = list.Refusal();
        return outcome;
    }
    RunOutcome outcome = RunOverlayOnPairs(list->pairs, fields, reporter, resources, stop, output);
    list->file.Close();
    return outcome;
}

RunOutcome RunOverlay(PairList pairs, const OverlayFields& fields, RunReporter& reporter,
                      const RunResources& resources, const RunStop* stop, const OutputOptions& output)
{
    ClearReport(reporter);
    return RunOverlayOnPairs(pairs, fields, reporter, resources, stop, output);
}
