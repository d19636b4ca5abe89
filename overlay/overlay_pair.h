#pragma once

#include "overlay/image_encoders.h"
#include "overlay/image_text_pair.h"
#include "overlay/overlay_settings.h"
#include "overlay/run_reporter.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

// What a run makes once and uses for every pair.
struct OverlayTools {
    OverlaySettings settings;
    std::optional<QFont> font;  // none: images are saved without text
    QColor color;               // always fully opaque
    ImageEncoder pngEncoder = nullptr;
};

// The font, colour and encoder a run makes once from its settings.
OverlayTools MakeOverlayTools(const OverlaySettings& settings);

// The output file of a pair: the image path exactly as listed, extension included,
// followed by "_txt.png". It lands beside the image, never on it.
QString MakeOutputName(const std::string& imagePath);

// The text colour of a ColorRef, fully opaque.
QColor TextColor(ColorRef color);

// One pair's work: loads the image, draws the text on it, saves it as PNG under the
// output name, replacing that file only once the new one is complete. Returns the
// failure that stopped it, if any; a missing font or empty text is no failure.
std::optional<PairFailure> OverlayPair(const ImageTextPair& pair, const OverlayTools& tools);
