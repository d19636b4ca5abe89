#pragma once

#include <QColor>
#include <QFrame>
#include <QString>

#include <array>

class ColorCell;
class QPushButton;

// The colour button's popup: the 20 colours of the Windows default palette in 5
// columns, and an "Other" button that asks for Qt's full colour dialog. Picking a
// cell, by mouse or keyboard, emits ColorPicked; the popup closes either way, and
// Escape closes it alone. Each cell is a button of its own, named after its colour
// in French (« Rouge foncé »), for screen readers and in its tooltip; a screen
// reader's press picks it.
class ColorPalette : public QFrame {
    Q_OBJECT
public:
    struct NamedColor {
        QColor color;
        QString name;
    };

    static constexpr int kColumns = 5;
    static const std::array<NamedColor, 20> kColors;

    // `current` starts highlighted when it is one of the palette's colours.
    ColorPalette(const QColor& current, QWidget* parent);

    QRect CellRect(int index) const;

signals:
    void ColorPicked(const QColor& color);
    void OtherRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int CellAt(const QPoint& point) const;
    void Highlight(int index);
    void MoveHighlight(int rowStep, int columnStep);
    void Pick(int index);

    int cellSize_;
    int highlighted_ = -1;  // index into kColors, or -1
    QPushButton* other_;
    std::array<ColorCell*, 20> cells_ = {};
};
