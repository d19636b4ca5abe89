#pragma once

#include "jpeg/kept_jpeg_writer.h"

#include <QString>

#include <vector>

// What a JPEG output carries of its source's segments. The picture keeps its size
// and its stored frame, so no segment becomes untrue and each is copied as it
// stands, in order; but for MPF's index (APP2 « MPF »), left out with the images
// it points at after the source's end, which are not carried.
//
// Without `keepMetadata`, only what the picture needs: JFIF's (its resolution), the
// ICC profile and Adobe's (its colour transform), and, for a picture that is
// stored turned (`exifOrientation`, EXIF's 1 to 8, other than 1), an EXIF segment
// that holds its orientation alone, so that viewers turn it as they turned the
// source.
//
// The caption, where there is one, comes last, as a COM segment in UTF-8.
std::vector<JpegSegment> OutputSegments(std::vector<JpegSegment> source, bool keepMetadata, int exifOrientation,
                                        const QString& caption);
