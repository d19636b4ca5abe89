#include "image/text_drawing.h"

#include "image/alpha_blur.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QRgba64>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip;

QRectF TextBoxAt(const QImage& image, const QString& text, const QFont& font, QPointF origin)
{
    return QFontMetricsF(font, &image).boundingRect(QRectF(origin, QSizeF()), kTextFlags, text);
}

// The text's lines as its box counts them: the line break that ends a list file's
// line (LF, CR LF) starts no empty line below the text.
QString WrittenLines(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && (text[end - 1] == QLatin1Char('\n') || text[end - 1] == QLatin1Char('\r')))
        --end;
    return text.left(end);
}

// The look's sizes in pixels, for this font on this image. An outline is drawn 1000
// pixels wide at most, the most the front ends offer.
struct LookSizes {
    qreal outline = 0;
    qreal shadowOffset = 0;
    int shadowBlur = 0;  // BlurAlpha's radius
    qreal boxPadding = 0;
    qreal opacity = 1;
    bool any = false;  // some part of the look is on

    LookSizes(const QImage& image, const QFont& font, const TextLook& look)
    {
        const qreal em = font.pointSizeF() > 0 ? font.pointSizeF() * image.logicalDpiY() / 72 : font.pixelSize();
        if (std::isfinite(look.outlineWidth) && look.outlineWidth > 0)
            outline = std::min<qreal>(look.outlineWidth, 1000);
        if (look.shadow) {
            shadowOffset = em / 12;
            shadowBlur = static_cast<int>(std::lround(em / 24));
        }
        if (look.box)
            boxPadding = em / 6 + outline;
        opacity = std::clamp(look.opacity, 0, 100) / 100.0;
        any = outline > 0 || look.shadow || look.box || opacity < 1;
    }

    // How far past the text's ink the look may draw, anti-aliased edges included.
    qreal Reach() const { return std::max({outline, outline + shadowOffset + 3 * shadowBlur, boxPadding}) + 2; }
};

// The box Qt gives is the text's advance and line height; anti-aliased edges,
// overhanging glyphs and accents may reach past it, by less than a line height.
QRectF TextBox(const QImage& image, const QString& text, const QFont& font, QPointF origin, const TextLook& look)
{
    const QRectF box = TextBoxAt(image, text, font, origin);
    qreal margin = QFontMetricsF(font, &image).height() + 2;
    const LookSizes sizes(image, font, look);
    if (sizes.any)
        margin += sizes.Reach();
    return box.adjusted(-margin, -margin, margin, margin);
}

// Whether lines aligned as `lines` are laid out other than from the box's left: a
// text of one line is drawn from there whatever its alignment, exactly as it always was.
bool AlignsLines(const QString& text, Qt::AlignmentFlag lines)
{
    return lines != Qt::AlignLeft && WrittenLines(text).contains(QLatin1Char('\n'));
}

// `clip`, where given, bounds the pixels the text may change. Qt aligns the lines
// within the width of the rectangle drawText is given: the box's.
void PaintText(QImage& target, const QString& text, const QFont& font, QPointF origin, QColor color,
               Qt::AlignmentFlag lines, const QRect& clip = {})
{
    QPainter painter(&target);
    if (!clip.isEmpty())
        painter.setClipRect(clip);
    painter.setFont(font);
    painter.setPen(color);
    if (!AlignsLines(text, lines)) {
        painter.drawText(QRectF(origin, QSizeF()), kTextFlags, text);
        return;
    }
    const QRectF box(origin, QSizeF(TextBoxAt(target, WrittenLines(text), font, origin).width(), 0));
    painter.drawText(box, (kTextFlags & ~Qt::AlignLeft) | lines, text);
}

// Qt 6.4 blends text onto a non-premultiplied image as if its colour counted
// whatever its alpha (red text over transparent white gets a white fringe), and its
// RGBA64 to RGBA64_Premultiplied conversion multiplies by alpha twice. Drawing on a
// premultiplied copy is source-over compositing, so the text is drawn there, and the
// conversions both ways are Qt's per-pixel ones, which are right at both depths.
struct Pixels8 {
    using Pixel = QRgb;
    static constexpr QImage::Format kDrawn = QImage::Format_ARGB32_Premultiplied;
    static Pixel Premultiply(Pixel pixel) { return qPremultiply(pixel); }
    static Pixel Unpremultiply(Pixel pixel) { return qUnpremultiply(pixel); }
};

struct Pixels16 {
    using Pixel = QRgba64;
    static constexpr QImage::Format kDrawn = QImage::Format_RGBA64_Premultiplied;
    static Pixel Premultiply(Pixel pixel) { return pixel.premultiplied(); }
    static Pixel Unpremultiply(Pixel pixel) { return pixel.unpremultiplied(); }
};

