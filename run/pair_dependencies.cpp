#include "run/pair_dependencies.h"

#include "glyphane/output_name.h"
#include "glyphane/utf8_text.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <xxhash.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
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

// Files that may not exist yet, by their canonical paths and the keys of these
// (FileKey). A long list keeps 8 bytes per file, its key, rather than its path: the
// paths of two files are made again to be compared only where their keys are equal,
// which is where a file is touched again, or, were a list ever to hold two files
// whose keys collide, where two files only look alike.
class FileKeys {
public:
    explicit FileKeys(FileKeyFunction key) : key_(key) {}

    struct PairFiles {
        std::uint64_t image;
        std::uint64_t output;
    };

    PairFiles KeysOf(const ImageTextPair& pair)
    {
        const QByteArray& image = PathOf(pair, false);
        const std::uint64_t imageKey = key_(image);
        // An image's "_txt.jpg" went by "_txt.png" above, which its own output's
        // name does not: that one is made again.
        if (!pair.outputPath.empty() || pair.imagePath.ends_with(kJpegOutputSuffix))
            return {imageKey, key_(PathOf(pair, true))};
        name_ += kOutputSuffix;
        return {imageKey, key_(name_)};
    }

    // The canonical path of the pair's image, or of its output. A pair's output is
    // "_txt.png" or, where a JPEG is kept as JPEG, "_txt.jpg", which it learns only
    // from the image's content: both go by the first name, so that an image named
    // after either output is ordered after the pair that may write it (and, at
    // worst, a real "_txt.jpg" file after a pair that writes only its PNG twin).
    // That holds in an output folder too, where PlaceOutputsIn names the PNG. The
    // output lies there, else in the image's folder, its name the image's and
    // "_txt.png" (MakeOutputName): the path is then taken apart once for both, as
    // QFileInfo's path() and fileName() would, without the cost of one QFileInfo
    // per pair that a list of a million pairs would pay a million times. Valid
    // until the next call.
    const QByteArray& PathOf(const ImageTextPair& pair, bool output)
    {
        const bool placed = output && !pair.outputPath.empty();
        const QString path = TextFromUtf8(placed ? pair.outputPath : pair.imagePath);
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        const QStringView folder = slash < 0 ? QStringView(u".") : slash == 0 ? QStringView(u"/") : QStringView(path).left(slash);
        // One buffer for every name, which keeps its room from one pair to the next.
        name_.resize(0);
        name_ += CanonicalFolder(folder);
        name_ += '/';
        name_ += QStringView(path).mid(slash + 1).toUtf8();
        if (output && !placed)
            name_ += kOutputSuffix;
        else if (!output && name_.endsWith(kJpegOutputSuffix))
            name_.replace(name_.size() - qsizetype(sizeof kJpegOutputSuffix) + 1, qsizetype(sizeof kJpegOutputSuffix) - 1,
                          kOutputSuffix);
        return name_;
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

    FileKeyFunction key_;
    std::unordered_map<QString, QByteArray, FolderHash, FolderEqual> canonicalFolders_;
    QByteArray name_;
};

// One file a pair touches: the pair, and whether as its output or its image. In 8
// bytes, as a million pairs' two million touches are sorted.
struct Touch {
    std::size_t pair : 63;
    std::size_t output : 1;
};
static_assert(sizeof(Touch) == sizeof(std::size_t));

// Who touched one file so far: the first to, by which its path is made again, its
// last writer, and the readers since then; and the next file of the same key.
struct FileUse {
    Touch first;
    std::optional<std::size_t> lastWriter;
    std::vector<std::size_t> readersSinceWrite;
    std::unique_ptr<FileUse> sameKey;
};

// The uses of the files a list's pairs touch, found by key and told apart by path.
class FileUses {
public:
    FileUses(const PairList& pairs, FileKeys& keys) : pairs_(pairs), keys_(keys) {}

    FileUse& Of(std::uint64_t key, Touch touch)
    {
        const auto [found, added] = uses_.try_emplace(key);
        FileUse* use = &found->second;
        if (added) {
            use->first = touch;
            return *use;
        }
        const QByteArray path = keys_.PathOf(pairs_[touch.pair], touch.output);
        while (keys_.PathOf(pairs_[use->first.pair], use->first.output) != path) {
            if (!use->sameKey) {
                use->sameKey = std::make_unique<FileUse>();
                use->sameKey->first = touch;
            }
            use = use->sameKey.get();
        }
        return *use;
    }

private:
    const PairList& pairs_;
    FileKeys& keys_;
    std::unordered_map<std::uint64_t, FileUse> uses_;
};

} // namespace

std::uint64_t FileKey(QByteArrayView canonicalPath)
{
    return XXH3_64bits(canonicalPath.data(), static_cast<std::size_t>(canonicalPath.size()));
}

std::vector<std::vector<std::size_t>> PairDependencies(const PairList& pairs, FileKeyFunction key)
{
    std::vector<std::vector<std::size_t>> dependencies(pairs.size());
    FileKeys keys(key);
    FileUses uses(pairs, keys);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i].imagePath.empty())
            continue;  // reads nothing and writes nothing
        std::vector<std::size_t>& after = dependencies[i];
        const FileKeys::PairFiles files = keys.KeysOf(pairs[i]);
        FileUse& read = uses.Of(files.image, {i, false});
        if (read.lastWriter)
            after.push_back(*read.lastWriter);
        read.readersSinceWrite.push_back(i);
        FileUse& written = uses.Of(files.output, {i, true});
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

namespace {

// Joins the pairs of touches that share a key, as long as they name the same file:
// those of one key sorted by path, the equal ones next to each other.
void JoinTouchesOfOneKey(std::span<const std::pair<std::uint64_t, Touch>> ofKey, const PairList& pairs,
                         FileKeys& keys, GroupLeaders& groups)
{
    std::vector<std::pair<QByteArray, std::size_t>> files;
    files.reserve(ofKey.size());
    for (const auto& [key, touch] : ofKey)
        files.emplace_back(keys.PathOf(pairs[touch.pair], touch.output), touch.pair);
    std::sort(files.begin(), files.end());
    for (std::size_t f = 1; f < files.size(); ++f) {
        if (files[f].first == files[f - 1].first)
            groups.Join(files[f].second, files[f - 1].second);
    }
}

} // namespace

std::vector<std::size_t> PairGroups(const PairList& pairs, FileKeyFunction key)
{
    GroupLeaders groups(pairs.size());
    {
        // Every file a pair touches, by key, sorted so that the touches of one key
        // come together: a million pairs sort in a fraction of the time that a hash
        // table of their two million files takes to fill.
        std::vector<std::pair<std::uint64_t, Touch>> touches;
        touches.reserve(2 * pairs.size());
        FileKeys keys(key);
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            if (pairs[i].imagePath.empty())
                continue;
            const FileKeys::PairFiles files = keys.KeysOf(pairs[i]);
            touches.push_back({files.image, {i, false}});
            touches.push_back({files.output, {i, true}});
        }
        std::sort(touches.begin(), touches.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t first = 0, end = 0; first < touches.size(); first = end) {
            for (end = first + 1; end < touches.size() && touches[end].first == touches[first].first; ++end) {
            }
            if (end - first > 1)
                JoinTouchesOfOneKey(std::span(touches).subspan(first, end - first), pairs, keys, groups);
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

std::vector<std::size_t> DealGroups(const std::vector<std::size_t>& groups, RunShare share)
{
    std::vector<std::size_t> chosen;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (groups[i] % share.count == share.number - 1)
            chosen.push_back(i);
    }
    return chosen;
}
