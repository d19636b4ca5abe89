#pragma once

#include <QColor>
#include <QPushButton>

// A push button that shows a colour and lets the user change it: pressing it opens
// the palette popup (ColorPalette), whose "Other" button opens Qt's own colour
// dialog. The new colour takes effect, and ColorChanged is emitted, as soon as a
// cell is picked or the dialog is confirmed.
class ColorButton : public QPushButton {
    Q_OBJECT
public:
    explicit ColorButton(QWidget* parent = nullptr);

    QColor Color() const { return color_; }
    void SetColor(const QColor& color);

signals:
    void ColorChanged(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void OpenPalette();
    void OpenColorDialog();

    QColor color_ = Qt::black;
};
