#pragma once

#include "image/jpeg_errors.h"

#include <QImage>
#include <QSize>

#include <span>

// A JPEG file read to its quantised DCT coefficients, as jpegtran reads one, with
// every APPn and COM segment kept in order: what a JPEG output is written from, its
// blocks copied as they are but for those under the text. Holds libjpeg's
// decompressor, whose memory the coefficients are.
class SourceCoefficients {
public:
    // What reading came to.
    enum class Read {
        kRead,
        kCmyk,        // CMYK or YCCK: kept as PNG, whose pixels the decoder converts
        kNotKept,     // a kind libjpeg reads but that is not written again here
                      // (sampling factors that do not divide the largest, an
                      // unknown colour space, a quantisation step of 0)
        kUnreadable,  // damaged, cut short, or a kind libjpeg does not read
        kStopped,     // the thread's decode stop came meanwhile
    };

    SourceCoefficients();
    ~SourceCoefficients();
    SourceCoefficients(const SourceCoefficients&) = delete;
    SourceCoefficients& operator=(const SourceCoefficients&) = delete;

    // Reads `jpeg`, whole, which stays alive as long as this. Looks at the thread's
    // decode stop (decode_stop.h) at each row of blocks, and gives up there on a
    // file found damaged, before libjpeg fills the rest of its blocks.
    Read ReadFile(std::span<const uchar> jpeg);

    // The stored picture's size, before any EXIF orientation.
    QSize StoredSize() const;
    // A picture of no pixels that carries the resolution the decoder gives the
    // file's pixels (its JFIF density, else 96 dpi): text is drawn at its size.
    QImage Resolution() const;

    jpeg_decompress_struct& Info() { return info_; }
    const jpeg_decompress_struct& Info() const { return info_; }
    JpegErrors& Errors() { return errors_; }
    jvirt_barray_ptr* Arrays() const { return arrays_; }

private:
    jpeg_decompress_struct info_{};
    JpegErrors errors_{};
    jpeg_progress_mgr progress_{};
    jvirt_barray_ptr* arrays_ = nullptr;
};
