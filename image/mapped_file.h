#pragma once

#include <QFile>

#include <memory>
#include <span>

// The whole of an open file mapped into memory, unmapped when dropped; null where
// the file cannot be mapped (a pipe, a device). The JPEG and GIF readers read
// whole files through it without copying them.
struct Unmap {
    QFile* file;
    void operator()(uchar* bytes) const { file->unmap(bytes); }
};
using MappedFile = std::unique_ptr<uchar, Unmap>;

inline MappedFile MapWholeFile(QFile& file)
{
    return MappedFile(file.map(0, file.size()), Unmap{&file});
}

// The bytes of `file`, mapped whole as `mapped`.
inline std::span<const uchar> MappedBytes(const MappedFile& mapped, const QFile& file)
{
    return {mapped.get(), static_cast<std::size_t>(file.size())};
}
