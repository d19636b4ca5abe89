#pragma once

#include "overlay/image_text_pair.h"
#include "overlay/overlay_pair.h"
#include "overlay/run_reporter.h"

// Does every pair's work on `jobs` threads, taking pairs in list order and starting
// each only once the earlier pairs it conflicts with are done (PairDependencies),
// so that the files left on disk are those of a run one pair at a time. Reports
// the number of pairs done as the progress position, and each failed pair, one call
// at a time. Memory runs short: the pairs under way finish, no new one starts, and
// std::bad_alloc is thrown once every thread has stopped.
void OverlayPairsInParallel(const PairList& pairs, const OverlayTools& tools, unsigned jobs,
                            RunReporter& reporter);
