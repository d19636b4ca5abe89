// One pair's whole work on arbitrary bytes: every decoder Qt has, the drawing and
// the PNG writer. Whatever is written must be a whole PNG of the decoded size, and
// decoding, then reading the metadata, must each hold no more than the memory
// budget charged the pair for it beforehand.
#include "glyphane/output_name.h"
#include "image/declared_size.h"
#include "image/image_format.h"
#include "image/image_loader.h"
#include "run/overlay_pair.h"
#include "run/pair_memory.h"
#include "run/pair_metadata.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QTemporaryDir>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include <sanitizer/allocator_interface.h>
#include <sys/mman.h>

namespace {

constexpr int kLibpngLargestSide = 1'000'000;
constexpr std::int64_t kLargestFuzzedPixels = 16'000'000;
// What decoding may hold beyond its estimate: a quarter more, and buffers of a
// fixed size (the decoders' states, a few rows, and for each page buffer of 2 MiB
// or more, its rounding to whole huge pages and the huge page mapped beyond it
// while it is aligned).
constexpr std::int64_t kFixedSlack = 8 * 1024 * 1024;

// The memory the program holds, counted as it is allocated. The sanitizer
// allocator's hooks see every malloc and operator new of this program and of the C
// libraries it decodes with (libtiff, libjpeg, libpng, Qt's images), with the size
// asked for; mallinfo2 says nothing under AddressSanitizer, whose allocator
// replaces glibc's, and a replaced operator new would miss every malloc. The
// decoded images and the TIFF reader's rows and tiles (PageBuffer) are mapped
// from the system instead: the link wraps this program's own mmap and munmap
// (fuzz/CMakeLists.txt) to count anonymous mappings too.
std::atomic<std::int64_t> held{0};
std::atomic<std::int64_t> peak{0};

void Hold(std::int64_t bytes)
{
    const std::int64_t now = held.fetch_add(bytes) + bytes;
    std::int64_t highest = peak.load();
    while (now > highest && !peak.compare_exchange_weak(highest, now)) {
    }
}

void OnMalloc(const volatile void*, std::size_t size) { Hold(static_cast<std::int64_t>(size)); }

void OnFree(const volatile void* pointer)
{
    const void* allocated = const_cast<const void*>(pointer);
    if (allocated != nullptr && __sanitizer_get_ownership(allocated))
        held.fetch_sub(static_cast<std::int64_t>(__sanitizer_get_allocated_size(allocated)));
}

// The most memory `work` held above what was held before it.
template <typename Work>
std::int64_t PeakGrowth(const Work& work)
{
    const std::int64_t before = held.load();
    peak.store(before);
    work();
    return peak.load() - before;
}

QGuiApplication* application = nullptr;
// Where each input and its output are written: removed when the fuzzer exits, as
// libFuzzer's runs end (a crash ends it with _Exit, and run-fuzzers.sh gives it a
// TMPDIR of its own, removed after it).
std::optional<QTemporaryDir> folder;
RunTools* tools = nullptr;  // made once, as a run makes them once for all its pairs

// The size the file declares, learnt as the run's memory budget learns it: from
// its format's header read, never from its pixels.
QSize DeclaredSize(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray fileStart = file.peek(kFileStartBytes);
    const ImageFormat* format = FindImageFormat(file, fileStart);
    if (!format)
        return {};
    const std::optional<ImageHeader> header = format->readHeader(file, fileStart);
    return header ? header->size : QSize();
}

} // namespace

extern "C" void* __real_mmap(void* address, std::size_t length, int protection, int flags, int fd, off_t offset);
extern "C" int __real_munmap(void* address, std::size_t length);

extern "C" void* __wrap_mmap(void* address, std::size_t length, int protection, int flags, int fd, off_t offset)
{
    void* mapped = __real_mmap(address, length, protection, flags, fd, offset);
    if (mapped != MAP_FAILED && (flags & MAP_ANONYMOUS))
        Hold(static_cast<std::int64_t>(length));
    return mapped;
}

