#pragma once

#include "glyphane/image_text_pair.h"
#include "glyphane/output_options.h"
#include "glyphane/overlay_settings.h"
#include "glyphane/run_outcome.h"
#include "glyphane/run_reporter.h"
#include "glyphane/run_resources.h"
#include "glyphane/run_stop.h"

#include <QString>

#include <optional>

// Reads the list file and, for each of its pairs in list order, writes the image
// with the pair's text drawn on it as "<image path>_txt.png" beside the image.
// The settings are the window's fields as they stand, read when the run starts. Reports the pair
// count and the progress through `reporter`, and a list file that cannot be read
// with its error box (ListNotReadText), its cause in the outcome (listRefusal);
// images that cannot be read or written are skipped, and named in the outcome.
//
// With `resources.jobs` above 1, pairs are worked on side by side on that many
// threads (or those the system would start, this one at least: the outcome's
// jobsRun), as many at a time as the memory budget admits, in list order; the files
// left on disk are the same, and the progress position counts pairs done instead of
// naming the pair under way; it rises to the pair count, but may skip counts that
// were passed while the reporter was busy.
//
// With `resources.share`, only the pairs of that share (PairsOfShare) are worked
// on: the status text gives their count beside the list's, the progress and the
// outcome's pairsToDo count them, and pair numbers stay those of the whole list.
//
// Once `stop` is requested no further pair starts; the run returns when the pairs
// under way are written, with pairsDone short of pairsToDo. A pair whose image is
// still decoding gives up between rows instead, where its reader lets it (see
// docs/architecture.md, "Stopping a decode"), and is neither written nor failed:
// it is not done.
//
// Each output carries what `output` asks for besides its picture: by default the
// image's metadata, made true for the output; a block of it that is damaged is left
// out and the pair warned of (PairWarning::kMetadataLeftOut). With
// `output.keepJpeg`, a JPEG is written as "<image path>_txt.jpg" instead, only the
// blocks under its text coded again, its segments as they stand; one that cannot
// be kept so is written as PNG and the pair warned of (PairWarning::kJpegAsPng*).
// With `output.outputFolder`, the outputs of both kinds go there (PlaceOutputsIn,
// over the whole list before it is shared), in folders made as needed; a folder
// that cannot be made fails its pair as an output not written.
//
// Returns when the run is over. Memory that an image's pixels cannot have, this
// program's or Qt's, makes that pair fail (FailureCause::kOutOfMemory), and the
// run goes on; throws std::bad_alloc, after releasing everything the run held,
// when the memory of an image's encoding cannot be had.
RunOutcome RunOverlay(const QString& listFilePath, const OverlayFields& fields, RunReporter& reporter,
                      const RunResources& resources = {}, const RunStop* stop = nullptr,
                      const OutputOptions& output = {});

// The same run over `pairs` given whole, in their order, as if a list file held
// them (glyphane-batch's images named on its command line): the outcome's
// listRead is true.
RunOutcome RunOverlay(PairList pairs, const OverlayFields& fields, RunReporter& reporter,
                      const RunResources& resources = {}, const RunStop* stop = nullptr,
                      const OutputOptions& output = {});

// The first unknown field (UnknownField) of the pairs' texts, in their order:
// what a run that fills fields refuses before it starts.
std::optional<QString> FirstUnknownField(const PairList& pairs);
