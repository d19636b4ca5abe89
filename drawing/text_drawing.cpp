#include "drawing/text_drawing.h"

#include "drawing/alpha_blur.h"
#include "drawing/outline_coverage.h"
#include "drawing/text_font.h"
#include "image/page_backed_image.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QRgba64>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

// The drawing's large buffers (the copies over alpha, the layer, the masks) come
// fresh from the system and go back to it (PageBackedImage): given back to the
// allocator, they stayed with the arenas of a run's threads, and a run over many
// large images held well past its memory budget.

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

// The look's sizes in pixels, for this font on this image. An outline is drawn
// kWidestOutline pixels wide at most, the most the front ends offer.
struct LookSizes {
    qreal outline = 0;
    qreal shadowOffset = 0;
    int shadowBlur = 0;  // BlurAlpha's radius
    qreal boxPadding = 0;
    bool box = false;
    qreal opacity = 1;
    bool any = false;  // some part of the look is on

    LookSizes(const QImage& image, const QFont& font, const TextLook& look)
    {
        const qreal em = EmPixels(image, font);
        if (std::isfinite(look.outlineWidth) && look.outlineWidth > 0)
            outline = std::min<qreal>(look.outlineWidth, kWidestOutline);
        if (look.shadow) {
            shadowOffset = em / 12;
            shadowBlur = static_cast<int>(std::lround(em / 24));
        }
        box = look.box;
        if (box)
            boxPadding = em / 6 + outline;
        opacity = std::clamp(look.opacity, 0, kFullOpacity) / double{kFullOpacity};
        any = outline > 0 || look.shadow || look.box || opacity < 1;
    }

