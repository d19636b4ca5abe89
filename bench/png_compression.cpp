// Each encoding given, over all the images given together: the processor time of
// its encoding (user and system, one run an image) and the bytes it writes, one
// Markdown row an encoding, for choosing glyphane-batch's --compression levels:
//   png_compression "Up 5,Up 1,Adaptive 12" IMAGE...
// Encodings are a filter name (None, Sub, Up, Average, Paeth, Adaptive), or two
// separated by a slash for the better of them on a sample of each image, and a
// libdeflate level, separated by commas. Processor time, not wall-clock time, so
// that encodings run side by side on a shared machine still compare.
#include "bench/captioned_image.h"
#include "bench/counting_device.h"
#include "bench/png_filter_names.h"
#include "png/png_encoder.h"

#include <QGuiApplication>
#include <QStringList>

#include <array>
#include <cstdio>
#include <ctime>
#include <optional>
#include <utility>
#include <vector>

namespace {

std::optional<PngFilter> FilterNamed(const QString& name)
{
    for (const auto& [filter, filterName] : kFilters) {
        if (name == QLatin1String(filterName))
            return filter;
    }
    return std::nullopt;
}

// "Up 5", or "Up/Adaptive 7" for the better of two on a sample of each image.
std::optional<PngEncoding> EncodingNamed(const QString& text)
{
    const QStringList parts = text.split(' ', Qt::SkipEmptyParts);
    if (parts.size() != 2)
        return std::nullopt;
    const QStringList filters = parts[0].split('/');
    const std::optional<PngFilter> filter = FilterNamed(filters[0]);
    const std::optional<PngFilter> rival = filters.size() == 2 ? FilterNamed(filters[1]) : std::nullopt;
    if (!filter || filters.size() > 2 || (filters.size() == 2 && !rival))
        return std::nullopt;
    bool isNumber = false;
    const int level = parts[1].toInt(&isNumber);
    if (!isNumber || level < 0 || level > 12)
        return std::nullopt;
    return PngEncoding{*filter, level, kSlicedAboveBytes, rival};
}

double ProcessorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: png_compression \"FILTER LEVEL,...\" IMAGE...\n");
        return 2;
    }
    std::vector<std::pair<QString, PngEncoding>> encodings;
    for (const QString& text : QString::fromLocal8Bit(argv[1]).split(',', Qt::SkipEmptyParts)) {
        const std::optional<PngEncoding> encoding = EncodingNamed(text.trimmed());
        if (!encoding) {
            std::fprintf(stderr, "not an encoding: %s\n", qPrintable(text));
            return 2;
        }
        encodings.emplace_back(text.trimmed(), *encoding);
    }
    std::vector<QImage> images;
    for (int i = 2; i < argc; ++i) {
        images.push_back(CaptionedImage(QString::fromLocal8Bit(argv[i])));
        if (images.back().isNull()) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
    }
    std::printf("| encoding | CPU s | bytes |\n|---|---|---|\n");
    for (const auto& [name, encoding] : encodings) {
        double seconds = 0;
        qint64 bytes = 0;
        for (const QImage& image : images) {
            // Handed over unshared, as a run hands its image to the writer.
            QImage own = image.copy();
            CountingDevice out;
            const double start = ProcessorSeconds();
            EncodePng(std::move(own), out, encoding);
            seconds += ProcessorSeconds() - start;
            bytes += out.written();
        }
        std::printf("| %s | %.2f | %lld |\n", qPrintable(name), seconds, static_cast<long long>(bytes));
        std::fflush(stdout);
    }
    return 0;
}
