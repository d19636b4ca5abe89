#pragma once

#include "glyphane/image_text_pair.h"
#include "glyphane/overlay_settings.h"

#include <QImage>
#include <QString>

#include <optional>
#include <string>

// A pair's image as the run would write it, made by the run's own code and written
// nowhere: what a preview shows. The work is in two halves so that a preview can
// decode each image once and draw the text again on a copy at each change of the
// settings; the run goes through the same two halves.

// Decodes the pair's image as the run does: EXIF orientation applied, the resolution
// the file records (96 dpi where it records none). Returns nothing where the run
// would skip the pair as unreadable. Throws std::bad_alloc as RunOverlay does.
std::optional<QImage> LoadPairImage(const ImageTextPair& pair);

// `image`, as LoadPairImage gave it, with `text` (list-file bytes) drawn on it as the
// run draws it with these settings: the texts of the window's fields, taken as they
// stand, read by ParseOverlaySettings. Its pixels are those the run writes.
QImage CaptionPairImage(QImage image, const std::string& text, const QString& posXText,
                        const QString& posYText, const QString& textSizeText, ColorRef textColor);
