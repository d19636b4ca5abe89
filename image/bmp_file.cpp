#include "image/bmp_file.h"

#include "image/bmp_bit_fields.h"
#include "image/bmp_header.h"
#include "image/image_loader.h"
#include "image/qt_reader.h"

#include <array>
#include <cstdint>

namespace {

// Sizes that no decoder takes are not the length checks' to judge.
bool PlausibleSize(const BmpHeader& header)
{
    return header.width > 0 && header.height != 0 && !TooManyPixels(header.width, header.Rows());
}

// Why a header of no plausible size is refused.
FailureReason ImplausibleSizeRefusal(const BmpHeader& header)
{
    if (header.width > 0 && header.height != 0)
        return TooLargeRefusal(header.width, header.Rows());
    return FailureCause::kDamaged;
}

bool UncompressedCutShort(const BmpHeader& header, qint64 fileSize)
{
    return std::int64_t{header.pixelsOffset} + header.RowBytes() * header.Rows() > fileSize;
}

// The file's bytes from an offset on, read a block at a time.
class ByteReader {
public:
    ByteReader(QFile& file, qint64 offset) : file_(file) { ok_ = file_.seek(offset); }

    // The next byte, or -1 at the end of the file.
    int Next()
    {
        if (at_ == block_.size()) {
            block_ = ok_ ? file_.read(kBlockBytes) : QByteArray();
            at_ = 0;
            if (block_.isEmpty())
                return -1;
        }
        return static_cast<unsigned char>(block_[at_++]);
    }

private:
    static constexpr qint64 kBlockBytes = 64 * 1024;
    QFile& file_;
    QByteArray block_;
    qsizetype at_ = 0;
    bool ok_ = false;
};

// Walks the run-length codes of an RLE8 or RLE4 file: they end with an
// end-of-bitmap code, or, from writers that leave it out, once the last row is
// done. A file that ends before either is cut short.
bool RunLengthsCutShort(QFile& file, const BmpHeader& header)
{
    ByteReader codes(file, header.pixelsOffset);
    const std::int64_t rows = header.Rows();
    std::int64_t x = 0;
    std::int64_t y = 0;
    while (y < rows) {
        const int count = codes.Next();
        const int value = codes.Next();
        if (value < 0)
            return y < rows - 1 || x < header.width;
        if (count > 0) {
            x += count;
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of bitmap
            return false;
        } else if (value == 2) { // move right and down
            const int right = codes.Next();
            const int down = codes.Next();
            if (down < 0)
                return true;
            x += right;
            y += down;
        } else { // `value` pixels stored as they are, padded to 16 bits
            int bytes = header.compression == BmpHeader::kRle8 ? value : (value + 1) / 2;
            bytes += bytes & 1;
            for (int i = 0; i < bytes; ++i) {
                if (codes.Next() < 0)
                    return true;
            }
            x += value;
        }
    }
    return false;
}

// For a header of a plausible size.
bool PixelsCutShort(QFile& file, const BmpHeader& header)
{
    if (header.masks || header.compression == BmpHeader::kUncompressed || header.infoSize == 12)
        return UncompressedCutShort(header, file.size());
    const bool runLengths = (header.compression == BmpHeader::kRle8 && header.bitCount == 8)
        || (header.compression == BmpHeader::kRle4 && header.bitCount == 4);
    return runLengths && RunLengthsCutShort(file, header);
}

} // namespace

bool IsBmp(QFile&, const QByteArray& fileStart)
{
    return fileStart.startsWith("BM");
}

std::optional<ImageHeader> ReadBmpHeader(QFile&, const QByteArray& fileStart)
{
    const std::optional<BmpHeader> bmp = ParseBmpHeader(fileStart);
    if (!bmp || !PlausibleSize(*bmp))
        return std::nullopt;
    ImageHeader header;
    header.size = QSize(bmp->width, static_cast<int>(bmp->Rows()));
    // Either reader reads the file a stored row at a time; Qt decodes up to 8 bits
    // a pixel to an indexed image first, a byte a pixel.
    header.decoderBytes = static_cast<std::uint64_t>(bmp->RowBytes());
    if (bmp->masks) {
        const QImage::Format format = BitFieldFormat(*bmp);
        header.deep = format == QImage::Format_RGBX64 || format == QImage::Format_RGBA64;
        header.alpha = format == QImage::Format_ARGB32 || format == QImage::Format_RGBA64;
    } else if (bmp->bitCount <= 8) {
        header.decoderBytes += static_cast<std::uint64_t>(bmp->width) * static_cast<std::uint64_t>(bmp->Rows());
    }
    return header;
}

OrRefusal<QImage> DecodeBmp(QFile& file, const QByteArray& fileStart)
{
    const std::optional<BmpHeader> header = ParseBmpHeader(fileStart);
    // Looked for before a row is read, so that no reader claims a row's memory for
    // bytes the file does not hold. A size this reader does not take is not Qt's
    // to decode either: Qt reads an info header of a size no version has as
    // OS/2's, its fields elsewhere, and would decode an image the memory budget
    // was never charged for.
    if (!header)
        return FailureCause::kDamaged;
    if (!PlausibleSize(*header))
        return ImplausibleSizeRefusal(*header);
    // A JPEG or a PNG held in a BMP, OS/2's Huffman and RLE24 codings, 24-bit bit
    // fields: no decoder here reads them, Qt's included.
    if (!header->masks && header->compression > BmpHeader::kRle4)
        return FailureCause::kUnsupportedKind;
    if (PixelsCutShort(file, *header))
        return FailureCause::kDamaged;
    if (header->masks)
        return DecodeBitFieldBmp(*header, file);
    return DecodeWithQt(file);
}
