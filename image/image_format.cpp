#include "image/image_format.h"

#include "image/bmp_file.h"
#include "image/gif_file.h"
#include "image/jpeg_file.h"
#include "image/png_decoder.h"
#include "image/qt_reader.h"
#include "image/tiff_decoder.h"
#include "image/webp_file.h"

#include <iterator>

namespace {

// In the order they are tried: each by its signature, Qt's other plugins last.
const ImageFormat kFormats[] = {
    // libpng refuses a file cut short, a chunk whose checksum is wrong, any broken data.
    {"PNG", IsPng, ReadPngHeader, DecodePng},
    // The end marker is looked for before decoding; libjpeg's and Qt's errors refuse the rest.
    {"JPEG", IsJpeg, ReadJpegHeader, DecodeJpeg},
    // Uncompressed pixels short of the rows, run-length codes ending before the
    // bitmap's, bit fields short of a row: refused; Qt's errors refuse the rest.
    {"BMP", IsBmp, ReadBmpHeader, DecodeBmp},
    // Any error libtiff reports: a strip or tile it cannot read or decode.
    {"TIFF", IsTiff, ReadTiffHeader, DecodeTiff},
    // The first image's blocks walked to their end before Qt decodes it.
    {"GIF", IsGif, ReadGifHeader, DecodeGif},
    // libwebp, behind Qt's plugin, refuses a file cut short.
    {"WebP", IsWebp, ReadWebpHeader, DecodeWithQt},
    // TGA, ICO, PNM, XPM...: Qt's plugins refuse a file cut short themselves.
    {"Qt", QtReads, ReadQtHeader, DecodeWithQt},
};

} // namespace

const ImageFormat* FindImageFormat(QFile& file, const QByteArray& fileStart)
{
    for (const ImageFormat& format : kFormats) {
        if (format.recognises(file, fileStart))
            return &format;
    }
    return nullptr;
}
