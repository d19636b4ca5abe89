#include "drawing/text_anchor.h"

namespace {

enum class Side { kStart, kMiddle, kEnd };

Side Column(TextAnchor anchor)
{
    switch (anchor) {
    case TextAnchor::kTopLeft:
    case TextAnchor::kLeft:
    case TextAnchor::kBottomLeft:
        return Side::kStart;
    case TextAnchor::kTop:
    case TextAnchor::kCenter:
    case TextAnchor::kBottom:
        return Side::kMiddle;
    case TextAnchor::kTopRight:
    case TextAnchor::kRight:
    case TextAnchor::kBottomRight:
        return Side::kEnd;
    }
    return Side::kStart;
}

Side Row(TextAnchor anchor)
{
    switch (anchor) {
    case TextAnchor::kTopLeft:
    case TextAnchor::kTop:
    case TextAnchor::kTopRight:
        return Side::kStart;
    case TextAnchor::kLeft:
    case TextAnchor::kCenter:
    case TextAnchor::kRight:
        return Side::kMiddle;
    case TextAnchor::kBottomLeft:
    case TextAnchor::kBottom:
    case TextAnchor::kBottomRight:
        return Side::kEnd;
    }
    return Side::kStart;
}

// Along one axis: from the start edge the offset counts inwards as the image's
// coordinates do, from the end edge against them, from the middle with them. The
// start case adds nothing to the offset, so that the top-left stays where x and y
// always put the text, to the bit.
qreal Along(Side side, qreal offset, qreal box, qreal image)
{
    switch (side) {
    case Side::kStart:
        return offset;
    case Side::kMiddle:
        return (image - box) / 2 + offset;
    case Side::kEnd:
        return image - offset - box;
    }
    return offset;
}

int OffsetAlong(Side side, int pixel, int image)
{
    switch (side) {
    case Side::kStart:
        return pixel;
    case Side::kMiddle:
        return pixel - image / 2;
    case Side::kEnd:
        return image - pixel;
    }
    return pixel;
}

} // namespace

QPointF AnchoredTextOrigin(TextAnchor anchor, QPointF offset, QSizeF box, QSizeF imageSize)
{
    return {Along(Column(anchor), offset.x(), box.width(), imageSize.width()),
            Along(Row(anchor), offset.y(), box.height(), imageSize.height())};
}

QPoint AnchorOffsetAt(TextAnchor anchor, QPoint pixel, QSize imageSize)
{
    return {OffsetAlong(Column(anchor), pixel.x(), imageSize.width()),
            OffsetAlong(Row(anchor), pixel.y(), imageSize.height())};
}

Qt::AlignmentFlag LinesAlignment(TextAnchor anchor)
{
    switch (Column(anchor)) {
    case Side::kStart:
        return Qt::AlignLeft;
    case Side::kMiddle:
        return Qt::AlignHCenter;
    case Side::kEnd:
        return Qt::AlignRight;
    }
    return Qt::AlignLeft;
}
