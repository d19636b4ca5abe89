#include "image/tiff_file.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <string_view>

namespace {

// libtiff reads through these from the QIODevice the loader opened.
tmsize_t ReadFromDevice(thandle_t device, void* buffer, tmsize_t size)
{
    return static_cast<QIODevice*>(device)->read(static_cast<char*>(buffer), size);
}

tmsize_t RefuseToWrite(thandle_t, void*, tmsize_t) { return -1; }

toff_t SeekInDevice(thandle_t handle, toff_t offset, int whence)
{
    auto* device = static_cast<QIODevice*>(handle);
    const qint64 base = whence == SEEK_CUR ? device->pos() : whence == SEEK_END ? device->size() : 0;
    // A backward seek comes as an offset wrapped around in unsigned arithmetic.
    const qint64 target = base + static_cast<qint64>(offset);
    if (target < 0 || !device->seek(target))
        return static_cast<toff_t>(-1);
    return static_cast<toff_t>(target);
}

int LeaveOpen(thandle_t) { return 0; }

toff_t DeviceSize(thandle_t device) { return static_cast<toff_t>(static_cast<QIODevice*>(device)->size()); }

int NoMapping(thandle_t, void**, toff_t*) { return 0; }

void NoUnmapping(thandle_t, void*, toff_t) {}

// Returning 1 keeps libtiff from passing the message on to its process-wide
// handlers, which print.
int CountError(TIFF*, void* damage, const char*, const char*, va_list)
{
    ++*static_cast<unsigned*>(damage);
    return 1;
}

// The warnings libtiff gives where a strip or tile ends before its rows do, or
// its data is corrupt, and it goes on with the rest of the rows made up: the fax
// codecs' (a G4 page of one byte decodes as a blank page), and libjpeg's, which
// libtiff passes on as they are. Other warnings (an unknown tag, tags out of
// order, a byte count recomputed, libjpeg's bytes to skip between markers) leave
// the pixels whole.
bool TellsOfDamage(std::string_view message)
{
    static constexpr std::array<std::string_view, 8> kDamage = {
        "Premature EOF", "Premature EOL", "Line length mismatch", "Premature end of JPEG",
        "Corrupt JPEG data: premature end", "Corrupt JPEG data: bad Huffman", "Corrupt JPEG data: bad arithmetic",
        "Corrupt JPEG data: found marker"};
    for (const std::string_view start : kDamage) {
        if (message.starts_with(start))
            return true;
    }
    return false;
}

int CountDamageWarning(TIFF*, void* damage, const char*, const char* format, va_list arguments)
{
    std::array<char, 256> message{};
    std::vsnprintf(message.data(), message.size(), format, arguments);
    if (TellsOfDamage(message.data()))
        ++*static_cast<unsigned*>(damage);
    return 1;
}

struct FreeOptions {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

} // namespace

TiffFile::TiffFile(QIODevice& device) : damage_(std::make_unique<Damage>())
{
    if (!device.seek(0))
        return;
    const std::unique_ptr<TIFFOpenOptions, FreeOptions> options(TIFFOpenOptionsAlloc());
    if (!options)
        return;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), CountError, &damage_->count);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), CountDamageWarning, &damage_->count);
    // "m": no memory mapping, which a QIODevice cannot give.
    tiff_.reset(TIFFClientOpenExt("image", "rm", &device, ReadFromDevice, RefuseToWrite, SeekInDevice, LeaveOpen,
                                  DeviceSize, NoMapping, NoUnmapping, options.get()));
}
