#include "app/text_look_panel.h"

#include "app/color_button.h"
#include "app/window_settings.h"
#include "glyphane/pair_preview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QSpinBox>
#include <QStringList>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {

// An anchor's button: its arrow, and its accessible name, whose preposition
// (en haut, à gauche, au centre) the anchor's words alone do not give. In
// the reading order, row by row, that the square stands in.
struct AnchorButton {
    TextAnchor anchor;
    const char* symbol;
    const char* name;
};

constexpr std::array<AnchorButton, kAnchorNames.size()> kAnchorButtons = {{
    {TextAnchor::kTopLeft, "↖", "Ancrage en haut à gauche"},
    {TextAnchor::kTop, "↑", "Ancrage en haut"},
    {TextAnchor::kTopRight, "↗", "Ancrage en haut à droite"},
    {TextAnchor::kLeft, "←", "Ancrage à gauche"},
    {TextAnchor::kCenter, "•", "Ancrage au centre"},
    {TextAnchor::kRight, "→", "Ancrage à droite"},
    {TextAnchor::kBottomLeft, "↙", "Ancrage en bas à gauche"},
    {TextAnchor::kBottom, "↓", "Ancrage en bas"},
    {TextAnchor::kBottomRight, "↘", "Ancrage en bas à droite"},
}};

// The size's units in the order the list shows them.
constexpr std::array<std::pair<SizeUnit, const char*>, 2> kSizeUnits = {{
    {SizeUnit::kPoints, "points"},
    {SizeUnit::kPercentOfShorterSide, "% du petit côté"},
}};

// A label whose buddy is `control`, so that screen readers name the control after
// it and Alt with its underlined letter moves there.
QLabel* Label(const QString& text, QWidget* control, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(control);
    return label;
}

QString Percent(int percent)
{
    return QStringLiteral("%1 %").arg(percent);
}

// The box's opacity as the panel shows it, in whole percent of its alpha.
int BoxOpacityPercent(std::uint8_t alpha)
{
    return static_cast<int>(std::lround(alpha * 100 / 255.0));
}

}  // namespace

