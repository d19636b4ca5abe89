#include "image/tiff_file.h"

#include <cstdarg>
#include <cstdio>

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
int CountError(TIFF*, void* errors, const char*, const char*, va_list)
{
    ++*static_cast<unsigned*>(errors);
    return 1;
}

int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct FreeOptions {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

} // namespace

TiffFile::TiffFile(QIODevice& device) : errors_(std::make_unique<Errors>())
{
    if (!device.seek(0))
        return;
    const std::unique_ptr<TIFFOpenOptions, FreeOptions> options(TIFFOpenOptionsAlloc());
    if (!options)
        return;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), CountError, &errors_->count);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), IgnoreWarning, nullptr);
    // "m": no memory mapping, which a QIODevice cannot give.
    tiff_.reset(TIFFClientOpenExt("image", "rm", &device, ReadFromDevice, RefuseToWrite, SeekInDevice, LeaveOpen,
                                  DeviceSize, NoMapping, NoUnmapping, options.get()));
}
