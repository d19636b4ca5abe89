/*
 * Keeps one colour and paints it over the style's own push button, beside a down arrow. Clicks
 * open a fresh palette popup, which leads back with a colour or on to the colour dialog. Both ways
 * end in SetColor, which stores, repaints and notifies.
 */
#include "app/color_button.h"

#include "app/color_palette.h"

#include <QColorDialog>
#include <QStyleOptionButton>
#include <QStylePainter>

ColorButton::ColorButton(QWidget* parent) : QPushButton(parent)
{
    connect(this, &QPushButton::clicked, this, &ColorButton::OpenPalette);
}

void ColorButton::SetColor(const QColor& color)
{
    // An unchanged colour emits nothing, so listeners hear of real changes only.
    if (color == color_)
        return;
    color_ = color;
    update();
    emit ColorChanged(color_);
}

void ColorButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    painter.drawControl(QStyle::CE_PushButton, option);

    const QRect inner = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    const int arrowWidth = inner.height();
    QStyleOption arrow = option;
    arrow.rect = QRect(inner.right() - arrowWidth + 1, inner.top(), arrowWidth, inner.height());
    painter.drawPrimitive(QStyle::PE_IndicatorArrowDown, arrow);

    const QRect swatch = inner.adjusted(2, 2, -arrowWidth - 2, -2);
    painter.fillRect(swatch, color_);
    painter.setPen(palette().color(QPalette::Shadow));
    // A one-pixel outline falls one pixel beyond the rectangle's width and height, hence the
    // shrinking.
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
}

void ColorButton::OpenPalette()
{
    auto* popup = new ColorPalette(color_, this);
    // The deletion is deferred to the event loop, so the popup is still alive when it emits its
    // signal right after closing.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    connect(popup, &ColorPalette::ColorPicked, this, &ColorButton::SetColor);
    // Queued so that the popup is gone before the dialog's own event loop starts.
    connect(popup, &ColorPalette::OtherRequested, this, &ColorButton::OpenColorDialog,
            Qt::QueuedConnection);
    popup->move(mapToGlobal(rect().bottomLeft()));
    popup->show();
    popup->setFocus();
}

void ColorButton::OpenColorDialog()
{
    const QColor chosen =
        QColorDialog::getColor(color_, window(), QString(), QColorDialog::DontUseNativeDialog);
    // Cancelling the dialog gives an invalid colour, and the current one stays.
    if (chosen.isValid())
        SetColor(chosen);
}
