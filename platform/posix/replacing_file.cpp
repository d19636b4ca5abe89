#include "platform/replacing_file.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kNameAttempts = 64;

// A short name of its own rather than one derived from the destination's, which
// may already be as long as the file system allows.
QByteArray TemporaryNameIn(const QString& folder)
{
    const quint64 tag = QRandomGenerator::global()->generate64();
    return QFile::encodeName(folder + QStringLiteral("/.glyphane-%1.tmp").arg(tag, 16, 16, QLatin1Char('0')));
}

} // namespace

ReplacingFile::ReplacingFile(const QString& destination) : destination_(destination)
{
    const QString folder = QFileInfo(destination).path();
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        QByteArray name = TemporaryNameIn(folder);
        // 0666 lets the umask decide, as for any file the user creates.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            temporaryName_ = std::move(name);
            if (!file_.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
                ::close(fd);
            return;
        }
        if (errno != EEXIST)
            return;
    }
}

ReplacingFile::~ReplacingFile()
{
    Discard();
}

bool ReplacingFile::Commit()
{
    if (!file_.isOpen() || !file_.flush())
        return false;
    const bool synced = ::fdatasync(file_.handle()) == 0;
    file_.close();
    if (!synced || file_.error() != QFileDevice::NoError)
        return false;
    if (::rename(temporaryName_.constData(), QFile::encodeName(destination_).constData()) != 0)
        return false;
    temporaryName_.clear();
    return true;
}

void ReplacingFile::Discard()
{
    file_.close();
    if (!temporaryName_.isEmpty())
        ::unlink(temporaryName_.constData());
}
