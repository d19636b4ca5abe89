#include "platform/memory.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <vector>

// Read from the text files the kernel keeps rather than with sysinfo(2): its
// freeram leaves out the page cache the kernel would give up, which on a machine
// that has been busy for a while is most of the memory, and it knows nothing of
// control groups, where a container's limit lives.

namespace {

constexpr std::uint64_t kBytesPerKiB = 1024;

QByteArray ReadSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

std::optional<std::uint64_t> ReadNumber(const QString& path)
{
    bool ok = false;
    const std::uint64_t number = ReadSmallFile(path).trimmed().toULongLong(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

// MemAvailable from /proc/meminfo, whose lines read "MemAvailable:   24167232 kB".
std::optional<std::uint64_t> SystemAvailable(const QString& root)
{
    for (const QByteArray& line : ReadSmallFile(root + "/proc/meminfo").split('\n')) {
        if (!line.startsWith("MemAvailable:"))
            continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        bool ok = false;
        const std::uint64_t kib = fields.value(1).toULongLong(&ok);
        return ok ? std::optional(kib * kBytesPerKiB) : std::nullopt;
    }
    return std::nullopt;
}

// Where a group's files are: /proc/self/cgroup names the program's group in each
// hierarchy as "id:controllers:/path", the v2 one with id 0 and no controllers.
struct GroupFiles {
    QString mount;  // the hierarchy's folder under /sys/fs/cgroup
    QString limitFile;
    QString usageFile;
    QString path;   // the program's group, from the hierarchy's top
};

std::vector<GroupFiles> MemoryGroups(const QString& root)
{
    std::vector<GroupFiles> groups;
    for (const QByteArray& line : ReadSmallFile(root + "/proc/self/cgroup").split('\n')) {
        const QList<QByteArray> fields = line.split(':');
        if (fields.size() < 3)
            continue;
        const QString path = QString::fromUtf8(line.mid(fields[0].size() + fields[1].size() + 2));
        if (fields[0] == "0" && fields[1].isEmpty())
            groups.push_back({root + "/sys/fs/cgroup", "memory.max", "memory.current", path});
        else if (fields[1].split(',').contains("memory"))
            groups.push_back({root + "/sys/fs/cgroup/memory", "memory.limit_in_bytes", "memory.usage_in_bytes", path});
    }
    return groups;
}

// The least room left under a limit, from the program's group up to the top. A
// group whose files are missing sets no limit: inside a container the path may
// name a group of the host, and only the hierarchy's top, the container's own
// group, is there. v2 writes "max" for no limit, v1 a number near 2^63.
std::optional<std::uint64_t> GroupRoom(const GroupFiles& group)
{
    std::optional<std::uint64_t> room;
    QString path = group.path;
    while (true) {
        const QString folder = group.mount + (path == "/" ? QString() : path);
        const std::optional<std::uint64_t> limit = ReadNumber(folder + '/' + group.limitFile);
        const std::optional<std::uint64_t> usage = ReadNumber(folder + '/' + group.usageFile);
        if (limit && usage) {
            const std::uint64_t left = *limit > *usage ? *limit - *usage : 0;
            room = std::min(room.value_or(left), left);
        }
        if (path == "/" || path.isEmpty())
            return room;
        path = path.section('/', 0, -2);
        if (path.isEmpty())
            path = "/";
    }
}

} // namespace

std::optional<std::uint64_t> AvailableMemoryUnder(const QString& root)
{
    std::optional<std::uint64_t> available = SystemAvailable(root);
    for (const GroupFiles& group : MemoryGroups(root)) {
        if (const std::optional<std::uint64_t> room = GroupRoom(group))
            available = std::min(available.value_or(*room), *room);
    }
    return available;
}

std::optional<std::uint64_t> AvailableMemory()
{
    return AvailableMemoryUnder(QString());
}