    // Whether anything is drawn at all: a text of no opacity without a box is not.
    bool Draws() const { return opacity > 0 || box; }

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

std::uint64_t Pixels(const QRect& area)
{
    return area.isEmpty() ? 0 : static_cast<std::uint64_t>(area.width()) * static_cast<std::uint64_t>(area.height());
}

// OverlayTextReach on an image whose pixels are `bounds`, at `image`'s resolution.
QRect ReachWithin(const QImage& image, const QRect& bounds, const QString& text, const QFont& font, QPointF origin,
                  const TextLook& look)
{
    if (text.isEmpty() || !std::isfinite(origin.x()) || !std::isfinite(origin.y())
        || !LookSizes(image, font, look).Draws())
        return {};
    // Cut to the image before rounding to whole pixels: a far-off position would
    // overflow an int.
    const QRectF reach = TextBox(image, text, font, origin, look) & QRectF(bounds);
    if (reach.isEmpty())
        return {};
    return reach.toAlignedRect() & bounds;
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
    QImage copy = PageBackedImage(box.size(), Pixels::kDrawn);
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
// where given. False where the run's stop cut it short.
using Painting = std::function<bool(QImage& target, QPointF origin, const QRect& clip)>;

// A drawing cut short leaves the image as it was.
template <typename Pixels>
bool DrawOverAlpha(QImage& image, QPointF origin, QRect box, const Painting& paint)
{
    const QImage before = PremultipliedCopy<Pixels>(image, box);
    QImage after = PageBackedImage(box.size(), Pixels::kDrawn);
    after.setDotsPerMeterX(before.dotsPerMeterX());
    after.setDotsPerMeterY(before.dotsPerMeterY());
    std::memcpy(after.bits(), before.constBits(), static_cast<std::size_t>(before.sizeInBytes()));
    if (!paint(after, origin - QPointF(box.topLeft()), {}))
        return false;
    WriteBackChanged<Pixels>(before, after, image, box);
    return true;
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

// Up to this width, Qt's stroker draws an outline in about the time the pixels it
// covers take, and draws it as it always has. Its time grows with the width times
// the length of the letters' edges, though, past what the outline covers: a long
// caption's outline 300 pixels wide took seconds.
constexpr qreal kLargestStrokedOutline = 10;

// Rows of the outline coloured at a time, to be drawn over the target.
constexpr int kOutlineStripRows = 64;

std::uint64_t OutlineStripBytes(int width, std::uint64_t pixelBytes)
{
    return static_cast<std::uint64_t>(width) * kOutlineStripRows * pixelBytes;
}

// The outline's `coverage`, whose top-left pixel is the device's `at`, in `color`
// over `painter`'s device, as a stroke of that colour would blend it.
void PaintCoverage(QPainter& painter, const QImage& coverage, QPoint at, QColor color)
{
    const bool deep = painter.device()->depth() > 32;
    const QRgb colour = color.rgba();
    const QRgba64 colour64 = color.rgba64();
    painter.save();
    painter.resetTransform();
    QImage strip(coverage.width(), std::min(kOutlineStripRows, coverage.height()),
                 deep ? QImage::Format_RGBA64_Premultiplied : QImage::Format_ARGB32_Premultiplied);
    for (int top = 0; top < coverage.height(); top += strip.height()) {
        const int rows = std::min(strip.height(), coverage.height() - top);
        for (int y = 0; y < rows; ++y) {
            const std::uint8_t* shares = coverage.constScanLine(top + y);
            if (deep) {
                auto* to = reinterpret_cast<QRgba64*>(strip.scanLine(y));
                for (int x = 0; x < coverage.width(); ++x) {
                    QRgba64 pixel = colour64;
                    pixel.setAlpha(static_cast<quint16>(shares[x] * 257));
                    to[x] = pixel.premultiplied();
                }
            } else {
                auto* to = reinterpret_cast<QRgb*>(strip.scanLine(y));
                for (int x = 0; x < coverage.width(); ++x)
                    to[x] = qPremultiply(qRgba(qRed(colour), qGreen(colour), qBlue(colour), shares[x]));
            }
        }
        painter.drawImage(QPoint(at.x(), at.y() + top), strip, QRect(0, 0, strip.width(), rows));
    }
    painter.restore();
}

// A wide outline: its coverage from each pixel's distance to the letters
// (OutlineCoverage), in the time the pixels it may cover take. Worked out on the
// pixels the painter may change within the outline's width of the letters, and on
// the letters' pixels beyond them within that width, which outline them too.
// Nothing once the run is stopped (DecodeStopped), and false.
bool PaintWideOutline(QPainter& painter, const QPainterPath& outline, QColor color, qreal width)
{
    const QTransform toDevice = painter.deviceTransform();
    const QPaintDevice& device = *painter.device();
    QRectF visible(0, 0, device.width(), device.height());
    if (painter.hasClipping())
        visible &= toDevice.mapRect(painter.clipBoundingRect());
    const qreal room = width + 2;
    const QRectF ink = toDevice.mapRect(outline.boundingRect());
    const QRect area = ((ink.adjusted(-room, -room, room, room) & visible)
                        | (ink & visible.adjusted(-room, -room, room, room)))
                           .toAlignedRect();
    if (area.isEmpty())
        return true;
    const QTransform toArea = toDevice * QTransform::fromTranslate(-area.x(), -area.y());
    QImage letters = PageBackedImage(area.size(), QImage::Format_Alpha8);
    {
        QPainter filling(&letters);
        filling.setRenderHint(QPainter::Antialiasing);
        filling.setTransform(toArea);
        filling.fillPath(outline, Qt::black);
    }
    const std::optional<QImage> coverage = OutlineCoverage(letters, toArea.map(outline), width);
    letters = QImage();
    if (!coverage)
        return false;
    PaintCoverage(painter, *coverage, area.topLeft(), color);
    return true;
}

// The text with its outline, in `color` and `outlineColor`, on `painter`. False
// where the run's stop cut it short.
bool PaintLetters(QPainter& painter, const QList<QGlyphRun>& runs, const QPainterPath& outline,
                  QPointF origin, QColor color, QColor outlineColor, qreal outlineWidth)
{
    if (outlineWidth > kLargestStrokedOutline) {
        if (!PaintWideOutline(painter, outline, outlineColor, outlineWidth))
            return false;
    } else if (outlineWidth > 0) {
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
    return true;
}

// The shadow the letters cast: their silhouette, moved and blurred, black at 70 %.
// False where the run's stop cut it short.
bool PaintShadow(QPainter& painter, const QRect& area, const QList<QGlyphRun>& runs,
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
        return true;
    QImage mask = PageBackedImage(shadowArea.size(), QImage::Format_Alpha8);
    {
        QPainter silhouette(&mask);
        silhouette.translate(offset - QPointF(shadowArea.topLeft()));
        if (!PaintLetters(silhouette, runs, outline, origin, Qt::black, Qt::black, sizes.outline))
            return false;
    }
    BlurAlpha(mask, sizes.shadowBlur);
    painter.save();
    painter.setOpacity(painter.opacity() * 0.7);
    painter.drawImage(shadowArea.topLeft(), mask);
    painter.restore();
    return true;
}

// The letters and what the look adds to them, all within `area`: the box first,
// then the text's layer (shadow, outline, letters), at the text's opacity. Only a
// translucent text needs the layer apart, lest its outline show through its
// letters. False where the run's stop cut it short.
bool PaintLook(QImage& target, const QString& text, const QFont& font, QPointF origin, QColor color,
               const TextLook& look, Qt::AlignmentFlag lines, const QRect& area)
{
    const LookSizes sizes(target, font, look);
    const QList<QGlyphRun> runs = GlyphRuns(target, text, font, lines);
    const QPainterPath outline =
        sizes.opacity > 0 && (sizes.outline > 0 || look.shadow) ? GlyphOutlines(runs, origin) : QPainterPath();
    QPainter painter(&target);
    painter.setClipRect(area);
    if (look.box) {
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = TextBoxAt(target, WrittenLines(text), font, origin)
                               .adjusted(-sizes.boxPadding, -sizes.boxPadding, sizes.boxPadding, sizes.boxPadding);
        painter.fillRect(box, ToQColor(look.boxColor, look.boxAlpha));
    }
    // A text of no opacity leaves only its box: no layer is made for it.
    if (sizes.opacity <= 0)
        return true;
    const auto paintLayer = [&](QPainter& layer) {
        return (!look.shadow || PaintShadow(layer, area, runs, outline, origin, sizes))
               && PaintLetters(layer, runs, outline, origin, color, ToQColor(look.outlineColor), sizes.outline);
    };
    if (sizes.opacity >= 1)
        return paintLayer(painter);
    QImage layer = PageBackedImage(area.size(), target.depth() > 32 ? QImage::Format_RGBA64_Premultiplied
                                                                    : QImage::Format_ARGB32_Premultiplied);
    {
        QPainter layerPainter(&layer);
        layerPainter.translate(-QPointF(area.topLeft()));
        if (!paintLayer(layerPainter))
            return false;
    }
    painter.setOpacity(sizes.opacity);
    painter.drawImage(area.topLeft(), layer);
    return true;
}

} // namespace

QSizeF TextBoxSize(const QImage& image, const QString& text, const QFont& font)
{
    return TextBoxAt(image, WrittenLines(text), font, QPointF()).size();
}

bool DrawOverlayText(QImage& image, const QString& text, const QFont& font, QPointF origin,
                     QColor color, const TextLook& look, Qt::AlignmentFlag lines)
{
    const QRect box = OverlayTextReach(image, text, font, origin, look);
    if (box.isEmpty())
        return true;
    Painting paint = [&](QImage& target, QPointF at, const QRect& clip) {
        PaintText(target, text, font, at, color, lines, clip);
        return true;
    };
    if (LookSizes(image, font, look).any) {
        paint = [&](QImage& target, QPointF at, const QRect& clip) {
            return PaintLook(target, text, font, at, color, look, lines, clip.isEmpty() ? target.rect() : clip);
        };
    }
    switch (image.format()) {
    case QImage::Format_ARGB32:
        return DrawOverAlpha<Pixels8>(image, origin, box, paint);
    case QImage::Format_RGBA64:
        return DrawOverAlpha<Pixels16>(image, origin, box, paint);
    default: // Opaque pixels: Qt's own blending is source-over already. The reach
             // bounds the text here as the copy's edges bound it over alpha, so that
             // a glyph reaching past it is cut the same for every kind of image, and
             // a preview that redraws the reach alone shows the output's pixels.
        return paint(image, origin, box);
    }
}

QRect OverlayTextReach(const QImage& image, const QString& text, const QFont& font, QPointF origin,
                       const TextLook& look)
{
    return ReachWithin(image, image.rect(), text, font, origin, look);
}

QRect OverlayTextReachOfSize(const QImage& resolution, QSize size, const QString& text, const QFont& font,
                             QPointF origin, const TextLook& look)
{
    return ReachWithin(resolution, QRect(QPoint(), size), text, font, origin, look);
}

std::uint64_t OverlayTextMemory(const QImage& image, QSize imageSize, const QString& text, const QFont& font,
                                QPointF origin, const TextLook& look)
{
    const QRect reach = ReachWithin(image, QRect(QPoint(), imageSize), text, font, origin, look);
    if (reach.isEmpty())
        return 0;
    const std::uint64_t pixelBytes = image.depth() > 32 ? 8 : 4;
    const bool overAlpha = image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGBA64;
    // The copy before and the one drawn on.
    std::uint64_t bytes = overAlpha ? 2 * Pixels(reach) * pixelBytes : 0;
    const LookSizes sizes(image, font, look);
    if (!sizes.any || sizes.opacity <= 0)
        return bytes;
    if (sizes.opacity < 1)
        bytes += Pixels(reach) * pixelBytes;
    // The shadow's mask and the outline's transform hold the letters' box and the
    // room they spread over, within the reach, rather than the reach's room for
    // overhangs. Cut to the reach before rounding to whole pixels, as the reach is.
    const QRectF letters = TextBoxAt(image, WrittenLines(text), font, origin);
    const qreal spread = sizes.outline + 3 * sizes.shadowBlur + 2;
    if (look.shadow) {
        const QRectF shadow =
            letters.translated(sizes.shadowOffset, sizes.shadowOffset).adjusted(-spread, -spread, spread, spread);
        bytes += Pixels((shadow & QRectF(reach)).toAlignedRect() & reach);
    }
    if (sizes.outline > kLargestStrokedOutline) {
        const qreal room = sizes.outline + 2;
        const QRect outline = (letters.adjusted(-room, -room, room, room) & QRectF(reach)).toAlignedRect() & reach;
        bytes += Pixels(outline) + OutlineCoverageBytes(Pixels(outline)) + OutlineStripBytes(outline.width(), pixelBytes);
    }
    return bytes;
}
