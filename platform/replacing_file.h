#pragma once

#include "glyphane/failure_reason.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <optional>

// A file that replaces its destination only once it is complete. Open it
// (QIODevice::WriteOnly) and write to it: the file itself is only made at the first
// write, in the destination's folder, and given the destination's name by Commit.
// Until Commit succeeds the destination keeps what it held: a failed or abandoned
// write leaves the previous file as it was and no temporary file behind.
//
// Where the file system allows it the file has no name at all until Commit, so that
// a process killed at any moment leaves nothing in the folder, save in the instant
// between the two steps of replacing an existing file, when it has a hidden
// temporary name; elsewhere (some network and FAT file systems) it has that name
// from the start. RemoveTemporaryFiles removes those. A symbolic link at the destination is replaced
// by the new file; the file it points to is never written.
class ReplacingFile : public QIODevice {
public:
    enum class Temporary {
        kUnnamedWherePossible,
        kNamed,  // as where the file system allows no unnamed file; for tests
    };

    explicit ReplacingFile(const QString& destination, Temporary temporary = Temporary::kUnnamedWherePossible);
    ~ReplacingFile() override;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    enum class Committed {
        kNot,             // the destination holds what it held before
        kDurably,         // the new file is in place, and its name reached the disc
        kNameNotSynced,   // the new file is in place, but its folder could not be
                          // synced: a power cut soon after may lose the new name
    };

    // Makes the file's data durable, names it as the destination (replacing what
    // held that name) and makes the new name durable too, so that a success
    // survives a power cut. Once the new file has the destination's name it is in
    // place, whatever the folder's sync then says.
    Committed Commit();

    // Why the file was not written or not given its name, once a write or Commit
    // has failed: what the system said of the first step that failed; none where
    // the system said nothing (Commit with nothing written).
    std::optional<FailureReason> Failure() const;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool Create();
    bool NameIt();
    void Discard();
    void KeepSystemError();

    QString destination_;
    QString folder_;  // the destination's, where the file is made
    Temporary temporary_;
    int fd_ = -1;
    QByteArray temporaryName_;  // empty while the file has no name
    int error_ = 0;             // the system's error number of the first failure
};

// Removes every temporary file of this process's ReplacingFiles that has a name,
// and lets no further one be made: for a process about to end at once. Their
// unnamed files go with the process.
void RemoveTemporaryFiles();
