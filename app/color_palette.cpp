#include "app/color_palette.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr int kMargin = 4;
constexpr int kRows = static_cast<int>(ColorPalette::kColors.size()) / ColorPalette::kColumns;

}  // namespace

const std::array<QColor, 20> ColorPalette::kColors = {
    QColor(0, 0, 0),       QColor(128, 0, 0),     QColor(0, 128, 0),     QColor(128, 128, 0),
    QColor(0, 0, 128),     QColor(128, 0, 128),   QColor(0, 128, 128),   QColor(192, 192, 192),
    QColor(192, 220, 192), QColor(166, 202, 240), QColor(255, 251, 240), QColor(160, 160, 164),
    QColor(128, 128, 128), QColor(255, 0, 0),     QColor(0, 255, 0),     QColor(255, 255, 0),
    QColor(0, 0, 255),     QColor(255, 0, 255),   QColor(0, 255, 255),   QColor(255, 255, 255),
};

ColorPalette::ColorPalette(const QColor& current, QWidget* parent)
    : QFrame(parent, Qt::Popup),
      cellSize_(fontMetrics().height() + 6),
      other_(new QPushButton(QStringLiteral("Other"), this))
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    const auto found = std::find(kColors.begin(), kColors.end(), current);
    highlighted_ = found == kColors.end() ? -1 : static_cast<int>(found - kColors.begin());

    const int gridWidth = kColumns * cellSize_;
    const int otherTop = kMargin + kRows * cellSize_ + kMargin;
    // Enter presses the focused button, as Windows does; outside a dialog a Qt
    // button would leave Enter to the popup.
    other_->setAutoDefault(true);
    other_->setGeometry(kMargin, otherTop, gridWidth, other_->sizeHint().height());
    connect(other_, &QPushButton::clicked, this, [this] {
        close();
        emit OtherRequested();
    });
    resize(gridWidth + 2 * kMargin, otherTop + other_->height() + kMargin);
}

QRect ColorPalette::CellRect(int index) const
{
    return {kMargin + index % kColumns * cellSize_, kMargin + index / kColumns * cellSize_,
            cellSize_, cellSize_};
}

int ColorPalette::CellAt(const QPoint& point) const
{
    for (int index = 0; index < static_cast<int>(kColors.size()); ++index) {
        if (CellRect(index).contains(point))
            return index;
    }
    return -1;
}

void ColorPalette::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    for (int index = 0; index < static_cast<int>(kColors.size()); ++index) {
        const QRect cell = CellRect(index);
        if (index == highlighted_) {
            painter.fillRect(cell, palette().highlight());
        }
        const QRect swatch = cell.adjusted(3, 3, -3, -3);
        painter.fillRect(swatch, kColors[index]);
        painter.setPen(palette().color(QPalette::Shadow));
        painter.drawRect(swatch.adjusted(0, 0, -1, -1));
    }
}

void ColorPalette::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left: MoveHighlight(0, -1); break;
    case Qt::Key_Right: MoveHighlight(0, 1); break;
    case Qt::Key_Up: MoveHighlight(-1, 0); break;
    case Qt::Key_Down: MoveHighlight(1, 0); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: Pick(highlighted_); break;
    default: QFrame::keyPressEvent(event); break;
    }
}

void ColorPalette::mouseMoveEvent(QMouseEvent* event)
{
    const int cell = CellAt(event->position().toPoint());
    if (cell >= 0 && cell != highlighted_) {
        highlighted_ = cell;
        update();
    }
}

void ColorPalette::mouseReleaseEvent(QMouseEvent* event)
{
    Pick(CellAt(event->position().toPoint()));
}

// The highlight wraps around within its row or column, as in the Windows palette.
void ColorPalette::MoveHighlight(int rowStep, int columnStep)
{
    if (highlighted_ < 0) {
        highlighted_ = 0;
    } else {
        const int row = (highlighted_ / kColumns + rowStep + kRows) % kRows;
        const int column = (highlighted_ % kColumns + columnStep + kColumns) % kColumns;
        highlighted_ = row * kColumns + column;
    }
    update();
}

void ColorPalette::Pick(int index)
{
    if (index < 0)
        return;
    close();
    emit ColorPicked(kColors[index]);
}