template <typename Pixels>
QImage PremultipliedCopy(const QImage& image, QRect box)
{
    using Pixel = typename Pixels::Pixel;
    QImage copy(box.size(), Pixels::kDrawn);
    // The font turns points into pixels at the image's resolution.
    copy.setDotsPerMeterX(image.dotsPerMeterX());
    copy.setDotsPerMeterY(image.dotsPerMeterY());
    for (int y = 0; y < box.height(); ++y) {
        const auto* from = reinterpret_cast<const Pixel*>(image.constScanLine(box.y() + y)) + box.x();
        auto* to = reinterpret_cast<Pixel*>(copy.scanLine(y));
        for (int x = 0; x < box.width(); ++x)
            to[x] = Pixels::Premultiply(from[x]);
    }
    return copy;
}

// Only the pixels the text changed are written back: a round trip through
// premultiplied values would alter the colour of untouched translucent pixels.
template <typename Pixels>
void WriteBackChanged(const QImage& before, const QImage& after, QImage& image, QRect box)
{
    using Pixel = typename Pixels::Pixel;
    for (int y = 0; y < box.height(); ++y) {
        const auto* old = reinterpret_cast<const Pixel*>(before.constScanLine(y));
        const auto* drawn = reinterpret_cast<const Pixel*>(after.constScanLine(y));
        auto* to = reinterpret_cast<Pixel*>(image.scanLine(box.y() + y)) + box.x();
        for (int x = 0; x < box.width(); ++x) {
            if (drawn[x] != old[x])
                to[x] = Pixels::Unpremultiply(drawn[x]);
        }
    }
}

// Draws on `target` with the text's box at `origin`, changing no pixel outside `clip`
// where given.
using Painting = std::function<void(QImage& target, QPointF origin, const QRect& clip)>;

template <typename Pixels>
void DrawOverAlpha(QImage& image, QPointF origin, QRect box, const Painting& paint)
{
    const QImage before = PremultipliedCopy<Pixels>(image, box);
    QImage after = before.copy();
    paint(after, origin - QPointF(box.topLeft()), {});
    WriteBackChanged<Pixels>(before, after, image, box);
}

// Moves each line of `layout` within the widest, to its centre or its right.
void AlignLines(QTextLayout& layout, Qt::AlignmentFlag lines)
{
    qreal widest = 0;
    for (int i = 0; i < layout.lineCount(); ++i)
        widest = std::max(widest, layout.lineAt(i).naturalTextWidth());
    const qreal share = lines == Qt::AlignHCenter ? 0.5 : 1;
    for (int i = 0; i < layout.lineCount(); ++i) {
        QTextLine line = layout.lineAt(i);
        line.setPosition(QPointF((widest - line.naturalTextWidth()) * share, line.position().y()));
    }
}

// The text's glyphs where drawText puts them for one line; further lines follow
// each other with the font's leading between them, as close to drawText's as
// QTextLayout allows (within a pixel), each aligned as `lines` says within the
// widest. The glyphs' paths then outline exactly the letters drawn.
QList<QGlyphRun> GlyphRuns(const QImage& target, const QString& text, const QFont& font, Qt::AlignmentFlag lines)
{
    QString laidOut = text;
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laidOut, font, &target);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    const qreal leading = QFontMetricsF(font, &target).leading();
    qreal top = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(0);  // no wrapping: each line is laid out whole
        line.setPosition(QPointF(0, top));
        top += line.height() + leading;
    }
    layout.endLayout();
    if (AlignsLines(text, lines))
        AlignLines(layout, lines);
    return layout.glyphRuns();
}

// A font engine of its own for a run's outlines, new at each call: the engine that
// draws the letters gives their outlines hinted or not depending on what it drew
// before, and a part of the image redrawn alone must get the outline the whole got.
// QRawFont makes a new engine whenever its size changes.
QRawFont FreshFont(const QGlyphRun& run)
{
    QRawFont font = run.rawFont();
    const qreal size = font.pixelSize();
    font.setPixelSize(size + 1);
    font.setPixelSize(size);
    return font;
}

QPainterPath GlyphOutlines(const QList<QGlyphRun>& runs, QPointF origin)
{
    QPainterPath path;
    for (const QGlyphRun& run : runs) {
        const QRawFont font = FreshFont(run);
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i)
            path.addPath(font.pathForGlyph(glyphs[i]).translated(origin + positions[i]));
    }
    return path;
}

