#pragma once

#include "glyphane/output_options.h"
#include "glyphane/overlay_settings.h"

#include <QString>

// The settings of the preview's panel that are not at their start value, in one
// line the main window shows under its fields, since they rule the run with the
// preview closed: « Ancrage : bas à droite · 3 % du petit côté · contour 2 px »,
// and last « JPEG gardés en JPEG » where the panel's output choice is on.
// The size counts as one of them only in percent, with the size field's text.
// Empty where every one is at its start value.
QString TextLookSummary(const OverlayFields& fields, const OutputOptions& output);
