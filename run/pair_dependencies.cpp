#include "run/pair_dependencies.h"

#include "glyphane/output_name.h"
#include "glyphane/utf8_text.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <optional>

namespace {

// A file that may not exist yet, by a hash of its canonical folder and name. Two
// files that share a hash only make their pairs wait for each other, which is never
// wrong, and a long list keeps 8 bytes per file instead of its path.
class FileKeys {
public:
    std::size_t KeyOf(const QString& path)
    {
        const QFileInfo info(path);
        const QString folder = info.path();
        auto known = canonicalFolders_.constFind(folder);
        if (known == canonicalFolders_.constEnd()) {
            const QString canonical = QFileInfo(folder).canonicalFilePath();
            known = canonicalFolders_.insert(folder, canonical.isEmpty() ? QDir::cleanPath(QDir(folder).absolutePath()) : canonical);
        }
        return qHash(*known + QLatin1Char('/') + info.fileName());
    }

private:
    QHash<QString, QString> canonicalFolders_;
};

// Who touched one file so far: its last writer, and the readers since then.
struct FileUse {
    std::optional<std::size_t> lastWriter;
    std::vector<std::size_t> readersSinceWrite;
};

} // namespace

std::vector<std::vector<std::size_t>> PairDependencies(const PairList& pairs)
{
    std::vector<std::vector<std::size_t>> dependencies(pairs.size());
    FileKeys keys;
    QHash<std::size_t, FileUse> uses;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i].imagePath.empty())
            continue;  // reads nothing and writes nothing
        std::vector<std::size_t>& after = dependencies[i];
        FileUse& read = uses[keys.KeyOf(TextFromUtf8(pairs[i].imagePath))];
        if (read.lastWriter)
            after.push_back(*read.lastWriter);
        read.readersSinceWrite.push_back(i);
        FileUse& written = uses[keys.KeyOf(MakeOutputName(pairs[i].imagePath))];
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
