#pragma once

#include "glyphane/output_options.h"
#include "glyphane/overlay_settings.h"

#include <QPoint>
#include <QScrollArea>
#include <QSize>

#include <memory>

// The preview's row of the text's settings that the main window has no field for:
// the anchor (nine buttons in a square, as the points of the image they stand
// for), the size's unit (points, or percent of the image's shorter side), the
// outline's width and colour, the shadow, the box with its colour and opacity, the
// text's opacity, and whether the list's texts have their fields filled from each
// photograph (« Champs de la photo »); and whether a JPEG is written as a JPEG, the
// one choice of the output beside the text's look. It starts from OverlayFields' and
// OutputOptions' own defaults, which are glyphane-batch's too. Each control has a French label and an accessible name,
// and is reached with Tab; Changed is emitted at each change. Where the preview is
// narrowed below the controls' width, they scroll sideways, so that the preview
// keeps the narrow width its placement beside the main window may need.
class TextLookPanel : public QScrollArea {
    Q_OBJECT
public:
    explicit TextLookPanel(QWidget* parent = nullptr);
    ~TextLookPanel() override;

    // Sets the settings this panel holds in `fields`, the others left as they are.
    void ApplyTo(OverlayFields& fields) const;
    // Sets the output's choice this panel holds in `output` (keepJpeg), the others
    // left as they are.
    void ApplyTo(OutputOptions& output) const;

    // The x and y that put the text's point of the chosen anchor on `pixel` of an
    // image of `imageSize` pixels (to within half a pixel from the middle ones).
    QPoint OffsetPlacingAt(QPoint pixel, QSize imageSize) const;

signals:
    void Changed();

private:
    void ChooseAnchor(int anchor);

    struct Controls;
    std::unique_ptr<Controls> controls_;
};
