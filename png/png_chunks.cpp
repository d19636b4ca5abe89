/*
 * Frames bytes as PNG chunks and writes them to a QIODevice. WriteCompressedChunk builds its whole
 * payload in memory and hands it to WritePngChunk, which sends head, data and CRC in turn and
 * stops at the first short write, so a false result can leave part of a chunk in the device.
 */
#include "png/png_chunks.h"

#include <QtEndian>

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

bool WriteAll(QIODevice& out, const void* bytes, std::size_t size)
{
    const auto length = static_cast<qint64>(size);
    return out.write(static_cast<const char*>(bytes), length) == length;
}

} // namespace

std::uint8_t* PutBigEndian32(std::uint32_t value, std::uint8_t* out)
{
    qToBigEndian(value, out);
    return out + 4;
}

bool WritePngChunk(QIODevice& out, const char (&type)[5], std::span<const std::uint8_t> data)
{
    std::array<std::uint8_t, 8> head;
    // Counts the data alone, not type or CRC. The cast would drop a larger size's high bits, so
    // callers keep to the limit.
    PutBigEndian32(static_cast<std::uint32_t>(data.size()), head.data());
    std::copy_n(type, 4, head.begin() + 4);
    std::uint32_t crc = libdeflate_crc32(0, head.data() + 4, 4);
    // libdeflate_crc32 answers 0 for a null buffer, as an empty span may hold.
    if (!data.empty())
        crc = libdeflate_crc32(crc, data.data(), data.size());
    std::array<std::uint8_t, 4> tail;
    PutBigEndian32(crc, tail.data());
    return WriteAll(out, head.data(), head.size()) && WriteAll(out, data.data(), data.size())
        && WriteAll(out, tail.data(), tail.size());
}

bool WriteCompressedChunk(QIODevice& out, const char (&type)[5], std::string_view name,
                          std::span<const std::uint8_t> bytes, libdeflate_compressor* compressor)
{
    std::vector<std::uint8_t> chunk(name.begin(), name.end());
    chunk.insert(chunk.end(), {0, 0});
    // The zlib stream starts here: at 13 for the 11 characters of "ICC profile" and two zeros.
    const std::size_t head = chunk.size();
    chunk.resize(head + libdeflate_zlib_compress_bound(compressor, bytes.size()));
    const std::size_t size =
        libdeflate_zlib_compress(compressor, bytes.data(), bytes.size(), chunk.data() + head, chunk.size() - head);
    if (size == 0 || head + size > kPngMaxChunkData)
        return false;
    // Cuts off the unused rest of the worst-case bound, which would otherwise be written as data.
    chunk.resize(head + size);
    return WritePngChunk(out, type, chunk);
}
