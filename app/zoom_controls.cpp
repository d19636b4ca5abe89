#include "app/zoom_controls.h"

#include "app/preview_picture.h"
#include "app/zoom_ladder.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace {

struct Control {
    const char* text;
    const char* name;
    const char* tooltip;
    QList<QKeySequence> shortcuts;
    void (PreviewPicture::*act)();
};

}  // namespace

ZoomControls::ZoomControls(PreviewPicture& picture, QWidget* parent) : QWidget(parent), picture_(picture)
{
    zoom_ = new QLabel(this);
    zoom_->setObjectName(QStringLiteral("PreviewZoom"));
    zoom_->setAccessibleName(QStringLiteral("Zoom"));
    zoom_->setToolTip(QStringLiteral("Zoom : Ctrl+plus et Ctrl+moins, ou Ctrl+molette autour du pointeur ; "
                                     "la molette, les barres de défilement ou le bouton du milieu font défiler "
                                     "l'image"));
    // Wide enough for « 1600 % », so that the buttons do not move as the zoom changes.
    zoom_->setMinimumWidth(zoom_->fontMetrics().horizontalAdvance(QStringLiteral("1600 %")));
    zoom_->setAlignment(Qt::AlignCenter);

    // Zooming in and out step by step has no button: the window must stay narrow
    // enough to stand beside the main one, and the zoom's tooltip gives the keys.
    const Control controls[] = {
        {nullptr, "Réduire", nullptr, {QKeySequence::ZoomOut}, &PreviewPicture::ZoomOut},
        {nullptr, "Agrandir", nullptr, {QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)},
         &PreviewPicture::ZoomIn},
        {"Ajuster", "Ajuster", "Ajuster à la fenêtre (Ctrl+0)", {QKeySequence(Qt::CTRL | Qt::Key_0)},
         &PreviewPicture::Fit},
        {"100 %", "Taille réelle", "Taille réelle, un pixel de l'image par pixel de l'écran, centrée sur le texte (Ctrl+1)",
         {QKeySequence(Qt::CTRL | Qt::Key_1)}, &PreviewPicture::ShowActualSize},
    };
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(zoom_);
    for (const Control& control : controls) {
        auto* action = new QAction(QString::fromUtf8(control.name), this);
        action->setShortcuts(control.shortcuts);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, &picture_, control.act);
        addAction(action);
        if (control.text == nullptr)
            continue;
        action->setText(QString::fromUtf8(control.text));
        action->setToolTip(QString::fromUtf8(control.tooltip));
        auto* button = new QToolButton(this);
        button->setDefaultAction(action);
        button->setAccessibleName(QString::fromUtf8(control.name));
        // The window keeps the keyboard, so that Left and Right always step.
        button->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(button);
    }
    connect(&picture_, &PreviewPicture::ZoomChanged, this, &ZoomControls::ShowZoom);
    ShowZoom();
}

void ZoomControls::ShowZoom()
{
    const std::optional<qreal> zoom = picture_.Zoom();
    zoom_->setText(zoom ? ZoomText(*zoom) : QString());
}
