#pragma once

#include "overlay/overlay_settings.h"
#include "overlay/run_reporter.h"

#include <QString>

// Reads the list file and, for each of its pairs in list order, writes the image
// with the pair's text drawn on it as "<image path>_txt.png" beside the image.
// The texts are those of the window's fields, taken as they stand. Reports the pair
// count and the progress through `reporter`, and a list file that cannot be read
// with its error box; images that cannot be read or written are skipped.
//
// With `jobs` above 1, pairs are worked on side by side on that many threads; the
// files left on disk are the same, and the progress position counts pairs done
// instead of naming the pair under way.
//
// Returns when the run is over. Throws std::bad_alloc when memory runs short, after
// releasing everything the run held.
void RunOverlay(const QString& listFilePath, const QString& posXText, const QString& posYText,
                const QString& textSizeText, ColorRef textColor, RunReporter& reporter,
                unsigned jobs = 1);
