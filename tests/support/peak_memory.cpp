/*
 * Measures a callback's peak memory through procfs: read the resident size, reset the high-water
 * mark, run the callback, subtract the first reading from the new mark.
 */
#include "support/peak_memory.h"

#include <QByteArray>
#include <QFile>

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

} // namespace

std::optional<std::int64_t> PeakResidentGrowth(const std::function<void()>& work)
{
    const std::optional<std::int64_t> before = StatusBytes("VmRSS");
    // On failure here, `work` is never run.
    if (!before || !ResetPeak())
        return std::nullopt;
    work();
    const std::optional<std::int64_t> peak = StatusBytes("VmHWM");
    if (!peak)
        return std::nullopt;
    return *peak - *before;
}
