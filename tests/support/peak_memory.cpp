#include "support/peak_memory.h"

#include <QByteArray>
#include <QFile>

#include <malloc.h>
#include <sys/prctl.h>

namespace {

// A "Name:   1234 kB" line of /proc/self/status, in bytes.
std::optional<std::int64_t> StatusBytes(const QByteArray& name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    // A blank line still holds its newline, so only the end or a read error gives an empty one.
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        // For "VmRSS:   1234 kB" this gives 1234 * 1024 = 1263616.
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return std::nullopt;
}

// Writing 5 to clear_refs sets the high-water mark to the memory resident now.
bool ResetPeak()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

// Every large block mapped on its own from the process's start, not from the first
// measure on: a block of an image's size freed before then, which malloc's rising
// threshold had put in its heap, would be found free there and filled again by the
// work, and the next one mapped beside it while it stays resident, so that the
// growth counted an image the work never held at once (what the environment's
// size and the allocations before the measure happened to leave decided it).
const int kLargeBlocksMappedFromTheStart = mallopt(M_MMAP_THRESHOLD, 128 * 1024);

} // namespace

std::optional<std::int64_t> PeakResidentGrowth(const std::function<void()>& work)
{
    // Every large block mapped on its own, as malloc maps those of over 128 KiB
    // until it has freed one: a large block freed during the work is then given
    // back at once, rather than kept resident for the next, and the growth is what
    // the work held at once.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // In pages of 4 KiB: huge pages round each buffer up to 2 MiB, megabytes that
    // are no part of what the work holds.
    prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
    // Blocks freed before, which malloc keeps resident for reuse, are given back
    // first: the work would otherwise fill them without its growth showing.
    malloc_trim(0);
    const std::optional<std::int64_t> before = StatusBytes("VmRSS");
    if (!before || !ResetPeak())
        return std::nullopt;
    work();
    const std::optional<std::int64_t> peak = StatusBytes("VmHWM");
    if (!peak)
        return std::nullopt;
    return *peak - *before;
}
