// What one share's run of a long list costs before its first image: the list read
// (ReadPairList) and the share's pairs chosen (PairsOfShare), each timed, in this
// process, which does nothing else. Prints one line: the pairs, the share's pairs,
// the wall and processor seconds of each step (processor seconds tell the work
// apart from the waits of a machine that others share), and the peak memory.
//
//   shard_choice LIST K/N
#include "glyphane/list_file.h"
#include "glyphane/run_share.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <cstdio>

#include <sys/resource.h>

namespace {

double SecondsOf(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// User and system seconds of this process so far.
double ProcessorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    unsigned number = 0;
    unsigned count = 0;
    if (argc != 3 || std::sscanf(argv[2], "%u/%u", &number, &count) != 2 || number == 0 || number > count) {
        std::fputs("usage: shard_choice LIST K/N\n", stderr);
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    const double start = ProcessorSeconds();
    const OrRefusal<ListReading> list = ReadPairList(QString::fromLocal8Bit(argv[1]));
    if (!list)
        return 1;
    const double reading = SecondsOf(timer);
    const double readingCpu = ProcessorSeconds() - start;
    timer.restart();
    const std::vector<std::size_t> chosen = PairsOfShare(list->pairs, {number, count});
    const double choosing = SecondsOf(timer);
    const double choosingCpu = ProcessorSeconds() - start - readingCpu;
    std::printf("| %u/%u | %zu | %.2f (%.2f) | %.2f (%.2f) | %.2f (%.2f) | %ld |\n", number, count, chosen.size(),
                reading, readingCpu, choosing, choosingCpu, reading + choosing, readingCpu + choosingCpu,
                PeakMegabytes());
    return 0;
}
