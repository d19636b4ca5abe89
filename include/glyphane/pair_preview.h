#pragma once

#include "glyphane/failure_reason.h"
#include "glyphane/image_text_pair.h"
#include "glyphane/output_options.h"
#include "glyphane/overlay_settings.h"
#include "glyphane/run_outcome.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// A pair's image as the run would write it, made by the run's own code and written
// nowhere: what a preview shows. The work is in two halves so that a preview can
// decode each image once and draw the text again on a copy at each change of the
// settings; the run goes through the same two halves.

// A pair's image, or why the run would skip the pair as unreadable.
struct PairImage {
    std::optional<QImage> image;
    FailureReason refusal;  // without an image: the run's own reason
};

// Decodes the pair's image as the run does: EXIF orientation applied, the resolution
// the file records (96 dpi where it records none). Where the run would skip the
// pair as unreadable, no image and the run's reason, memory short among them.
PairImage LoadPairImage(const ImageTextPair& pair);

// The text the run draws for `pair`, number `number` (from 1) of a list of `total`
// pairs: its own, or with `fields.look.textFields` its fields filled from its
// photograph as the run fills them. A text naming an unknown field, which the run
// refuses whole, stays as it stands.
std::string CaptionAsDrawn(const ImageTextPair& pair, std::size_t number, std::size_t total,
                           const OverlayFields& fields);

// `image`, as LoadPairImage gave it, with `text` (list-file bytes) drawn on it as the
// run draws it with these settings: the window's fields as they stand, read by
// ParseOverlaySettings. Its pixels are those the run writes.
QImage CaptionPairImage(QImage image, const std::string& text, const OverlayFields& fields);

// Where the run keeps a JPEG as JPEG (OutputOptions::keepJpeg), the image it writes
// for the pair, decoded as LoadPairImage decodes: the source's blocks with the MCUs
// under the text coded again by the run's own code, in memory, and decoded back.
// Its text is drawn already. Nothing where the run would write the pair as PNG
// (CaptionPairImage's pixels then), or would not write it.
std::optional<QImage> LoadKeptJpegImage(const ImageTextPair& pair, const OverlayFields& fields,
                                        const OutputOptions& output);

// The pixels of `image` that CaptionPairImage may change with this text and these
// settings; empty where it draws nothing.
QRect CaptionReach(const QImage& image, const std::string& text, const OverlayFields& fields);

// The warnings the run gives of the text that cannot all be seen on `image`, as
// LoadPairImage gave it, with these settings (PairWarning::kTextOutside...); none
// where it shows whole.
std::vector<PairWarning> PairCaptionWarnings(const QImage& image, const std::string& text,
                                             const OverlayFields& fields);

// The letters' ink of the text as CaptionPairImage draws it on `image`, in its
// pixels, whole, even where the image's edges cut it; empty where it draws none.
// What a loupe centres on: the reach around it holds room for overhangs.
QRectF CaptionInk(const QImage& image, const std::string& text, const OverlayFields& fields);

// The height in pixels of a line of text as CaptionPairImage draws it on `image` (the
// font's points become pixels at the image's resolution); 0 where it draws nothing.
qreal CaptionLineHeight(const QImage& image, const OverlayFields& fields);

// The x and y, from `anchor`, that put the text's anchor point on `pixel` of an
// image of `imageSize` pixels: where a click on the picture places the text.
QPoint OffsetPlacingAnchorAt(TextAnchor anchor, QPoint pixel, QSize imageSize);

// CaptionPairImage on a part of an image as LoadPairImage gave it: `part` holds the
// image's pixels from its pixel `partOrigin` on (a QImage::copy keeps the resolution
// the text's size depends on), and the whole image is `imageSize` pixels, which the
// anchor and a size relative to the image count from. Gives the pixels the part has
// in the captioned whole.
QImage CaptionImagePart(QImage part, QPoint partOrigin, QSize imageSize, const std::string& text,
                        const OverlayFields& fields);

// A likeness of CaptionPairImage's result scaled to `picture`, made in moments
// whatever the text's size: the text drawn straight onto `picture`, a picture of an
// image of `imageSize` pixels, its place scaled as the image is. `picture`'s
// resolution is the image's scaled with it, so that the text's points take the size
// they take on the image. For showing at once while the exact picture is made: its
// pixels are near the output's, not those of the output scaled.
QImage CaptionPicture(QImage picture, QSize imageSize, const std::string& text, const OverlayFields& fields);

// A picture of the pair's image at about `box` or larger, oriented as LoadPairImage
// orients it, made much faster than the image itself where its format can be
// decoded reduced (JPEG); nothing for other formats, where it cannot be read, or
// where the run refuses the image as too large or cut short.
// Only for showing while the image decodes: its pixels are not the run's.
std::optional<QImage> LoadPairSketch(const ImageTextPair& pair, QSize box);
