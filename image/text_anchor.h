#pragma once

#include "glyphane/overlay_settings.h"

#include <QPointF>
#include <QSizeF>

// The top-left corner of a text's box of `box` size placed `offset` (x, y) from
// `anchor` on an image of `imageSize`, as TextAnchor says. With kTopLeft it is
// `offset` itself.
QPointF AnchoredTextOrigin(TextAnchor anchor, QPointF offset, QSizeF box, QSizeF imageSize);
