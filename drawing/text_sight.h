#pragma once

#include <QFont>
#include <QImage>
#include <QPointF>
#include <QSize>
#include <QString>

// How much of a text DrawOverlayText draws can be seen on the image: judged from
// the letters' ink against the image's edges, not from the pixels drawn, so that
// it costs a few font metrics whatever the text's size.
struct TextSight {
    enum class Seen {
        kWhole,     // every letter's ink lies on the image
        kTooSmall,  // the font's lines are under a pixel tall: nothing shows
        kTooLarge,  // the font's metrics overflow Qt's text engine: it draws nothing
        kOutside,   // the ink lies wholly off the image
        kCut,       // part of the ink lies past the edges `cutBy`
    };
    Seen seen = Seen::kWhole;
    Qt::Edges cutBy;

    friend bool operator==(const TextSight&, const TextSight&) = default;
};

// The letters' ink of `text` drawn as DrawOverlayText draws it with the top-left
// corner of its box at `origin`, in image pixels, as the font's metrics give each
// glyph's ink, every line's, aligned as `lines` says (DrawOverlayText's); empty for
// a text of only white space, or one the font cannot draw.
QRectF TextInk(const QImage& image, const QString& text, const QFont& font, QPointF origin,
               Qt::AlignmentFlag lines = Qt::AlignLeft);

// The sight of `text` drawn as DrawOverlayText draws it with the top-left corner of
// its box at `origin`, on an image of `imageSize` pixels whose resolution is
// `image`'s (a part of it will do). A text of only white space has no ink and is
// seen whole: it asks for nothing to be seen. Every line's ink counts, its lines
// aligned as `lines` says.
TextSight SightOfText(const QImage& image, QSize imageSize, const QString& text, const QFont& font, QPointF origin,
                      Qt::AlignmentFlag lines = Qt::AlignLeft);
