#include "app/text_look_panel.h"

#include "app/color_button.h"
#include "glyphane/pair_preview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace {

struct AnchorButton {
    const char* symbol;
    const char* name;
};

// In TextAnchor's order, row by row as the buttons stand.
constexpr std::array<AnchorButton, 9> kAnchorButtons = {{
    {"↖", "Ancrage en haut à gauche"},
    {"↑", "Ancrage en haut"},
    {"↗", "Ancrage en haut à droite"},
    {"←", "Ancrage à gauche"},
    {"•", "Ancrage au centre"},
    {"→", "Ancrage à droite"},
    {"↙", "Ancrage en bas à gauche"},
    {"↓", "Ancrage en bas"},
    {"↘", "Ancrage en bas à droite"},
}};

// A label whose buddy is `control`, so that screen readers name the control after
// it and Alt with its underlined letter moves there.
QLabel* Label(const QString& text, QWidget* control, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(control);
    return label;
}

}  // namespace

struct TextLookPanel::Controls {
    // Not a QButtonGroup: its buttons but the one with the focus drop out of the Tab
    // chain, and its arrow keys move the anchor, where the preview's arrows step
    // through the list. Each button is reached with Tab and chosen with Space.
    std::array<QToolButton*, kAnchorButtons.size()> anchors{};
    int anchor = 0;  // TextAnchor's number
    QComboBox* sizeUnit = nullptr;
    QDoubleSpinBox* outlineWidth = nullptr;
    ColorButton* outlineColor = nullptr;
    QCheckBox* shadow = nullptr;
    QCheckBox* box = nullptr;
    ColorButton* boxColor = nullptr;
    QSpinBox* boxOpacity = nullptr;
    QSpinBox* opacity = nullptr;
    QCheckBox* fields = nullptr;
    QCheckBox* keepJpeg = nullptr;
};

