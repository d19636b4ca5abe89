/*
 * Paints a label's text either elided in the middle or wrapped, as SetLine last chose. The same
 * choice drives the size hints and height-for-width, so that the layout reserves the height the
 * painting needs.
 */
#include "app/elided_label.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace {

// What the label asks for, in average characters: any more is elided.
constexpr int kWidthHintCharacters = 20;

}  // namespace

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::SetLine(const QString& text, Fit fit)
{
    const bool refit = fit != fit_;
    fit_ = fit;
    setText(text);
    setToolTip(text);
    // The fit changes what hasHeightForWidth and sizeHint answer, so the layout must ask again.
    if (refit)
        updateGeometry();
}

bool ElidedLabel::hasHeightForWidth() const
{
    return fit_ == Fit::kWrapped;
}

int ElidedLabel::heightForWidth(int width) const
{
    if (fit_ == Fit::kElided)
        return QLabel::heightForWidth(width);
    const QMargins margins = contentsMargins();
    const int room = std::max(1, width - margins.left() - margins.right());
    // The break flag must match paintEvent's, or the height would not fit the lines drawn; the
    // huge height leaves room for them all.
    const QRect text = fontMetrics().boundingRect(QRect(0, 0, room, 1 << 20), Qt::TextWrapAnywhere, this->text());
    return text.height() + margins.top() + margins.bottom();
}

QSize ElidedLabel::sizeHint() const
{
    const int width = fontMetrics().averageCharWidth() * kWidthHintCharacters;
    // A label already wider than 20 characters is measured at its real width, which needs fewer
    // lines.
    return {width, fit_ == Fit::kWrapped ? heightForWidth(std::max(width, this->width())) : QLabel::sizeHint().height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect room = contentsRect();
    if (fit_ == Fit::kWrapped) {
        style()->drawItemText(&painter, room, static_cast<int>(alignment()) | Qt::TextWrapAnywhere, palette(),
                              isEnabled(), text(), foregroundRole());
        return;
    }
    // Elided anew at each paint, so the cut follows the width while text() stays whole.
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, room.width());
    style()->drawItemText(&painter, room, static_cast<int>(alignment()), palette(), isEnabled(), shown,
                          foregroundRole());
}
