#include "run/pair_dependencies.h"

#include "glyphane/output_name.h"
#include "glyphane/utf8_text.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <xxhash.h>

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>

namespace {

// Looked up by a view of the folder's text, so that no string is made per pair.
struct FolderHash {
    using is_transparent = void;
    std::size_t operator()(QStringView folder) const { return qHash(folder); }
};

struct FolderEqual {
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const { return a == b; }
};

// A file that may not exist yet, by its key (FileKey). Two files that share a key
// only make their pairs wait for each other, which is never wrong, and a long list
// keeps 8 bytes per file instead of its path.
class FileKeys {
public:
    struct PairFiles {
        std::uint64_t image;
        std::uint64_t output;
    };

    // The output lies in the image's folder, its name the image's and "_txt.png"
    // (MakeOutputName): the path is taken apart once for both, as QFileInfo's
    // path() and fileName() would, without the cost of one QFileInfo per pair
    // that a list of a million pairs would pay a million times.
    PairFiles KeysOf(const std::string& imagePath)
    {
        const QString path = TextFromUtf8(imagePath);
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        const QStringView folder = slash < 0 ? QStringView(u".") : slash == 0 ? QStringView(u"/") : QStringView(path).left(slash);
        // One buffer for every name, which keeps its room from one pair to the next.
        name_.resize(0);
        name_ += CanonicalFolder(folder);
        name_ += '/';
        name_ += QStringView(path).mid(slash + 1).toUtf8();
        const std::uint64_t image = FileKey(name_);
        name_ += kOutputSuffix;
        return {image, FileKey(name_)};
    }

private:
    // The folder's canonical path in UTF-8, as FileKey takes it.
    const QByteArray& CanonicalFolder(QStringView folder)
    {
        auto known = canonicalFolders_.find(folder);
        if (known == canonicalFolders_.end()) {
            const QString spelled = folder.toString();
            const QString canonical = QFileInfo(spelled).canonicalFilePath();
            const QString path = canonical.isEmpty() ? QDir::cleanPath(QDir(spelled).absolutePath()) : canonical;
            known = canonicalFolders_.emplace(spelled, path.toUtf8()).first;
        }
        return known->second;
    }

    std::unordered_map<QString, QByteArray, FolderHash, FolderEqual> canonicalFolders_;
    QByteArray name_;
};

// Who touched one file so far: its last writer, and the readers since then.
struct FileUse {
    std::optional<std::size_t> lastWriter;
    std::vector<std::size_t> readersSinceWrite;
};

} // namespace

std::uint64_t FileKey(QByteArrayView canonicalPath)
{
    return XXH3_64bits(canonicalPath.data(), static_cast<std::size_t>(canonicalPath.size()));
}

std::vector<std::vector<std::size_t>> PairDependencies(const PairList& pairs)
{
    std::vector<std::vector<std::size_t>> dependencies(pairs.size());
    FileKeys keys;
    QHash<std::uint64_t, FileUse> uses;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i].imagePath.empty())
            continue;  // reads nothing and writes nothing
        std::vector<std::size_t>& after = dependencies[i];
        const FileKeys::PairFiles files = keys.KeysOf(pairs[i].imagePath);
        FileUse& read = uses[files.image];
        if (read.lastWriter)
            after.push_back(*read.lastWriter);
        read.readersSinceWrite.push_back(i);
        FileUse& written = uses[files.output];
        if (written.lastWriter)
            after.push_back(*written.lastWriter);
        for (const std::size_t reader : written.readersSinceWrite) {
            if (reader != i)
                after.push_back(reader);
        }
        written.lastWriter = i;
        written.readersSinceWrite.clear();
    }
    return dependencies;
}

namespace {

// Pairs joined into groups, each group led by its first pair in the list.
class GroupLeaders {
public:
    explicit GroupLeaders(std::size_t pairCount) : leader_(pairCount)
    {
        for (std::size_t i = 0; i < pairCount; ++i)
            leader_[i] = i;
    }

    std::size_t LeaderOf(std::size_t pair)
    {
        std::size_t leader = pair;
        while (leader_[leader] != leader)
            leader = leader_[leader];
        while (leader_[pair] != leader)
            pair = std::exchange(leader_[pair], leader);
        return leader;
    }

    void Join(std::size_t a, std::size_t b)
    {
        const std::size_t leaderA = LeaderOf(a);
        const std::size_t leaderB = LeaderOf(b);
        leader_[std::max(leaderA, leaderB)] = std::min(leaderA, leaderB);
    }

private:
    std::vector<std::size_t> leader_;
};

} // namespace

std::vector<std::size_t> PairGroups(const PairList& pairs)
{
    GroupLeaders groups(pairs.size());
    {
        // Every file a pair touches, as (file, pair), sorted so that the pairs of
        // one file come together: a million pairs sort in a fraction of the time
        // that a hash table of their two million files takes to fill.
        std::vector<std::pair<std::uint64_t, std::size_t>> touches;
        touches.reserve(2 * pairs.size());
        FileKeys keys;
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            if (pairs[i].imagePath.empty())
                continue;
            const FileKeys::PairFiles files = keys.KeysOf(pairs[i].imagePath);
            touches.emplace_back(files.image, i);
            touches.emplace_back(files.output, i);
        }
        std::sort(touches.begin(), touches.end());
        for (std::size_t t = 1; t < touches.size(); ++t) {
            if (touches[t].first == touches[t - 1].first)
                groups.Join(touches[t].second, touches[t - 1].second);
        }
    }
    std::vector<std::size_t> numbers(pairs.size());
    std::size_t groupCount = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const std::size_t leader = groups.LeaderOf(i);
        numbers[i] = leader == i ? groupCount++ : numbers[leader];
    }
    return numbers;
}
