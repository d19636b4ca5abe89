#pragma once

// What an output carries besides its captioned picture, the same for every pair of
// a run.
struct OutputOptions {
    // The source's metadata (EXIF, XMP, IPTC, text chunks, comments) carried over,
    // made true for the output. False: only what the picture needs, its ICC profile
    // and its resolution, for photographs shared without their place and camera.
    // The caption, which the picture shows anyway, is recorded either way.
    bool keepMetadata = true;
};
