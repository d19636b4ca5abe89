#pragma once

#include <QSize>

#include <optional>
#include <string>

// An XMP packet made true for an output of `size`, a JPEG's extended XMP joined to
// it: where the readers turned the pixels upright (`upright`), tiff:Orientation
// becomes 1; the recorded pixel dimensions become `size`, wherever the packet
// records them (a property written twice, as Capture One writes some, is changed
// twice). A packet with nothing to change keeps its bytes; one that changes keeps
// its own prefixes, layout and namespaces, touching no state outside it, whatever
// packets other threads edit meanwhile. Nothing where the packet is not well-formed
// XML or nests elements far deeper than any writer; `damaged` set where the
// extended XMP could not be joined, the main packet kept.
std::optional<std::string> XmpForOutput(const std::string& packet, const std::string& extended, QSize size,
                                        bool upright, bool& damaged);