// The text with its outline, in `color` and `outlineColor`, on `painter`.
void PaintLetters(QPainter& painter, const QList<QGlyphRun>& runs, const QPainterPath& outline,
                  QPointF origin, QColor color, QColor outlineColor, qreal outlineWidth)
{
    if (outlineWidth > 0) {
        // The pen is centred on the letters' edges: its inner half lies under the
        // letters, drawn after it.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.strokePath(outline, QPen(outlineColor, 2 * outlineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
    // The letters as drawText draws them.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(color);
    for (const QGlyphRun& run : runs)
        painter.drawGlyphRun(origin, run);
}

// The shadow the letters cast: their silhouette, moved and blurred, black at 70 %.
void PaintShadow(QPainter& painter, const QRect& area, const QList<QGlyphRun>& runs,
                 const QPainterPath& outline, QPointF origin, const LookSizes& sizes)
{
    // The mask holds the silhouette and its blur's spread, not the reach's room for
    // overhangs: blurring is the costly part. The blur counts what lies beyond the
    // mask as transparent, which it is, so the shadow is the same as a larger mask's.
    const QPointF offset(sizes.shadowOffset, sizes.shadowOffset);
    const qreal spread = sizes.outline + 3 * sizes.shadowBlur + 2;
    const QRect shadowArea =
        outline.boundingRect().translated(offset).adjusted(-spread, -spread, spread, spread).toAlignedRect() & area;
    if (shadowArea.isEmpty())
        return;
    QImage mask(shadowArea.size(), QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter silhouette(&mask);
        silhouette.translate(offset - QPointF(shadowArea.topLeft()));
        PaintLetters(silhouette, runs, outline, origin, Qt::black, Qt::black, sizes.outline);
    }
    BlurAlpha(mask, sizes.shadowBlur);
    painter.save();
    painter.setOpacity(painter.opacity() * 0.7);
    painter.drawImage(shadowArea.topLeft(), mask);
    painter.restore();
}

// The letters and what the look adds to them, all within `area`: the box first,
// then the text's layer (shadow, outline, letters), at the text's opacity. Only a
// translucent text needs the layer apart, lest its outline show through its
// letters.
void PaintLook(QImage& target, const QString& text, const QFont& font, QPointF origin, QColor color,
               const TextLook& look, Qt::AlignmentFlag lines, const QRect& area)
{
    const LookSizes sizes(target, font, look);
    const QList<QGlyphRun> runs = GlyphRuns(target, text, font, lines);
    const QPainterPath outline = sizes.outline > 0 || look.shadow ? GlyphOutlines(runs, origin) : QPainterPath();
    QPainter painter(&target);
    painter.setClipRect(area);
    if (look.box) {
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = TextBoxAt(target, WrittenLines(text), font, origin)
                               .adjusted(-sizes.boxPadding, -sizes.boxPadding, sizes.boxPadding, sizes.boxPadding);
        painter.fillRect(box, ToQColor(look.boxColor, look.boxAlpha));
    }
    const auto paintLayer = [&](QPainter& layer) {
        if (look.shadow)
            PaintShadow(layer, area, runs, outline, origin, sizes);
        PaintLetters(layer, runs, outline, origin, color, ToQColor(look.outlineColor), sizes.outline);
    };
    if (sizes.opacity >= 1) {
        paintLayer(painter);
        return;
    }
    QImage layer(area.size(), target.depth() > 32 ? QImage::Format_RGBA64_Premultiplied
                                                  : QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter layerPainter(&layer);
        layerPainter.translate(-QPointF(area.topLeft()));
        paintLayer(layerPainter);
    }
    painter.setOpacity(sizes.opacity);
    painter.drawImage(area.topLeft(), layer);
}

} // namespace

QSizeF TextBoxSize(const QImage& image, const QString& text, const QFont& font)
{
    return TextBoxAt(image, WrittenLines(text), font, QPointF()).size();
}

void DrawOverlayText(QImage& image, const QString& text, const QFont& font, QPointF origin,
                     QColor color, const TextLook& look, Qt::AlignmentFlag lines)
{
    const QRect box = OverlayTextReach(image, text, font, origin, look);
    if (box.isEmpty())
        return;
    Painting paint = [&](QImage& target, QPointF at, const QRect& clip) {
        PaintText(target, text, font, at, color, lines, clip);
    };
    if (LookSizes(image, font, look).any) {
        paint = [&](QImage& target, QPointF at, const QRect& clip) {
            PaintLook(target, text, font, at, color, look, lines, clip.isEmpty() ? target.rect() : clip);
        };
    }
    switch (image.format()) {
    case QImage::Format_ARGB32:
        DrawOverAlpha<Pixels8>(image, origin, box, paint);
        return;
    case QImage::Format_RGBA64:
        DrawOverAlpha<Pixels16>(image, origin, box, paint);
        return;
    default: // Opaque pixels: Qt's own blending is source-over already. The reach
             // bounds the text here as the copy's edges bound it over alpha, so that
             // a glyph reaching past it is cut the same for every kind of image, and
             // a preview that redraws the reach alone shows the output's pixels.
        paint(image, origin, box);
        return;
    }
}

QRect OverlayTextReach(const QImage& image, const QString& text, const QFont& font, QPointF origin,
                       const TextLook& look)
{
    if (text.isEmpty() || !std::isfinite(origin.x()) || !std::isfinite(origin.y()))
        return {};
    // Cut to the image before rounding to whole pixels: a far-off position would
    // overflow an int.
    const QRectF reach = TextBox(image, text, font, origin, look) & QRectF(image.rect());
    if (reach.isEmpty())
        return {};
    return reach.toAlignedRect() & image.rect();
}