struct TextLookPanel::Controls {
    // Not a QButtonGroup: its buttons but the one with the focus drop out of the Tab
    // chain, and its arrow keys move the anchor, where the preview's arrows step
    // through the list. Each button is reached with Tab and chosen with Space. In
    // kAnchorButtons' order.
    std::array<QToolButton*, kAnchorButtons.size()> anchors{};
    TextAnchor anchor = TextAnchor::kTopLeft;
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

TextLookPanel::TextLookPanel(WindowSettings& settings, QWidget* parent)
    : QScrollArea(parent), settings_(settings), controls_(std::make_unique<Controls>())
{
    const OverlayFields atStart = settings_.Fields();
    Controls& c = *controls_;
    auto* inner = new QWidget;

    auto* anchorGrid = new QGridLayout;
    anchorGrid->setSpacing(0);
    constexpr int kAnchorsInARow = 3;
    for (std::size_t i = 0; i < kAnchorButtons.size(); ++i) {
        const AnchorButton& shown = kAnchorButtons[i];
        auto* button = new QToolButton(inner);
        button->setText(QString::fromUtf8(shown.symbol));
        button->setAccessibleName(QString::fromUtf8(shown.name));
        button->setToolTip(button->accessibleName());
        button->setCheckable(true);
        button->setChecked(shown.anchor == atStart.look.anchor);
        button->setFocusPolicy(Qt::StrongFocus);
        c.anchors[i] = button;
        const int place = static_cast<int>(i);
        anchorGrid->addWidget(button, place / kAnchorsInARow, place % kAnchorsInARow);
    }
    c.anchor = atStart.look.anchor;

    c.sizeUnit = new QComboBox(inner);
    for (const auto& [unit, words] : kSizeUnits) {
        c.sizeUnit->addItem(QString::fromUtf8(words), QVariant::fromValue(unit));
        if (unit == atStart.look.sizeUnit)
            c.sizeUnit->setCurrentIndex(c.sizeUnit->count() - 1);
    }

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
    c.boxOpacity->setValue(BoxOpacityPercent(atStart.look.boxAlpha));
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
    c.keepJpeg->setChecked(settings_.Output().keepJpeg);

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

    for (std::size_t i = 0; i < kAnchorButtons.size(); ++i) {
        connect(c.anchors[i], &QToolButton::clicked, this,
                [this, anchor = kAnchorButtons[i].anchor] { ChooseAnchor(anchor); });
    }
    connect(c.sizeUnit, &QComboBox::currentIndexChanged, this, &TextLookPanel::Write);
    connect(c.outlineWidth, &QDoubleSpinBox::valueChanged, this, &TextLookPanel::Write);
    connect(c.outlineColor, &ColorButton::ColorChanged, this, &TextLookPanel::Write);
    connect(c.shadow, &QCheckBox::toggled, this, &TextLookPanel::Write);
    connect(c.box, &QCheckBox::toggled, this, &TextLookPanel::Write);
    connect(c.boxColor, &ColorButton::ColorChanged, this, &TextLookPanel::Write);
    connect(c.boxOpacity, &QSpinBox::valueChanged, this, &TextLookPanel::Write);
    connect(c.opacity, &QSpinBox::valueChanged, this, &TextLookPanel::Write);
    connect(c.fields, &QCheckBox::toggled, this, &TextLookPanel::Write);
    connect(c.keepJpeg, &QCheckBox::toggled, this, &TextLookPanel::Write);
}

TextLookPanel::~TextLookPanel() = default;

// One anchor is chosen at a time: a click on the chosen one keeps it.
void TextLookPanel::ChooseAnchor(TextAnchor anchor)
{
    Controls& c = *controls_;
    for (std::size_t i = 0; i < kAnchorButtons.size(); ++i)
        c.anchors[i]->setChecked(kAnchorButtons[i].anchor == anchor);
    if (anchor == c.anchor)
        return;
    c.anchor = anchor;
    Write();
}

// The text's colour is the main window's; the output's other choices glyphane-batch's.
void TextLookPanel::Write()
{
    const Controls& c = *controls_;
    OverlayFields fields = settings_.Fields();
    TextLook& look = fields.look;
    look.anchor = c.anchor;
    look.sizeUnit = c.sizeUnit->currentData().value<SizeUnit>();
    look.outlineWidth = static_cast<float>(c.outlineWidth->value());
    look.outlineColor = ToColorRef(c.outlineColor->Color());
    look.shadow = c.shadow->isChecked();
    look.box = c.box->isChecked();
    look.boxColor = ToColorRef(c.boxColor->Color());
    look.boxAlpha = static_cast<std::uint8_t>(std::lround(c.boxOpacity->value() * 255 / 100.0));
    look.opacity = c.opacity->value();
    look.textFields = c.fields->isChecked();
    OutputOptions output = settings_.Output();
    output.keepJpeg = c.keepJpeg->isChecked();
    settings_.SetFields(fields);
    settings_.SetOutput(output);
}

QPoint TextLookPanel::OffsetPlacingAt(QPoint pixel, QSize imageSize) const
{
    return OffsetPlacingAnchorAt(controls_->anchor, pixel, imageSize);
}

QString TextLookSummary(const OverlayFields& fields, const OutputOptions& output)
{
    const OverlayFields atStart;
    const TextLook& look = fields.look;
    QStringList parts;
    if (look.anchor != atStart.look.anchor)
        parts << QStringLiteral("Ancrage : %1").arg(QString::fromUtf8(NameOfAnchor(look.anchor).words));
    if (look.sizeUnit == SizeUnit::kPercentOfShorterSide)
        parts << QStringLiteral("%1 % du petit côté").arg(fields.textSizeText);
    if (look.outlineWidth > 0)
        parts << QStringLiteral("contour %1 px").arg(look.outlineWidth);
    if (look.shadow)
        parts << QStringLiteral("ombre");
    if (look.box) {
        parts << (look.boxAlpha == 255 ? QStringLiteral("fond")
                                       : QStringLiteral("fond à %1").arg(Percent(BoxOpacityPercent(look.boxAlpha))));
    }
    if (look.opacity != atStart.look.opacity)
        parts << QStringLiteral("opacité %1").arg(Percent(look.opacity));
    if (output.keepJpeg)
        parts << QStringLiteral("JPEG gardés en JPEG");
    return parts.join(QStringLiteral(" · "));
}
