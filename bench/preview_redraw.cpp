// What the preview does at each change of a field, on a 15-megapixel photograph:
// its drawing task (DrawPreview), which runs off the UI thread: the decoded image
// copied onto the kept canvas, the text drawn, the result scaled to the picture.
// The decode, done once per image, is timed apart; the first redraw, which makes
// the canvas, is the slowest.
//
//   preview_redraw [IMAGE]   (without one, a 4752×3168 JPEG made for the purpose)
#include "app/preview_drawing.h"
#include "glyphane/pair_preview.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <utility>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRedraws = 30;
constexpr QSize kPictureBox(800, 600);

// Gradients and a grain, so that the JPEG decoder has real work.
QImage MakePhotograph(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = qRgb(x * 255 / width, y * 255 / height, (x * 7 + y * 13) % 256);
    }
    return image;
}

double Milliseconds(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir.filePath("photo.jpg");
    if (argc <= 1 && !MakePhotograph(4752, 3168).save(path, "JPEG", 90))
        return 2;
    const ImageTextPair pair{path.toStdString(), "Plage de l'Espiguette, août 2026"};

    QElapsedTimer timer;
    timer.start();
    const std::optional<QImage> image = LoadPairImage(pair);
    if (!image)
        return 2;
    const double decode = Milliseconds(timer);

    QImage canvas;
    std::vector<double> redraws;
    for (int i = 0; i < kRedraws; ++i) {
        timer.start();
        const PreviewSettings settings{path, QString::number(10 + i * 40), "200", "48", 0xFFFFFF};
        canvas = DrawPreview(*image, std::move(canvas), pair.text, settings, kPictureBox).canvas;
        redraws.push_back(Milliseconds(timer));
    }
    std::sort(redraws.begin(), redraws.end());
    std::printf("%d×%d (%.1f MP): decode %.0f ms; redraw to %d×%d: min %.0f ms, median %.0f ms, max %.0f ms\n",
                image->width(), image->height(), image->width() * image->height() / 1e6, decode,
                kPictureBox.width(), kPictureBox.height(), redraws.front(), redraws[redraws.size() / 2],
                redraws.back());
    return 0;
}
