#include "image/webp_file.h"

#include <QtEndian>

#include <cstdint>

namespace {

constexpr int kChunkOffset = 12;
constexpr int kPayloadOffset = 20;
constexpr std::uint8_t kAlphaFlag = 0x10;
constexpr std::uint8_t kLosslessSignature = 0x2F;
constexpr qint64 kFrameHeaderBytes = 16; // an animation frame's, before its chunks

// WebP stores its numbers little-endian, some in 24 bits.
std::uint32_t Little24(const QByteArray& bytes, int offset)
{
    const auto* at = reinterpret_cast<const std::uint8_t*>(bytes.constData() + offset);
    return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16;
}

// What Qt's reader and libwebp hold beside the image decoded into: the file, which
// the reader holds whole; for a lossless bitstream, every pixel decoded, 4 bytes
// each, before they are copied out; for a lossy one with an alpha chunk, its plane
// of a byte a pixel. The first bitstream is found by walking the chunks (into the
// first frame of an animation).
std::uint64_t DecoderBytes(QFile& file, std::uint64_t pixels)
{
    const auto fileBytes = static_cast<std::uint64_t>(file.size());
    bool alphaChunk = false;
    qint64 at = kChunkOffset;
    while (file.seek(at)) {
        const QByteArray chunk = file.read(8);
        if (chunk.size() < 8)
            break;
        const QByteArray name = chunk.left(4);
        if (name == "VP8L")
            return fileBytes + 4 * pixels;
        if (name == "VP8 ")
            return fileBytes + (alphaChunk ? pixels : 0);
        alphaChunk = alphaChunk || name == "ALPH";
        const qint64 payload = qFromLittleEndian<quint32>(chunk.constData() + 4);
        at += name == "ANMF" ? 8 + kFrameHeaderBytes : 8 + payload + (payload & 1);
    }
    return fileBytes;
}

} // namespace

bool IsWebp(QFile&, const QByteArray& fileStart)
{
    return fileStart.size() >= kChunkOffset && fileStart.startsWith("RIFF") && fileStart.mid(8, 4) == "WEBP";
}

std::optional<ImageHeader> ReadWebpHeader(QFile& file, const QByteArray& fileStart)
{
    if (fileStart.size() < kPayloadOffset + 10)
        return std::nullopt;
    const QByteArray chunk = fileStart.mid(kChunkOffset, 4);
    ImageHeader header;
    if (chunk == "VP8X") {
        header.alpha = static_cast<std::uint8_t>(fileStart[kPayloadOffset]) & kAlphaFlag;
        header.size = QSize(static_cast<int>(Little24(fileStart, kPayloadOffset + 4)) + 1,
                            static_cast<int>(Little24(fileStart, kPayloadOffset + 7)) + 1);
    } else if (chunk == "VP8L" && static_cast<std::uint8_t>(fileStart[kPayloadOffset]) == kLosslessSignature) {
        const std::uint32_t bits = qFromLittleEndian<quint32>(fileStart.constData() + kPayloadOffset + 1);
        header.size = QSize(static_cast<int>(bits & 0x3FFF) + 1, static_cast<int>((bits >> 14) & 0x3FFF) + 1);
        header.alpha = (bits >> 28) & 1;
    } else if (chunk == "VP8 ") {
        header.size = QSize(qFromLittleEndian<quint16>(fileStart.constData() + kPayloadOffset + 6) & 0x3FFF,
                            qFromLittleEndian<quint16>(fileStart.constData() + kPayloadOffset + 8) & 0x3FFF);
    } else {
        return std::nullopt;
    }
    header.decoderBytes = DecoderBytes(file, static_cast<std::uint64_t>(header.size.width())
                                                 * static_cast<std::uint64_t>(header.size.height()));
    return header;
}
