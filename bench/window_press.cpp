// The window's run as a user starts it: the real window on the display the
// environment names (Xvfb in bench/window-against-batch.sh), the list typed into its
// field, « Incruster ! » pressed, timed until the run is over and every file is on
// disk. Prints the wall and processor seconds of each of `rounds` presses.
//
//   window_press LIST [ROUNDS]
#include "app/main_window.h"
#include "app/qt_translations.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

namespace {

double ProcessorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    LoadQtFrenchTranslations(app);
    if (argc < 2 || argc > 3) {
        std::fputs("usage: window_press LIST [ROUNDS]\n", stderr);
        return 2;
    }
    const int rounds = argc == 3 ? std::max(1, std::atoi(argv[2])) : 3;
    MainWindow window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    window.findChild<QLineEdit*>("IDC_LISTFILE")->setText(QString::fromLocal8Bit(argv[1]));
    auto* run = window.findChild<QPushButton*>("IDC_RUN");
    for (int round = 0; round < rounds; ++round) {
        const double processorBefore = ProcessorSeconds();
        QElapsedTimer timer;
        timer.start();
        // The press returns once the run is over: every file is written by then.
        QTest::mouseClick(run, Qt::LeftButton);
        std::printf("%.3f %.3f\n", static_cast<double>(timer.nsecsElapsed()) / 1e9, ProcessorSeconds() - processorBefore);
        std::fflush(stdout);
    }
    return 0;
}
