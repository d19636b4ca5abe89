#include "app/color_palette.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr int kMargin = 4;
constexpr int kRows = static_cast<int>(ColorPalette::kColors.size()) / ColorPalette::kColumns;

}  // namespace

// One colour of the palette, a button of its own so that screen readers find it by
// its name and can press it. The palette decides which cell is highlighted; the
// keys go to the palette, which keeps the focus.
class ColorCell : public QAbstractButton {
public:
    ColorCell(const ColorPalette::NamedColor& color, QWidget* parent) : QAbstractButton(parent), color_(color.color)
    {
        setFocusPolicy(Qt::NoFocus);
        setToolTip(color.name);
        setAccessibleName(color.name);
    }

    void SetHighlighted(bool highlighted)
    {
        highlighted_ = highlighted;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (highlighted_)
            painter.fillRect(rect(), palette().highlight());
        const QRect swatch = rect().adjusted(3, 3, -3, -3);
        painter.fillRect(swatch, color_);
        painter.setPen(palette().color(QPalette::Shadow));
        painter.drawRect(swatch.adjusted(0, 0, -1, -1));
    }

private:
    QColor color_;
    bool highlighted_ = false;
};

// Named in French after the names Windows gives them (Dark red, Dark green…, Sky
// blue, Cream), for the screen readers and tooltips of the cells.
const std::array<ColorPalette::NamedColor, 20> ColorPalette::kColors = {{
    {QColor(0, 0, 0), QStringLiteral("Noir")},
    {QColor(128, 0, 0), QStringLiteral("Rouge foncé")},
    {QColor(0, 128, 0), QStringLiteral("Vert foncé")},
    {QColor(128, 128, 0), QStringLiteral("Jaune foncé")},
    {QColor(0, 0, 128), QStringLiteral("Bleu foncé")},
    {QColor(128, 0, 128), QStringLiteral("Magenta foncé")},
    {QColor(0, 128, 128), QStringLiteral("Cyan foncé")},
    {QColor(192, 192, 192), QStringLiteral("Gris clair")},
    {QColor(192, 220, 192), QStringLiteral("Vert pâle")},
    {QColor(166, 202, 240), QStringLiteral("Bleu ciel")},
    {QColor(255, 251, 240), QStringLiteral("Crème")},
    {QColor(160, 160, 164), QStringLiteral("Gris moyen")},
    {QColor(128, 128, 128), QStringLiteral("Gris foncé")},
    {QColor(255, 0, 0), QStringLiteral("Rouge")},
    {QColor(0, 255, 0), QStringLiteral("Vert")},
    {QColor(255, 255, 0), QStringLiteral("Jaune")},
    {QColor(0, 0, 255), QStringLiteral("Bleu")},
    {QColor(255, 0, 255), QStringLiteral("Magenta")},
    {QColor(0, 255, 255), QStringLiteral("Cyan")},
    {QColor(255, 255, 255), QStringLiteral("Blanc")},
}};

ColorPalette::ColorPalette(const QColor& current, QWidget* parent)
    : QFrame(parent, Qt::Popup),
      cellSize_(fontMetrics().height() + 6),
      other_(new QPushButton(QStringLiteral("Other"), this))
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    for (int index = 0; index < static_cast<int>(kColors.size()); ++index) {
        cells_[index] = new ColorCell(kColors[index], this);
        cells_[index]->setGeometry(CellRect(index));
        connect(cells_[index], &QAbstractButton::clicked, this, [this, index] { Pick(index); });
    }
    const auto found = std::find_if(kColors.begin(), kColors.end(),
                                    [&](const NamedColor& named) { return named.color == current; });
    Highlight(found == kColors.end() ? -1 : static_cast<int>(found - kColors.begin()));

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

// Moves over the cells reach the palette too: a cell takes none without a button down.
void ColorPalette::mouseMoveEvent(QMouseEvent* event)
{
    const int cell = CellAt(event->position().toPoint());
    if (cell >= 0)
        Highlight(cell);
}

void ColorPalette::mouseReleaseEvent(QMouseEvent* event)
{
    Pick(CellAt(event->position().toPoint()));
}

// The highlight wraps around within its row or column, as in the Windows palette.
void ColorPalette::MoveHighlight(int rowStep, int columnStep)
{
    if (highlighted_ < 0) {
        Highlight(0);
        return;
    }
    const int row = (highlighted_ / kColumns + rowStep + kRows) % kRows;
    const int column = (highlighted_ % kColumns + columnStep + kColumns) % kColumns;
    Highlight(row * kColumns + column);
}

void ColorPalette::Highlight(int index)
{
    if (highlighted_ >= 0)
        cells_[highlighted_]->SetHighlighted(false);
    highlighted_ = index;
    if (highlighted_ >= 0)
        cells_[highlighted_]->SetHighlighted(true);
}

void ColorPalette::Pick(int index)
{
    if (index < 0)
        return;
    close();
    emit ColorPicked(kColors[index].color);
}
