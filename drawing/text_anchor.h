#pragma once

#include "glyphane/overlay_settings.h"

#include <Qt>
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QSizeF>

// The top-left corner of a text's box of `box` size placed `offset` (x, y) from
// `anchor` on an image of `imageSize`, as TextAnchor says. With kTopLeft it is
// `offset` itself.
QPointF AnchoredTextOrigin(TextAnchor anchor, QPointF offset, QSizeF box, QSizeF imageSize);

// How the lines of a text of several align within its box: on the anchor's own
// side, to the left, the centre or the right.
Qt::AlignmentFlag LinesAlignment(TextAnchor anchor);

// The offset (x, y) from `anchor` whose text's box has its anchor point on `pixel`
// of an image of `imageSize`, in whole pixels (a middle counted as half the side,
// rounded down): the inverse of AnchoredTextOrigin's rule.
QPoint AnchorOffsetAt(TextAnchor anchor, QPoint pixel, QSize imageSize);
