// The error of a caption written into a JPEG kept as JPEG against the exact
// composite (the PNG the default path writes), over the pixels the text changes:
// those where the PNG differs from the source's decoding. Prints the mean and the
// peak difference of a channel, in levels of 255, and how many pixels that is.
//
//   caption_error SOURCE.jpg KEPT.jpg PNG
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

QImage Read(const char* path)
{
    QImageReader reader(QString::fromLocal8Bit(path));
    reader.setAutoTransform(true);
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: caption_error SOURCE.jpg KEPT.jpg PNG\n");
        return 2;
    }
    const QImage source = Read(argv[1]);
    const QImage kept = Read(argv[2]);
    const QImage exact = Read(argv[3]);
    if (source.isNull() || source.size() != kept.size() || source.size() != exact.size()) {
        std::fprintf(stderr, "caption_error: three pictures of one size expected\n");
        return 2;
    }
    long long sum = 0;
    long long pixels = 0;
    int peak = 0;
    for (int y = 0; y < source.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        const auto* written = reinterpret_cast<const QRgb*>(kept.constScanLine(y));
        const auto* composite = reinterpret_cast<const QRgb*>(exact.constScanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            if (from[x] == composite[x])
                continue;
            ++pixels;
            for (const int shift : {16, 8, 0}) {
                const int error = std::abs(int((written[x] >> shift) & 0xFF) - int((composite[x] >> shift) & 0xFF));
                sum += error;
                peak = std::max(peak, error);
            }
        }
    }
    std::printf("%.2f %d %lld\n", pixels ? static_cast<double>(sum) / (3.0 * pixels) : 0.0, peak, pixels);
    return 0;
}
