#pragma once

#include "glyphane/image_text_pair.h"
#include "glyphane/run_outcome.h"
#include "glyphane/run_reporter.h"
#include "glyphane/run_stop.h"
#include "run/overlay_pair.h"

// Does every pair's work on `jobs` threads, taking pairs in list order and starting
// each only once the earlier pairs it conflicts with are done (PairDependencies),
// so that the files left on disk are those of a run one pair at a time. Reports
// the number of pairs done as the progress position, rising, one call at a time,
// the last one the pair count; a worker never waits for the reporter to report.
// Records each failed pair in `outcome`, in list order. Once `stop` is requested
// no pair starts; those under way finish. Memory runs short: the pairs under way finish, no new one starts,
// and std::bad_alloc is thrown once every thread has stopped.
void OverlayPairsInParallel(const PairList& pairs, const OverlayTools& tools, unsigned jobs,
                            RunReporter& reporter, const RunStop& stop, RunOutcome& outcome);
