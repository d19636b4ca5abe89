/*
 * Builds the summary by testing the settings one after another, the anchor and the text's opacity
 * against a default-constructed OverlayFields and the others against fixed values, so the order of
 * the tests is the order of the words.
 */
#include "app/text_look_summary.h"

#include <QStringList>

#include <array>
#include <cmath>

namespace {

// Only %1 is a place marker; the lone % stays as text, so 50 gives "50 %".
QString Percent(int percent)
{
    return QStringLiteral("%1 %").arg(percent);
}

}  // namespace

QString TextLookSummary(const OverlayFields& fields, const OutputOptions& output)
{
    const OverlayFields atStart;
    const TextLook& look = fields.look;
    QStringList parts;
    if (fields.look.anchor != atStart.look.anchor) {
        parts << QStringLiteral("Ancrage : %1")
                     .arg(QString::fromUtf8(NameOfAnchor(fields.look.anchor).words));
    }
    if (fields.look.sizeUnit == SizeUnit::kPercentOfShorterSide)
        parts << QStringLiteral("%1 % du petit côté").arg(fields.textSizeText);
    if (look.outlineWidth > 0)
        parts << QStringLiteral("contour %1 px").arg(look.outlineWidth);
    if (look.shadow)
        parts << QStringLiteral("ombre");
    if (look.box) {
        // Alpha 128 gives 50.2, shown as 50 %; 254 rounds to 100 % yet still shows its figure,
        // since only 255 drops it.
        parts << (look.boxAlpha == 255 ? QStringLiteral("fond")
                                       : QStringLiteral("fond à %1")
                                             .arg(Percent(static_cast<int>(std::lround(look.boxAlpha * 100 / 255.0)))));
    }
    if (look.opacity != atStart.look.opacity)
        parts << QStringLiteral("opacité %1").arg(Percent(look.opacity));
    if (output.keepJpeg)
        parts << QStringLiteral("JPEG gardés en JPEG");
    return parts.join(QStringLiteral(" · "));
}
