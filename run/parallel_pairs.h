#pragma once

#include "glyphane/image_text_pair.h"
#include "glyphane/run_outcome.h"
#include "glyphane/run_reporter.h"
#include "glyphane/run_stop.h"
#include "run/overlay_pair.h"

#include <cstdint>
#include <functional>

// One pair's work, done on a worker's thread.
using PairWork = std::function<PairResult(const ImageTextPair& pair, const RunTools& tools,
                                          const SaveThreads& threads)>;

// Does every pair's work on `jobs` threads, the calling thread one of them, or on
// those that start where the system refuses more (a limit on processes), taking
// pairs in list order and starting
// each only once the earlier pairs it conflicts with are done (PairDependencies),
// so that the files left on disk are those of a run one pair at a time.
// Pairs are admitted in the order their dependencies are met while the memory they
// are expected to hold (ExpectedMemoryOfPair, their text's drawing included
// (PairTextMemory), read once those are met, since an
// earlier pair may write the image) fits within `memoryBudget` with that of the
// pairs under way; a pair that needs more than the budget waits until it can run
// alone. A pair waiting for memory holds back the pairs after it, so that a large
// one is not passed over for good by smaller ones.
// Reports the number of pairs done as the progress position, rising, one call at a
// time, the last one the pair count; a worker never waits for the reporter to report.
// A pair's save may use the threads of the workers that have found no pair left
// to take (SaveThreads), so that the last pairs, or a single one, still use every
// core. Records each failed or warned pair in `outcome`, in list order, and the
// threads that worked as `jobsRun`. Once `stop` is requested no pair starts; those
// under way finish, but for a decode under way, which `stop` reaches too (as
// `tools.stop`): a pair `work` gives back as stopped (PairResult::stopped) is neither
// done nor failed. Memory runs short: the pairs under way finish, no new one starts,
// and std::bad_alloc is thrown once every thread has stopped.
void OverlayPairsInParallel(const PairList& pairs, RunTools tools, unsigned jobs,
                            std::uint64_t memoryBudget, RunReporter& reporter, const RunStop& stop,
                            RunOutcome& outcome, const PairWork& work = OverlayPair);
