#pragma once

#include "glyphane/image_text_pair.h"
#include "glyphane/output_options.h"
#include "glyphane/overlay_settings.h"
#include "glyphane/pair_preview.h"
#include "glyphane/run_outcome.h"
#include "glyphane/run_stop.h"

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What a run makes once and uses for every pair.
struct OverlayTools {
    OverlaySettings settings;
    // The font of a size in points; none where images are saved without text, and
    // for a size relative to each image, whose font each pair makes (PairFont).
    std::optional<QFont> font;
    QColor color;               // always fully opaque
    OutputOptions output;
    const RunStop* stop = nullptr;  // stops a pair's decode under way; none: never
};

// The font and colour a run makes once from its settings.
OverlayTools MakeOverlayTools(const OverlaySettings& settings);

// The font of a pair's text on an image of `imageSize` pixels at `image`'s
// resolution: the run's for a size in points, else one whose em is that share of
// the image's shorter side. None where that size cannot be drawn.
std::optional<QFont> PairFont(const OverlayTools& tools, const QImage& image, QSize imageSize);

// Draws a pair's text on its image as LoadPairImage gave it; nothing without a font.
void DrawPairText(QImage& image, const std::string& text, const OverlayTools& tools);

// Where a part of a pair's image lies in the whole: the whole's pixel at the part's
// top-left, and the whole's size, which the anchor and a relative size count from.
struct ImagePart {
    QPoint origin;
    QSize wholeSize;
};

// DrawPairText on a part of the image: the part gets the pixels it has in the whole.
void DrawPairTextOnPart(QImage& part, const std::string& text, const OverlayTools& tools, const ImagePart& where);

// The pixels of the pair's image that DrawPairText may change; empty where it draws
// nothing.
QRect PairTextReach(const QImage& image, const std::string& text, const OverlayTools& tools);

// How many threads a pair's PNG may be compressed on, asked once its text is
// drawn: its own, and those the run leaves idle by then.
using SaveThreads = std::function<unsigned()>;

inline unsigned OwnThreadOnly() { return 1; }

// A warning of a pair's work, with the field it names (kFieldMissing).
struct PairNote {
    PairNote(PairWarning warning, QString field = {}) : warning(warning), field(std::move(field)) {}

    PairWarning warning;
    QString field;
};

// What one pair's work came to.
struct PairResult {
    std::optional<PairFailure> failure;  // none: the output is written, or stopped
    std::vector<PairNote> warnings;      // of an output written all the same
    FailureReason reason;                // why, with a failure
    // The run's stop came while the image decoded: nothing was written, and the
    // pair is neither done nor failed.
    bool stopped = false;
};

// One pair's work: loads the image, draws the text on it, saves it as PNG under the
// output name with the metadata the tools' output options ask for (MetadataOfPair),
// replacing that file only once the new one is complete. Returns the failure that
// stopped it, if any, and why; a missing font or empty text is no failure, nor is a
// folder that could not be synced once the output has its name, nor damaged
// metadata left out: those are warnings. A decode under way when `tools.stop` is
// requested gives up where its decoder lets it, and the pair is stopped; once
// the image is decoded the pair is finished and written.
// Throws std::bad_alloc as RunOverlay does.
PairResult OverlayPair(const ImageTextPair& pair, const OverlayTools& tools,
                       const SaveThreads& threads = OwnThreadOnly);

// The warnings of `result`, pair `number`'s, added to `warned` as the outcome holds them.
void AddWarnings(std::vector<WarnedPair>& warned, std::size_t number, const ImageTextPair& pair,
                 const PairResult& result);
