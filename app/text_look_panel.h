#pragma once

#include "glyphane/output_options.h"
#include "glyphane/overlay_settings.h"

#include <QPoint>
#include <QScrollArea>
#include <QSize>
#include <QString>

#include <memory>

class WindowSettings;

// The preview's row of the text's settings that the main window has no field for:
// the anchor (nine buttons in a square, as the points of the image they stand
// for), the size's unit (points, or percent of the image's shorter side), the
// outline's width and colour, the shadow, the box with its colour and opacity, the
// text's opacity, and whether the list's texts have their fields filled from each
// photograph (« Champs de la photo »); and whether a JPEG is written as a JPEG, the
// one choice of the output beside the text's look. It starts from the settings as
// they stand and writes each change of its controls into them (WindowSettings),
// whose one writer of these members it is. Each control has a French label and an
// accessible name, and is reached with Tab. Where the preview is
// narrowed below the controls' width, they scroll sideways, so that the preview
// keeps the narrow width its placement beside the main window may need.
class TextLookPanel : public QScrollArea {
    Q_OBJECT
public:
    TextLookPanel(WindowSettings& settings, QWidget* parent = nullptr);
    ~TextLookPanel() override;

    // The x and y that put the text's point of the chosen anchor on `pixel` of an
    // image of `imageSize` pixels (to within half a pixel from the middle ones).
    QPoint OffsetPlacingAt(QPoint pixel, QSize imageSize) const;

private:
    void ChooseAnchor(TextAnchor anchor);
    // The controls' settings into `settings_`, the others left as they are.
    void Write();

    struct Controls;
    WindowSettings& settings_;
    std::unique_ptr<Controls> controls_;
};

// The panel's settings that are not at their start value, in one
// line the main window shows under its fields, since they rule the run with the
// preview closed: « Ancrage : bas à droite · 3 % du petit côté · contour 2 px »,
// and last « JPEG gardés en JPEG » where the panel's output choice is on.
// The size counts as one of them only in percent, with the size field's text.
// Empty where every one is at its start value.
QString TextLookSummary(const OverlayFields& fields, const OutputOptions& output);
