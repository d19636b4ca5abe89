#include "glyphane/pair_preview.h"

#include "run/overlay_pair.h"

// A font of its own at each call, as each worker of a run has: copies of a QFont
// share a glyph cache that Qt fills without a lock, and previews draw off the UI
// thread.
QImage CaptionPairImage(QImage image, const std::string& text, const QString& posXText,
                        const QString& posYText, const QString& textSizeText, ColorRef textColor)
{
    DrawPairText(image, text,
                 MakeOverlayTools(ParseOverlaySettings(posXText, posYText, textSizeText, textColor)));
    return image;
}
