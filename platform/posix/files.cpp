#include "platform/files.h"

#include "platform/system_error.h"

#include <QFile>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct FdCloser {
    int fd;
    ~FdCloser()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Opening without blocking keeps a FIFO with no writer from hanging the caller. A
// name the system cannot take opens nothing, with ENOENT; else errno says why not.
FdCloser OpenWithoutBlocking(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty() || name.contains('\0')) {
        errno = ENOENT;
        return FdCloser{-1};
    }
    return FdCloser{::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
}

} // namespace

// A folder or a device would "open" too, so the kind is checked on what was opened
// rather than on the name, which could change in between.
OrRefusal<FileHandle> OpenRegularFileToRead(const QString& path)
{
    if (path.isEmpty())
        return FailureCause::kNoFileName;
    FdCloser opened = OpenWithoutBlocking(path);
    if (opened.fd < 0)
        return OpenToReadFailure(errno);
    struct stat info {};
    if (::fstat(opened.fd, &info) != 0)
        return OpenToReadFailure(errno);
    if (S_ISDIR(info.st_mode))
        return OpenToReadFailure(EISDIR);
    if (!S_ISREG(info.st_mode))
        return FailureCause::kNotARegularFile;
    const int flags = ::fcntl(opened.fd, F_GETFL);
    if (flags < 0 || ::fcntl(opened.fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return OpenToReadFailure(errno);
    FileHandle file(::fdopen(opened.fd, "rb"));
    if (!file)
        return OpenToReadFailure(errno);
    opened.fd = -1;
    return file;
}

// Asked again of the system, which names the cause Qt's open does not keep. Qt
// refuses to open a folder, which the system opens; anything else that opens now
// was not there when the caller tried.
FailureReason WhyNotReadable(const QString& path)
{
    const FdCloser opened = OpenWithoutBlocking(path);
    if (opened.fd < 0)
        return OpenToReadFailure(errno);
    struct stat info {};
    if (::fstat(opened.fd, &info) == 0 && S_ISDIR(info.st_mode))
        return OpenToReadFailure(EISDIR);
    return {FailureCause::kNotFound};
}

// /dev/null exists on every POSIX system and is not a folder.
QString PathWhereNothingIsKept()
{
    return QStringLiteral("/dev/null");
}

// std::filesystem makes each missing folder in turn, and takes one made meanwhile
// by another pair's thread or another share's process as made. Its error codes
// are the system's error numbers here.
std::optional<FailureReason> MakeFolders(const QString& path)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
    if (!error)
        return std::nullopt;
    // A file where a folder should be: the system says EEXIST or ENOTDIR, which
    // WriteFailure would word as a missing folder.
    if (error.value() == EEXIST || error.value() == ENOTDIR)
        return FailureReason{FailureCause::kSystemMessage, 0, SystemErrorText(ENOTDIR)};
    return WriteFailure(error.value());
}
