#pragma once

#include <QIODevice>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

struct libdeflate_compressor;

// PNG's chunk framing: length, type, data, CRC-32 of type and data.

// The largest chunk data length PNG allows.
inline constexpr std::size_t kPngMaxChunkData = 0x7fffffff;

// Writes one chunk. `type` is four ASCII letters; `data` holds at most
// kPngMaxChunkData bytes. False if `out` takes fewer bytes than given.
bool WritePngChunk(QIODevice& out, const char (&type)[5], std::span<const std::uint8_t> data);

// Writes a chunk of `name`, its terminating zero, compression method 0 (zlib) and
// `bytes` compressed by `compressor`: the layout iCCP and zTXt share. False also
// where the compression fails.
bool WriteCompressedChunk(QIODevice& out, const char (&type)[5], std::string_view name,
                          std::span<const std::uint8_t> bytes, libdeflate_compressor* compressor);

// Appends `value` to `out` big-endian, as PNG stores every multi-byte number.
std::uint8_t* PutBigEndian32(std::uint32_t value, std::uint8_t* out);
