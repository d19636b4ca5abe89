#include "glyphane/output_name.h"

#include "glyphane/utf8_text.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// The image's folder, absolute and cleaned, as its parts: "/card/DCIM/100" gives
// "", "card", "DCIM", "100".
QStringList FolderParts(const std::string& imagePath)
{
    const QString folder = QDir::cleanPath(QFileInfo(TextFromUtf8(imagePath)).absolutePath());
    return folder == QLatin1String("/") ? QStringList{QString()} : folder.split(QLatin1Char('/'));
}

// How many leading parts every folder has in common.
qsizetype CommonPartCount(const std::vector<QStringList>& folders)
{
    if (folders.empty())
        return 0;
    qsizetype common = folders.front().size();
    for (const QStringList& parts : folders) {
        qsizetype same = 0;
        while (same < std::min(common, parts.size()) && parts[same] == folders.front()[same])
            ++same;
        common = same;
    }
    return common;
}

// Where the folder lies: its canonical path where it exists, so that the outputs'
// paths are those the run's comparisons of files find again once the folders
// below it are made.
QString OutputRoot(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QDir(folder).absolutePath()) : canonical;
}

} // namespace

void PlaceOutputsIn(PairList& pairs, const QString& folder)
{
    std::vector<QStringList> folders;
    folders.reserve(pairs.size());
    for (const ImageTextPair& pair : pairs) {
        if (!pair.imagePath.empty())
            folders.push_back(FolderParts(pair.imagePath));
    }
    const qsizetype common = CommonPartCount(folders);
    const QString root = OutputRoot(folder);
    auto parts = folders.begin();
    for (ImageTextPair& pair : pairs) {
        if (pair.imagePath.empty())
            continue;
        QString output = root;
        for (qsizetype i = common; i < parts->size(); ++i)
            output += QLatin1Char('/') + (*parts)[i];
        output += QLatin1Char('/') + QFileInfo(TextFromUtf8(pair.imagePath)).fileName() + QLatin1String(kOutputSuffix);
        pair.outputPath = QDir::cleanPath(output).toStdString();
        ++parts;
    }
}
