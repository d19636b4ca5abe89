#pragma once

#include "glyphane/run_outcome.h"
#include "run/overlay_pair.h"

#include <QImage>
#include <QSize>

#include <string>
#include <vector>

// The letters' ink of the pair's text as DrawPairText draws it with `settings` on
// `image` (TextInk), in its pixels; empty where it draws none.
QRectF PairTextInk(const QImage& image, const std::string& text, const OverlaySettings& settings);

// The warnings of a pair whose text, drawn by DrawPairText with `settings` on an
// image of `wholeSize` pixels whose resolution is `image`'s, cannot all be seen: none
// where it shows whole, or where it is empty or white space only. A size the run
// has no font for (0 or less, or past kLargestTextSize) draws nothing: too small
// or too large.
std::vector<PairWarning> CaptionWarnings(const QImage& image, QSize wholeSize, const std::string& text,
                                         const OverlaySettings& settings);

// CaptionWarnings of the text as placed (PlacePairText) on that image.
std::vector<PairWarning> PlacedTextWarnings(const QImage& image, QSize wholeSize, const PlacedText& placed,
                                            const OverlaySettings& settings);
