// Times every row filter at several libdeflate levels on each image given, beside
// Qt's own PNG writer, and prints one Markdown table per image:
//   png_filters IMAGE...
// Times are processor time (user and system) of the best of a few runs: this
// machine's two cores are shared, and wall-clock time there measures the
// neighbours' builds as much as the encoder. Both writers are single-threaded.
#include "bench/captioned_image.h"
#include "bench/counting_device.h"
#include "bench/png_filter_names.h"
#include "png/png_encoder.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <utility>

namespace {

constexpr std::array kLevels = {1, 2, 3, 4, 5, 6, 9};
constexpr int kRuns = 3;

struct Measure {
    double seconds;
    qint64 bytes;
};

template <typename Write>
Measure Time(Write write)
{
    Measure best{1e9, 0};
    for (int run = 0; run < kRuns; ++run) {
        CountingDevice out;
        const std::clock_t start = std::clock();
        write(out);
        const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
        best = {std::min(best.seconds, seconds), out.written()};
    }
    return best;
}

void PrintCell(Measure measure)
{
    std::printf(" %.2f s %.1f MB |", measure.seconds, measure.bytes / 1e6);
}

void PrintTable(const QString& path, const QImage& image)
{
    std::printf("\n%s, %d×%d (%.1f MP)\n\n| filter |", qPrintable(QFileInfo(path).fileName()),
                image.width(), image.height(), image.width() * double(image.height()) / 1e6);
    for (int level : kLevels)
        std::printf(" level %d |", level);
    std::printf("\n|---|");
    for (std::size_t i = 0; i < kLevels.size(); ++i)
        std::printf("---|");
    std::printf("\n");
    for (const auto& [filter, name] : kFilters) {
        std::printf("| %s |", name);
        for (int level : kLevels) {
            PrintCell(Time([&](QIODevice& out) { EncodePng(image, out, {filter, level}); }));
            std::fflush(stdout);
        }
        std::printf("\n");
    }
    std::printf("| Qt QImageWriter |");
    PrintCell(Time([&](QIODevice& out) { QImageWriter(&out, "png").write(image); }));
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        const QImage image = CaptionedImage(path);
        if (image.isNull()) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
        PrintTable(path, image);
    }
    return 0;
}
