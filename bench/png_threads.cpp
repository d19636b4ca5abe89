// Times WritePng on one large photograph with 1, 2 and 7 threads, and checks that
// the three files are the same bytes:
//   png_threads IMAGE MEGAPIXELS [RUNS]
// The photograph is tiled, mirrored, to the width of three and cut to the size asked.
#include "bench/captioned_image.h"
#include "png/png_writer.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

namespace {

QImage Tiled(const QImage& tile, double megapixels)
{
    constexpr int kAcross = 3;
    const int width = tile.width() * kAcross;
    const int height = static_cast<int>(megapixels * 1e6 / width);
    const QImage mirrored = tile.mirrored(true, false);
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    for (int y = 0; y * tile.height() < height; ++y)
        for (int x = 0; x < kAcross; ++x)
            painter.drawImage(x * tile.width(), y * tile.height(), (x + y) % 2 ? mirrored : tile);
    return image;
}

struct Written {
    double seconds;
    double processorSeconds; // of every thread
    QByteArray bytes;
};

// As the application hands its images over: a copy of its own, filtered in place.
Written Write(const QImage& image, unsigned threads)
{
    QImage handedOver = image.copy();
    // Room for the whole file up front: growing the buffer would be timed too.
    QByteArray bytes;
    bytes.reserve(handedOver.sizeInBytes());
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t processorStart = std::clock();
    if (!WritePng(std::move(handedOver), out, threads))
        std::fprintf(stderr, "WritePng failed\n");
    const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
    return {taken.count(), double(std::clock() - processorStart) / CLOCKS_PER_SEC, bytes};
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: png_threads IMAGE MEGAPIXELS [RUNS]\n");
        return 2;
    }
    const QImage tile = CaptionedImage(QString::fromLocal8Bit(argv[1]));
    if (tile.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QImage image = Tiled(tile, std::atof(argv[2]));
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    std::printf("%d×%d (%.0f MP), best of %d runs\n\n", image.width(),
                image.height(), image.width() * double(image.height()) / 1e6, runs);
    std::printf("| threads | wall s | 1 thread's ÷ this | processor s | PNG bytes | SHA-256 |\n|---|---|---|---|---|---|\n");
    double oneThread = 0;
    QByteArray first;
    for (const unsigned threads : {1u, 2u, 7u}) {
        Written best = Write(image, threads);
        for (int run = 1; run < runs; ++run) {
            Written again = Write(image, threads);
            if (again.bytes != best.bytes)
                std::printf("threads %u: two runs differ\n", threads);
            best.seconds = std::min(best.seconds, again.seconds);
            best.processorSeconds = std::min(best.processorSeconds, again.processorSeconds);
        }
        if (threads == 1) {
            oneThread = best.seconds;
            first = best.bytes;
        }
        std::printf("| %u | %.2f | %.2f | %.2f | %lld | %s%s |\n", threads, best.seconds,
                    oneThread / best.seconds, best.processorSeconds,
                    static_cast<long long>(best.bytes.size()),
                    QCryptographicHash::hash(best.bytes, QCryptographicHash::Sha256).toHex().left(16).constData(),
                    best.bytes == first ? "" : " DIFFERS");
    }
    return 0;
}
