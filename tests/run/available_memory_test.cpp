/*
 * Builds small trees of made-up Linux memory files in a temporary directory and checks the byte
 * count that AvailableMemoryUnder gives for each. A table row holds the files to create and the
 * amount expected; the parameterised test writes the files first, then asks for the amount with
 * the temporary directory standing in for the root of the file system. A last test calls
 * AvailableMemory on the real machine, where the exact amount can't be known in advance.
 */
#include "support/printers.h"
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <map>
#include <optional>

namespace {

// The four amounts all differ, so a figure taken from another line than MemAvailable fails the
// comparison.
constexpr const char* kMeminfo = "MemTotal:       24576000 kB\n"
                                 "MemFree:         1000000 kB\n"
                                 "MemAvailable:    2000000 kB\n"
                                 "Buffers:           10000 kB\n";
// The kB of meminfo are 1024 bytes each, while results are in bytes: 2000000 kB make 2048000000.
constexpr std::uint64_t kMemAvailable = 2000000ull * 1024;

struct MemoryCase {
    const char* name;
    // A file left out of the map is not created, which is how a row stands for a system that lacks
    // it.
    std::map<QString, QByteArray> files;  // path under the root, contents
    // No value means that no amount could be found. That differs from 0, which a group already
    // over its limit expects.
    std::optional<std::uint64_t> expected;
};

void PrintTo(const MemoryCase& c, std::ostream* out) { *out << c.name; }

// A group's room is its limit less its usage, and the smallest of these rooms and MemAvailable is
// expected. In V2GroupAboveTighter the program's group leaves 9000000 - 400000 = 8600000 and the
// one above it 1000000 - 800000 = 200000, so 200000 holds. A usage of 5000 over a limit of 1000
// must give 0, not an unsigned number that wrapped round. V1Unlimited has a huge number where v2
// has "max"; its room exceeds MemAvailable, which therefore decides.
const MemoryCase kMemoryCases[] = {
    {"NothingToRead", {}, std::nullopt},
    {"MemAvailableAlone", {{"proc/meminfo", kMeminfo}}, kMemAvailable},
    {"MeminfoWithoutMemAvailable", {{"proc/meminfo", "MemTotal: 24576000 kB\nMemFree: 1000000 kB\n"}}, std::nullopt},
    {"V2LimitBelowTheSystem",
     {{"proc/meminfo", kMeminfo},
      {"proc/self/cgroup", "0::/user.slice/app.scope\n"},
      {"sys/fs/cgroup/user.slice/app.scope/memory.max", "1000000\n"},
      {"sys/fs/cgroup/user.slice/app.scope/memory.current", "400000\n"}},
     600000},
    {"V2WithoutLimit",
     {{"proc/meminfo", kMeminfo},
      {"proc/self/cgroup", "0::/user.slice/app.scope\n"},
      {"sys/fs/cgroup/user.slice/app.scope/memory.max", "max\n"},
      {"sys/fs/cgroup/user.slice/app.scope/memory.current", "400000\n"}},
     kMemAvailable},
    {"V2LimitOfAGroupAbove",
     {{"proc/meminfo", kMeminfo},
      {"proc/self/cgroup", "0::/user.slice/app.scope\n"},
      {"sys/fs/cgroup/user.slice/app.scope/memory.max", "max\n"},
      {"sys/fs/cgroup/user.slice/app.scope/memory.current", "400000\n"},
      {"sys/fs/cgroup/user.slice/memory.max", "900000\n"},
      {"sys/fs/cgroup/user.slice/memory.current", "800000\n"}},
     100000},
    // Limits on the program's group and on one above it: the tighter one holds,
    // wherever it is.
    {"V2GroupTighterThanTheOneAbove",
     {{"proc/meminfo", kMeminfo},
      {"proc/self/cgroup", "0::/user.slice/app.scope\n"},
      {"sys/fs/cgroup/user.slice/app.scope/memory.max", "1000000\n"},
      {"sys/fs/cgroup/user.slice/app.scope/memory.current", "400000\n"},
      {"sys/fs/cgroup/user.slice/memory.max", "9000000\n"},
      {"sys/fs/cgroup/user.slice/memory.current", "800000\n"}},
     600000},
    {"V2GroupAboveTighter",
     {{"proc/meminfo", kMeminfo},
      {"proc/self/cgroup", "0::/user.slice/app.scope\n"},
      {"sys/fs/cgroup/user.slice/app.scope/memory.max", "9000000\n"},
      {"sys/fs/cgroup/user.slice/app.scope/memory.current", "400000\n"},
      {"sys/fs/cgroup/user.slice/memory.max", "1000000\n"},
      {"sys/fs/cgroup/user.slice/memory.current", "800000\n"}},
     200000},
    {"V2UsageOverTheLimit",
     {{"proc/meminfo", kMeminfo},
      {"proc/self/cgroup", "0::/app\n"},
      {"sys/fs/cgroup/app/memory.max", "1000\n"},
      {"sys/fs/cgroup/app/memory.current", "5000\n"}},
     0},
    {"V2WithoutMeminfo",
     {{"proc/self/cgroup", "0::/app\n"},
      {"sys/fs/cgroup/app/memory.max", "3000000\n"},
      {"sys/fs/cgroup/app/memory.current", "1000000\n"}},
     2000000},
    {"V1Limit",
     {{"proc/meminfo", kMeminfo},
      {"proc/self/cgroup", "5:devices:/\n4:memory:/process_api/b4a4\n3:cpuset:/\n0::/\n"},
      {"sys/fs/cgroup/memory/process_api/b4a4/memory.limit_in_bytes", "1073741824\n"},
      {"sys/fs/cgroup/memory/process_api/b4a4/memory.usage_in_bytes", "73741824\n"}},
     1000000000},
    {"V1SharedWithOtherControllers",
     {{"proc/meminfo", kMeminfo},
      {"proc/self/cgroup", "7:cpu,memory:/job\n"},
      {"sys/fs/cgroup/memory/job/memory.limit_in_bytes", "5000000\n"},
      {"sys/fs/cgroup/memory/job/memory.usage_in_bytes", "1000000\n"}},
     4000000},
    {"V1Unlimited",
     {{"proc/meminfo", kMeminfo},
      {"proc/self/cgroup", "4:memory:/process_api/b4a4\n"},
      {"sys/fs/cgroup/memory/process_api/b4a4/memory.limit_in_bytes", "9223372036854771712\n"},
      {"sys/fs/cgroup/memory/process_api/b4a4/memory.usage_in_bytes", "2674688\n"}},
     kMemAvailable},
    // Inside a container the path names the host's group; only the container's own,
    // at the hierarchy's top, is there.
    {"ContainerSeesOnlyItsTop",
     {{"proc/meminfo", kMeminfo},
      {"proc/self/cgroup", "0::/system.slice/docker-1234.scope\n"},
      {"sys/fs/cgroup/memory.max", "700000\n"},
      {"sys/fs/cgroup/memory.current", "200000\n"}},
     500000},
};

class AvailableMemoryTest : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(AvailableMemoryTest, IsTheLeastOfTheSystemsAndEveryGroupsRoom)
{
    QTemporaryDir root;
    for (const auto& [path, contents] : GetParam().files) {
        const QString file = root.filePath(path);
        // QFile does not create missing directories, so the parents come first. mkpath also
        // succeeds when they already exist, as they do for a group's second file.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        // The file closes as it goes out of scope at the end of each turn, so buffered contents
        // are written out before the amount is read.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(contents), contents.size());
    }
    EXPECT_EQ(AvailableMemoryUnder(root.path()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Files, AvailableMemoryTest, ::testing::ValuesIn(kMemoryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Linux keeps MemAvailable in /proc/meminfo: the files this machine has give an amount.
TEST(AvailableMemory, IsReadOnThisMachine)
{
    const std::optional<std::uint64_t> available = AvailableMemory();
    // This check must stop the test, since the next line dereferences the optional.
    ASSERT_TRUE(available);
    EXPECT_GT(*available, 0u);
}

} // namespace
