#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QImage>

#include <optional>

// Qt's TIFF plugin reads most TIFF files right, but refuses samples of any size
// but 1, 2, 4, 8 and 16 bits (a scanner's 12-bit grey, say) and drops the alpha of
// an image whose samples are stored as separate planes. Those images are read
// here with libtiff; every other TIFF file is left to Qt.

// Whether `fileStart` begins as a TIFF file (classic or BigTIFF) does.
bool IsTiff(const QByteArray& fileStart);

// Whether the first image of the TIFF file read from `file` is one Qt misreads
// and DecodeTiff reads: grey or RGB in unsigned samples of up to 16 bits, stored
// in strips, with samples of another size than Qt's or an alpha plane of its own.
// Leaves `file` at its start.
bool NeedsTiffDecoder(QIODevice& file);

// Decodes the first image of such a file: RGB32 or ARGB32 for samples of up to 8
// bits, RGBX64 or RGBA64 above, every sample widened to the full range; straight
// alpha (an associated one is divided out); the orientation the file records
// applied; the resolution and colour profile it records. Returns nothing when
// libtiff reports the file broken, or when it declares more than
// kLargestImagePixels. Throws std::bad_alloc when the pixels' memory cannot be had.
std::optional<QImage> DecodeTiff(QIODevice& file);

// Qt's TIFF plugin decodes through the same libtiff, and when libtiff reports a
// strip it cannot decode the plugin goes on, leaving those rows blank, and reports
// success. Watches, from its making, for any error libtiff reports on this thread
// (libtiff's warnings, which do not spoil the image, are silenced).
class TiffErrorWatch {
public:
    TiffErrorWatch();
    bool ErrorSeen() const;

private:
    unsigned errorsBefore_;
};
