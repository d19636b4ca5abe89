#include "run/pair_memory.h"

#include "image/declared_size.h"
#include "image/mapped_file.h"
#include "metadata/metadata_memory.h"

#include <QFile>

#include <new>

namespace {

// The file is mapped: only the pages that hold its segments' or chunks' heads are
// read, and the decode reads them next from the page cache.
std::uint64_t MetadataMemory(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const MappedFile bytes = MapWholeFile(file);
    return bytes ? ExpectedMetadataMemory(MappedBytes(bytes, file)) : 0;
}

} // namespace

std::uint64_t ExpectedMemoryOfPair(const QString& path, const DrawingMemory& drawing, bool keepJpeg)
{
    const std::uint64_t pixels = ExpectedMemoryToCaption(path, drawing, keepJpeg);
    return pixels == 0 ? 0 : pixels + MetadataMemory(path);
}
