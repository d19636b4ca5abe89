#pragma once

#include <QFile>
#include <QString>

// A file written under a temporary name in its destination's folder and renamed
// over the destination only once it is complete. Until Commit succeeds, the
// destination keeps what it held: a failed or abandoned write leaves the previous
// file as it was and no temporary file behind. A symbolic link at the destination
// is replaced by the new file; the file it points to is never written.
class ReplacingFile {
public:
    explicit ReplacingFile(const QString& destination);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // The temporary file to write to; closed if it could not be created.
    QFile& Device() { return file_; }

    // Closes the temporary file and renames it over the destination.
    bool Commit();

private:
    void Discard();

    QString destination_;
    QByteArray temporaryName_;
    QFile file_;
};