// Only page buffers are unmapped by this program's own code: all anonymous.
extern "C" int __wrap_munmap(void* address, std::size_t length)
{
    const int result = __real_munmap(address, length);
    if (result == 0)
        held.fetch_sub(static_cast<std::int64_t>(length));
    return result;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    application = new QGuiApplication(*argc, *argv);
    folder.emplace();
    tools = new RunTools{{3, 2, 9, 0x00FFFF}};
    // Fontconfig fills its caches once, on first use: here, rather than inside the
    // leak check of the first input.
    QImage warmUp(8, 8, QImage::Format_RGB32);
    DrawPairText(warmUp, "W", tools->settings);
    __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString image = folder->filePath("input");
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size))
        std::abort();
    file.close();

    // Images as large as the loader accepts (up to 2 GB decoded) are legitimate and
    // tested elsewhere; here they would only make every run slow. The size is the
    // header's, as the estimate's: a file that decodes larger than its header says
    // is never skipped, and the memory check below sees it. One skipped is still
    // charged at least its image, unless it is over the largest one accepted.
    const QSize declared = DeclaredSize(image);
    if (std::int64_t{declared.width()} * declared.height() > kLargestFuzzedPixels) {
        const std::uint64_t decodedBytes = std::uint64_t{4} * static_cast<std::uint64_t>(declared.width())
            * static_cast<std::uint64_t>(declared.height());
        if (!TooManyPixels(declared.width(), declared.height()) && ExpectedMemoryToCaption(image) < decodedBytes) {
            std::fprintf(stderr, "%dx%d declared, estimated below its image\n", declared.width(), declared.height());
            std::abort();
        }
        return 0;
    }

    const std::string path = image.toStdString();
    const QString output = MakeOutputName(path);
    QFile::remove(output);
    const std::optional<PairFailure> failure = OverlayPair({path, "Légende\n"}, *tools).failure;

    if (failure == PairFailure::kOutputNotWritten)
        std::abort();
    if (!failure) {
        // What the memory budget charges the pair must cover what decoding holds.
        const auto estimate = static_cast<std::int64_t>(ExpectedMemoryToCaption(image));
        std::optional<DecodedImage> decoded;
        const std::int64_t growth = PeakGrowth([&] { decoded = DecodeImageFile(image).image; });
        if (estimate == 0 || growth > estimate + estimate / 4 + kFixedSlack) {
            std::fprintf(stderr, "decoding held %lld bytes at its peak, estimated at %lld\n",
                         static_cast<long long>(growth), static_cast<long long>(estimate));
            std::abort();
        }
        if (!decoded)
            std::abort();
        // And what it charges for the metadata must cover reading it and making it
        // the output's, read after the pixels as the pair reads it.
        const auto metadataEstimate = static_cast<std::int64_t>(ExpectedMemoryOfPair(image)) - estimate;
        const std::int64_t metadataGrowth =
            PeakGrowth([&] {
                MetadataOfPair({path, "Légende\n"}, decoded->pixels.size(), false, decoded->format, OutputOptions{});
            });
        if (metadataGrowth > metadataEstimate + metadataEstimate / 4 + kFixedSlack) {
            std::fprintf(stderr, "the metadata held %lld bytes at its peak, estimated at %lld\n",
                         static_cast<long long>(metadataGrowth), static_cast<long long>(metadataEstimate));
            std::abort();
        }
        // Qt reads PNG through libpng, which refuses sides over a million pixels
        // by default, valid as such files are.
        if (decoded->pixels.width() > kLibpngLargestSide || decoded->pixels.height() > kLibpngLargestSide)
            return 0;
        QImageReader written(output, "png");
        if (written.size() != decoded->pixels.size() || written.read().isNull())
            std::abort();
    }
    return 0;
}
