#include "platform/replacing_file.h"

#include "platform/system_error.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <mutex>
#include <set>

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

// The temporary names in use, so that a process ending at once can remove them.
// Names are made, and taken away, under its lock: once RemoveAll has run, no file
// can appear under a name it did not see.
class TemporaryNames {
public:
    static TemporaryNames& Instance()
    {
        static TemporaryNames names;
        return names;
    }

    // A new file under a fresh name in `folder`, opened for writing; -1 if none.
    int CreateIn(const QString& folder, QByteArray& name)
    {
        const std::lock_guard lock(mutex_);
        if (closed_)
            return -1;
        for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
            name = TemporaryNameIn(folder);
            // 0666 lets the umask decide, as for any file the user creates.
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                names_.insert(name);
                return fd;
            }
            if (errno != EEXIST)
                return -1;
        }
        return -1;
    }

    // Gives the unnamed file `fd` a fresh name in `folder`, through /proc: rename
    // cannot replace a file with one that has no name. False if it could not.
    bool LinkIn(int fd, const QString& folder, QByteArray& name)
    {
        const std::lock_guard lock(mutex_);
        if (closed_)
            return false;
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
            name = TemporaryNameIn(folder);
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
                names_.insert(name);
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    // Gives the unnamed file `fd` the name `destination` where no file has it yet.
    // False if it could not, with errno EEXIST where a file has.
    bool LinkAs(int fd, const QByteArray& destination)
    {
        const std::lock_guard lock(mutex_);
        if (closed_)
            return false;
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, destination.constData(), AT_SYMLINK_FOLLOW) == 0;
    }

    // Renames `name` to `destination`, after which it is no temporary name.
    bool Rename(const QByteArray& name, const QByteArray& destination)
    {
        const std::lock_guard lock(mutex_);
        if (closed_ || ::rename(name.constData(), destination.constData()) != 0)
            return false;
        names_.erase(name);
        return true;
    }

    void Remove(const QByteArray& name)
    {
        const std::lock_guard lock(mutex_);
        ::unlink(name.constData());
        names_.erase(name);
    }

    void RemoveAll()
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
        for (const QByteArray& name : names_)
            ::unlink(name.constData());
        names_.clear();
    }

private:
    std::mutex mutex_;
    std::set<QByteArray> names_;
    bool closed_ = false;
};

// An unnamed file gets its name through /proc/self/fd, the one way open to a process
// without privileges. Some containers and chroots have no /proc: there an unnamed
// file could be written but never named, so a named temporary is made from the
// start, as on file systems that cannot make unnamed files.
bool CanBeNamed(int fd)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    return ::access(self.constData(), F_OK) == 0;
}

// An unnamed file in `folder`, or -1 where the file system cannot make one or it
// could not be named.
int CreateUnnamedIn(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0 && !CanBeNamed(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool WriteAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<std::size_t>(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// The folder's entries reach the disc: without it a power cut right after a
// reported success could lose the new name. File systems that cannot sync a
// folder (EINVAL) keep their names by other means.
bool SyncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return synced;
}

} // namespace

ReplacingFile::ReplacingFile(const QString& destination, Temporary temporary)
    : destination_(destination), folder_(QFileInfo(destination).path()), temporary_(temporary)
{
}

ReplacingFile::~ReplacingFile()
{
    Discard();
}

qint64 ReplacingFile::readData(char*, qint64)
{
    return -1;
}

qint64 ReplacingFile::writeData(const char* data, qint64 size)
{
    if ((fd_ < 0 && !Create()) || !WriteAll(fd_, data, size)) {
        KeepSystemError();
        return -1;
    }
    return size;
}

bool ReplacingFile::Create()
{
    if (temporary_ == Temporary::kUnnamedWherePossible)
        fd_ = CreateUnnamedIn(folder_);
    if (fd_ < 0)
        fd_ = TemporaryNames::Instance().CreateIn(folder_, temporaryName_);
    return fd_ >= 0;
}

ReplacingFile::Committed ReplacingFile::Commit()
{
    if (!isOpen() || fd_ < 0)
        return Committed::kNot;
    if (::fdatasync(fd_) != 0 || !NameIt()) {
        KeepSystemError();
        return Committed::kNot;
    }
    Discard();
    return SyncFolder(folder_) ? Committed::kDurably : Committed::kNameNotSynced;
}

// An unnamed file takes the destination's name at once where no file has it: then
// there is no moment at which a kill could leave it under a temporary name. To
// replace a file it needs one first, rename being the one way to replace a name
// whole, and a SIGKILL between the two steps leaves that name behind.
bool ReplacingFile::NameIt()
{
    const QByteArray destination = QFile::encodeName(destination_);
    if (temporaryName_.isEmpty()) {
        if (TemporaryNames::Instance().LinkAs(fd_, destination))
            return true;
        if (errno != EEXIST || !TemporaryNames::Instance().LinkIn(fd_, folder_, temporaryName_))
            return false;
    }
    if (!TemporaryNames::Instance().Rename(temporaryName_, destination))
        return false;
    temporaryName_.clear();
    return true;
}

void ReplacingFile::Discard()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temporaryName_.isEmpty())
        TemporaryNames::Instance().Remove(temporaryName_);
    temporaryName_.clear();
    close();
}

// Kept at once: the next call to the system (the temporary's removal) may change
// errno.
void ReplacingFile::KeepSystemError()
{
    if (error_ == 0)
        error_ = errno;
}

std::optional<FailureReason> ReplacingFile::Failure() const
{
    if (error_ == 0)
        return std::nullopt;
    return WriteFailure(error_);
}

void RemoveTemporaryFiles()
{
    TemporaryNames::Instance().RemoveAll();
}
