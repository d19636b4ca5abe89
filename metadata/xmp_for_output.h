#pragma once

#include <QSize>

#include <optional>
#include <string>

// An XMP packet made true for an output of `size`, a JPEG's extended XMP joined to
// it: where the readers turned the pixels upright (`upright`), tiff:Orientation
// becomes 1; the recorded pixel dimensions become `size`. A packet with nothing
// to change keeps its bytes, and so does one the XMP toolkit refuses (a property
// written twice) that is well-formed XML and holds nothing to change. Nothing where
// the packet cannot be read; `damaged`
// set where the extended XMP could not be, the main packet kept.
std::optional<std::string> XmpForOutput(const std::string& packet, const std::string& extended, QSize size,
                                        bool upright, bool& damaged);
