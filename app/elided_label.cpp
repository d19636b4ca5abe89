/*
 * Leaves the whole text in QLabel and shortens only what is painted, measured afresh at each
 * paint, so resizing needs no new text. The size hints keep QLabel's heights but take no account
 * of the text's width.
 */
#include "app/elided_label.h"

#include <QPainter>
#include <QStyle>

namespace {

// What the label asks for, in average characters: any more is elided.
constexpr int kWidthHintCharacters = 20;

}  // namespace

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent)
{
    // Markup characters in a text show as they are.
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::SetLine(const QString& text)
{
    setText(text);
    setToolTip(text);
}

QSize ElidedLabel::sizeHint() const
{
    return {fontMetrics().averageCharWidth() * kWidthHintCharacters, QLabel::sizeHint().height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    // Zero width lets a layout squeeze the label below its text.
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect room = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, room.width());
    style()->drawItemText(&painter, room, static_cast<int>(alignment()), palette(), isEnabled(), shown,
                          foregroundRole());
}