TextLookPanel::TextLookPanel(QWidget* parent) : QScrollArea(parent), controls_(std::make_unique<Controls>())
{
    const OverlayFields atStart;
    Controls& c = *controls_;
    auto* inner = new QWidget;

    auto* anchorGrid = new QGridLayout;
    anchorGrid->setSpacing(0);
    for (int i = 0; i < static_cast<int>(kAnchorButtons.size()); ++i) {
        auto* button = new QToolButton(inner);
        button->setText(QString::fromUtf8(kAnchorButtons[static_cast<std::size_t>(i)].symbol));
        button->setAccessibleName(QString::fromUtf8(kAnchorButtons[static_cast<std::size_t>(i)].name));
        button->setToolTip(button->accessibleName());
        button->setCheckable(true);
        button->setFocusPolicy(Qt::StrongFocus);
        c.anchors[static_cast<std::size_t>(i)] = button;
        anchorGrid->addWidget(button, i / 3, i % 3);
    }
    c.anchor = static_cast<int>(atStart.look.anchor);
    c.anchors[static_cast<std::size_t>(c.anchor)]->setChecked(true);

    c.sizeUnit = new QComboBox(inner);
    c.sizeUnit->addItem(QStringLiteral("points"));
    c.sizeUnit->addItem(QStringLiteral("% du petit côté"));
    c.sizeUnit->setCurrentIndex(static_cast<int>(atStart.look.sizeUnit));

    c.outlineWidth = new QDoubleSpinBox(inner);
    c.outlineWidth->setRange(0, kWidestOutline);
    c.outlineWidth->setDecimals(1);
    c.outlineWidth->setSingleStep(0.5);
    c.outlineWidth->setSuffix(QStringLiteral(" px"));
    c.outlineWidth->setSpecialValueText(QStringLiteral("aucun"));
    c.outlineWidth->setValue(atStart.look.outlineWidth);
    c.outlineColor = new ColorButton(inner);
    c.outlineColor->SetColor(ToQColor(atStart.look.outlineColor));
    c.outlineColor->setAccessibleName(QStringLiteral("Couleur du contour"));

    c.shadow = new QCheckBox(QStringLiteral("Om&bre"), inner);
    c.shadow->setChecked(atStart.look.shadow);

    c.box = new QCheckBox(QStringLiteral("&Fond"), inner);
    c.box->setChecked(atStart.look.box);
    c.boxColor = new ColorButton(inner);
    c.boxColor->SetColor(ToQColor(atStart.look.boxColor));
    c.boxColor->setAccessibleName(QStringLiteral("Couleur du fond"));
    c.boxOpacity = new QSpinBox(inner);
    c.boxOpacity->setRange(0, kFullOpacity);
    c.boxOpacity->setSuffix(QStringLiteral(" %"));
    c.boxOpacity->setValue(static_cast<int>(std::lround(atStart.look.boxAlpha * 100 / 255.0)));
    c.boxOpacity->setAccessibleName(QStringLiteral("Opacité du fond"));

    c.opacity = new QSpinBox(inner);
    c.opacity->setRange(0, kFullOpacity);
    c.opacity->setSuffix(QStringLiteral(" %"));
    c.opacity->setValue(atStart.look.opacity);

    c.fields = new QCheckBox(QStringLiteral("C&hamps de la photo"), inner);
    c.fields->setChecked(atStart.look.textFields);
    c.fields->setToolTip(QStringLiteral("Remplit les champs des textes de la liste à partir de chaque photo : "
                                        "{date}, {date:yyyy}, {heure}, {appareil}, {objectif}, {auteur}, "
                                        "{copyright}, {titre}, {lieu}, {fichier}, {n}, {total} ; {{ et }} "
                                        "pour une accolade."));
    c.keepJpeg = new QCheckBox(QStringLiteral("Garder les &JPEG en JPEG"), inner);
    c.keepJpeg->setChecked(OutputOptions().keepJpeg);

    // The anchors' square under its label, and beside it four short rows, so that
    // the panel fits the preview at its narrowest.
    auto* rows = new QGridLayout;
    rows->addWidget(Label(QStringLiteral("&Taille en :"), c.sizeUnit, inner), 0, 0);
    rows->addWidget(c.sizeUnit, 0, 1, 1, 2);
    // Beside the size's unit rather than in a row of its own, which would take its
    // height from the picture.
    rows->addWidget(c.keepJpeg, 0, 3);
    rows->addWidget(Label(QStringLiteral("&Contour :"), c.outlineWidth, inner), 1, 0);
    rows->addWidget(c.outlineWidth, 1, 1);
    rows->addWidget(c.outlineColor, 1, 2);
    rows->addWidget(Label(QStringLiteral("&Opacité :"), c.opacity, inner), 2, 0);
    rows->addWidget(c.opacity, 2, 1);
    rows->addWidget(c.shadow, 2, 2);
    rows->addWidget(c.box, 3, 0);
    rows->addWidget(c.boxOpacity, 3, 1);
    rows->addWidget(c.boxColor, 3, 2);
    rows->addWidget(c.fields, 4, 0, 1, 3);
    auto* anchors = new QVBoxLayout;
    anchors->addWidget(Label(QStringLiteral("&Ancrage :"), c.anchors[0], inner));
    anchors->addLayout(anchorGrid);
    anchors->addStretch();
    auto* panel = new QHBoxLayout(inner);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addLayout(anchors);
    panel->addLayout(rows);
    panel->addStretch();

    // Tab follows the rows as they read, left to right and top to bottom, not the
    // order the controls were made in.
    QWidget* previous = c.anchors.back();
    for (QWidget* next : std::initializer_list<QWidget*>{c.sizeUnit, c.keepJpeg, c.outlineWidth, c.outlineColor,
                                                        c.opacity, c.shadow, c.box, c.boxOpacity, c.boxColor}) {
        setTabOrder(previous, next);
        previous = next;
    }

    setWidget(inner);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // Tab goes through the controls, not through the area that holds them.
    setFocusPolicy(Qt::NoFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Room for the controls and, where they scroll, for the scroll bar under them.
    setMinimumHeight(inner->minimumSizeHint().height() + horizontalScrollBar()->sizeHint().height());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    for (int i = 0; i < static_cast<int>(c.anchors.size()); ++i)
        connect(c.anchors[static_cast<std::size_t>(i)], &QToolButton::clicked, this, [this, i] { ChooseAnchor(i); });
    connect(c.sizeUnit, &QComboBox::currentIndexChanged, this, &TextLookPanel::Changed);
    connect(c.outlineWidth, &QDoubleSpinBox::valueChanged, this, &TextLookPanel::Changed);
    connect(c.outlineColor, &ColorButton::ColorChanged, this, &TextLookPanel::Changed);
    connect(c.shadow, &QCheckBox::toggled, this, &TextLookPanel::Changed);
    connect(c.box, &QCheckBox::toggled, this, &TextLookPanel::Changed);
    connect(c.boxColor, &ColorButton::ColorChanged, this, &TextLookPanel::Changed);
    connect(c.boxOpacity, &QSpinBox::valueChanged, this, &TextLookPanel::Changed);
    connect(c.opacity, &QSpinBox::valueChanged, this, &TextLookPanel::Changed);
    connect(c.fields, &QCheckBox::toggled, this, &TextLookPanel::Changed);
    connect(c.keepJpeg, &QCheckBox::toggled, this, &TextLookPanel::Changed);
}

TextLookPanel::~TextLookPanel() = default;

// One anchor is chosen at a time: a click on the chosen one keeps it.
void TextLookPanel::ChooseAnchor(int anchor)
{
    Controls& c = *controls_;
    for (std::size_t i = 0; i < c.anchors.size(); ++i)
        c.anchors[i]->setChecked(static_cast<int>(i) == anchor);
    if (anchor == c.anchor)
        return;
    c.anchor = anchor;
    emit Changed();
}

void TextLookPanel::ApplyTo(OverlayFields& fields) const
{
    const Controls& c = *controls_;
    TextLook& look = fields.look;
    look.anchor = static_cast<TextAnchor>(c.anchor);
    look.sizeUnit = static_cast<SizeUnit>(c.sizeUnit->currentIndex());
    look.outlineWidth = static_cast<float>(c.outlineWidth->value());
    look.outlineColor = ToColorRef(c.outlineColor->Color());
    look.shadow = c.shadow->isChecked();
    look.box = c.box->isChecked();
    look.boxColor = ToColorRef(c.boxColor->Color());
    look.boxAlpha = static_cast<std::uint8_t>(std::lround(c.boxOpacity->value() * 255 / 100.0));
    look.opacity = c.opacity->value();
    look.textFields = c.fields->isChecked();
}

void TextLookPanel::ApplyTo(OutputOptions& output) const
{
    output.keepJpeg = controls_->keepJpeg->isChecked();
}

QPoint TextLookPanel::OffsetPlacingAt(QPoint pixel, QSize imageSize) const
{
    return OffsetPlacingAnchorAt(static_cast<TextAnchor>(controls_->anchor), pixel, imageSize);
}
