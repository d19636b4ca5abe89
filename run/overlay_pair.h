#pragma once

#include "glyphane/image_text_pair.h"
#include "glyphane/output_options.h"
#include "glyphane/overlay_settings.h"
#include "glyphane/pair_preview.h"
#include "glyphane/run_outcome.h"
#include "glyphane/run_stop.h"
#include "image/image_format.h"
#include "metadata/photo_metadata.h"

#include <QFont>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QtGlobal>
#include <QString>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What a run hands every pair's work: the text's settings, the output's options and
// the stop. The font is not among them: each pair's work makes its own (TextFont).
struct RunTools {
    OverlaySettings settings;
    OutputOptions output;
    const RunStop* stop = nullptr;  // stops a pair's decode under way; none: never
};

// A pair's text placed on its image: the text as drawn, its font, made by TextFont
// on the thread that asks (the drawing's own), and the top-left corner of its box
// in the whole image's pixels, from x, y and the anchor.
struct PlacedText {
    QString text;
    std::optional<QFont> font;  // none: the text is not drawn
    QPointF origin;
};

// Places `text` (list-file bytes) on a whole image of `wholeSize` pixels whose
// resolution is `resolution`'s (the image, a part of it, or a pixel standing for it).
PlacedText PlacePairText(const QImage& resolution, QSize wholeSize, const std::string& text,
                         const OverlaySettings& settings);

// Where a part of a pair's image lies in the whole: the whole's pixel at the part's
// top-left, and the whole's size, which the anchor and a relative size count from.
struct ImagePart {
    QPoint origin;
    QSize wholeSize;
};

// Draws a pair's text on its image as LoadPairImage gave it; nothing without a font.
// False where the run's stop cut the drawing short (DrawOverlayText).
bool DrawPairText(QImage& image, const std::string& text, const OverlaySettings& settings);

// DrawPairText on a part of the image: the part gets the pixels it has in the whole.
bool DrawPairTextOnPart(QImage& part, const std::string& text, const OverlaySettings& settings,
                        const ImagePart& where);

// The text as placed (PlacePairText, on the whole) drawn on a part of the image.
bool DrawPlacedText(QImage& part, const PlacedText& placed, const OverlaySettings& settings, QPoint partOrigin);

// The pixels of the pair's image that DrawPairText may change; empty where it draws
// nothing.
QRect PairTextReach(const QImage& image, const std::string& text, const OverlaySettings& settings);

// The memory drawing a pair's text holds besides its image (OverlayTextMemory), on
// the image its file's header describes, before it is decoded.
std::uint64_t PairTextMemory(const ImageHeader& header, const std::string& text, const OverlaySettings& settings);

// PairTextReach of the text as placed on an image of `imageSize` pixels at the
// resolution of `resolution`, whose pixels are not at hand.
QRect PlacedTextReach(const QImage& resolution, QSize imageSize, const PlacedText& placed,
                      const OverlaySettings& settings);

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
    MetadataBlocks blocksLeftOut = 0;  // with PairWarning::kMetadataLeftOut
    bool jpegOutput = false;  // the output is a JPEG, or was to be (OutputOptions::keepJpeg)
};

// The blocks a warning of the pair names: those left out, for kMetadataLeftOut.
inline MetadataBlocks BlocksOfWarning(const PairResult& result, PairWarning warning)
{
    return warning == PairWarning::kMetadataLeftOut ? result.blocksLeftOut : 0;
}

// The pair with its text as drawn: with the settings' textFields, its fields filled
// from its photograph's metadata, read from the image `file`'s bytes as `format`
// (ImageFormat::name) as the decoder recognised the file, each field the photograph
// lacks a warning added to `warnings`; else the pair as it stands.
ImageTextPair WithFieldsFilled(const ImageTextPair& pair, const OverlaySettings& settings,
                               std::span<const uchar> file, std::string_view format, std::vector<PairNote>& warnings);
// As above, from the photograph's metadata already read.
ImageTextPair WithFieldsFilled(const ImageTextPair& pair, const OverlaySettings& settings,
                               const PhotoMetadata& metadata, std::vector<PairNote>& warnings);

// An output placed in a folder of the user's own (PlaceOutputsIn) lands in
// folders that may not exist yet: they are made, or why not. One beside its image
// has its image's folder, and nothing is made.
std::optional<FailureReason> MakePairOutputFolder(const ImageTextPair& pair);

// One pair's work: loads the image, draws the text on it, saves it as PNG under the
// output name (or, with `tools.output.keepJpeg`, a JPEG source as JPEG:
// KeepPairJpeg) with the metadata the tools' output options ask for (MetadataOfPair),
// replacing that file only once the new one is complete. Returns the failure that
// stopped it, if any, and why; a missing font or empty text is no failure, nor is a
// folder that could not be synced once the output has its name, nor damaged
// metadata left out, nor a text that cannot all be seen (CaptionWarnings): those
// are warnings. A decode under way when `tools.stop` is requested gives up where
// its decoder lets it, and the pair is stopped, as it is when the stop cuts a wide
// outline's drawing short; once the image is decoded and its text drawn, the pair
// is finished and written.
// Throws std::bad_alloc as RunOverlay does.
PairResult OverlayPair(const ImageTextPair& pair, const RunTools& tools,
                       const SaveThreads& threads = OwnThreadOnly);

// The warnings of `result`, pair `number`'s, added to `warned` as the outcome holds
// them: each with the blocks it names (BlocksOfWarning), the field it names, and
// whether the output is a JPEG.
void AddWarnings(std::vector<WarnedPair>& warned, std::size_t number, const ImageTextPair& pair,
                 const PairResult& result);
