// Measures the memory WritePng adds to the process, beside Qt's PNG writer, on a
// photograph tiled up to a given size:
//   png_peak_memory IMAGE MEGAPIXELS
// Linux only: it resets and reads the peak resident size through /proc/self.
#include "bench/captioned_image.h"
#include "bench/counting_device.h"
#include "png/png_writer.h"

#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <utility>

namespace {

// Mebibytes of one /proc/self/status field, such as VmHWM (the peak).
double StatusMiB(const QByteArray& field)
{
    QFile status("/proc/self/status");
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

void ResetPeak()
{
    QFile clearRefs("/proc/self/clear_refs");
    if (!clearRefs.open(QIODevice::WriteOnly) || clearRefs.write("5") != 1)
        std::fprintf(stderr, "cannot reset the peak; the figures include earlier ones\n");
}

// Neighbouring tiles are mirrored: plain repeats of a row lie within deflate's
// 32 KiB window and would compress far better than any photograph.
QImage Tiled(const QImage& tile, double megapixels)
{
    const int count = static_cast<int>(
        std::ceil(std::sqrt(megapixels * 1e6 / (double(tile.width()) * tile.height()))));
    const QImage mirrored = tile.mirrored(true, false);
    QImage image(tile.width() * count, tile.height() * count, QImage::Format_RGB32);
    QPainter painter(&image);
    for (int y = 0; y < count; ++y)
        for (int x = 0; x < count; ++x)
            painter.drawImage(x * tile.width(), y * tile.height(), x % 2 ? mirrored : tile);
    return image;
}

void Measure(const char* name, const std::function<void(QIODevice&)>& write)
{
    ResetPeak();
    const double before = StatusMiB("VmRSS");
    CountingDevice out;
    const std::clock_t start = std::clock();
    write(out);
    const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
    std::printf("| %s | %.0f MiB | %.1f MB | %.2f s |\n", name, StatusMiB("VmHWM") - before,
                out.written() / 1e6, seconds);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: png_peak_memory IMAGE MEGAPIXELS\n");
        return 2;
    }
    const QImage tile = CaptionedImage(QString::fromLocal8Bit(argv[1]));
    if (tile.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QImage image = Tiled(tile, std::atof(argv[2]));
    std::printf("%d×%d (%.0f MP), the image itself %.0f MiB\n\n", image.width(), image.height(),
                image.width() * double(image.height()) / 1e6, image.sizeInBytes() / 1048576.0);
    std::printf("| writer | added to peak RSS | PNG | processor time |\n|---|---|---|---|\n");
    // As the application hands its images over: the rows are filtered in place.
    QImage handedOver = image.copy();
    Measure("WritePng, image handed over", [&](QIODevice& out) { WritePng(std::move(handedOver), out); });
    Measure("WritePng, image shared with the caller", [&](QIODevice& out) { WritePng(image, out); });
    Measure("Qt QImageWriter", [&](QIODevice& out) { QImageWriter(&out, "png").write(image); });
    return 0;
}
