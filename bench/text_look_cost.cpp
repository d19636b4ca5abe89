// What the text's look costs on one large photograph: the text drawn plain and with
// an outline and a box (and with every part of the look), each best of ROUNDS, on a
// 100-megapixel image, against what the PNG writer takes for the same image on one
// thread, the larger part of a pair's work. The ratio is the pair's time with the
// look over its time with plain text, decoding left out (which only makes it
// smaller).
//
//   build/bench/text_look_cost [POINTS] [ROUNDS]
#include "bench/counting_device.h"
#include "bench/striped_photograph.h"
#include "png/png_writer.h"
#include "run/overlay_pair.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Best of `rounds` milliseconds of the text drawn on `image` with `look`.
double DrawingMs(QImage& image, float points, const TextLook& look, int rounds)
{
    OverlaySettings settings{.posX = 200, .posY = 3000, .textSize = points, .look = look};
    settings.look.textColor = 0xFFFFFF;
    double best = 1e30;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        DrawPairText(image, "Glyphane — légende de test", settings);
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const float points = argc > 1 ? static_cast<float>(std::atof(argv[1])) : 300;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    QImage image = StripedPhotograph(12000, 8334);

    QElapsedTimer timer;
    timer.start();
    CountingDevice device;
    WritePng(image, device);
    const double encodeMs = timer.nsecsElapsed() / 1e6;

    const double plain = DrawingMs(image, points, {}, rounds);
    const double outlineBox = DrawingMs(image, points, {.outlineWidth = 4, .box = true, .boxAlpha = 128}, rounds);
    const double all = DrawingMs(image, points,
                                 {.outlineWidth = 4, .shadow = true, .box = true, .boxAlpha = 128, .opacity = 80}, rounds);
    std::printf("100 MP, %.0f points: PNG on one thread %.0f ms\n", points, encodeMs);
    std::printf("| text | drawing ms, best of %d | pair without decoding, ÷ plain |\n|---|---|---|\n", rounds);
    std::printf("| plain | %.1f | 1.000 |\n", plain);
    std::printf("| outline 4 px and box | %.1f | %.3f |\n", outlineBox, (encodeMs + outlineBox) / (encodeMs + plain));
    std::printf("| outline, shadow, box, opacity 80 %% | %.1f | %.3f |\n", all, (encodeMs + all) / (encodeMs + plain));
    return 0;
}
