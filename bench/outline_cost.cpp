// What an outline's width costs: a 900-character caption at 3 % of the shorter side
// of a 24-megapixel photograph, drawn with outlines 10 to 1000 pixels wide, each
// best of ROUNDS, against the 10-pixel one; then how soon a stop requested while the
// widest is drawn ends its drawing.
//
//   build/bench/outline_cost [ROUNDS]
#include "bench/striped_photograph.h"
#include "image/decode_stop.h"
#include "run/overlay_pair.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

std::string Caption()
{
    const std::string words = "Plage de l'Espiguette, août 2026 — le phare au coucher du soleil, vent de mer. ";
    std::string caption;
    while (caption.size() < 900)
        caption += words;
    caption.resize(900);
    return caption;
}

OverlaySettings Settings(float outline)
{
    return {.posX = 10,
            .posY = 10,
            .textSize = 3,
            .look = {.textColor = 0xFFFFFF, .sizeUnit = SizeUnit::kPercentOfShorterSide, .outlineWidth = outline}};
}

// Best of `rounds` milliseconds of the caption drawn with an outline `outline` wide.
double DrawingMs(const QImage& photograph, float outline, int rounds)
{
    const OverlaySettings settings = Settings(outline);
    const std::string caption = Caption();
    double best = 1e30;
    for (int i = 0; i < rounds; ++i) {
        QImage image = photograph.copy();
        QElapsedTimer timer;
        timer.start();
        DrawPairText(image, caption, settings);
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

// Milliseconds from a stop requested `afterMs` into the widest outline's drawing to
// its end.
double StopMs(const QImage& photograph, int afterMs)
{
    const OverlaySettings settings = Settings(1000);
    const std::string caption = Caption();
    QImage image = photograph.copy();
    RunStop stop;
    QElapsedTimer sinceStop;
    std::jthread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
        sinceStop.start();
        stop.Request();
    });
    {
        const DecodeStopScope scope(&stop);
        DrawPairText(image, caption, settings);
    }
    stopper.join();
    return sinceStop.isValid() ? sinceStop.nsecsElapsed() / 1e6 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    const QImage photograph = StripedPhotograph(6000, 4000);
    std::printf("24 MP, a 900-character caption at 3 %% of the shorter side\n");
    std::printf("| outline | drawing ms, best of %d | ÷ outline 10 |\n|---|---|---|\n", rounds);
    const double none = DrawingMs(photograph, 0, rounds);
    std::printf("| none | %.0f | |\n", none);
    const double ten = DrawingMs(photograph, 10, rounds);
    for (const float width : {10.0f, 11.0f, 50.0f, 300.0f, 1000.0f}) {
        const double ms = width == 10 ? ten : DrawingMs(photograph, width, rounds);
        std::printf("| %.0f px | %.0f | %.2f |\n", width, ms, ms / ten);
    }
    std::printf("\na stop 100 ms into the 1000 px outline's drawing ends it %.0f ms later\n", StopMs(photograph, 100));
    return 0;
}
