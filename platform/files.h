#pragma once

#include "glyphane/failure_reason.h"

#include <QString>

#include <cstdio>
#include <memory>
#include <optional>

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Opens `path` for reading in binary mode if it names a regular file that may be
// read; nothing for an empty path, a missing or unreadable file, a folder, a device
// or a FIFO. Never blocks, even on a FIFO that no one writes to.
FileHandle OpenRegularFileToRead(const QString& path);

// Why `path`, which could not be opened to read, cannot be: missing, access
// refused, a folder, or another cause in the system's words.
FailureReason WhyNotReadable(const QString& path);

// Makes the folder `path` and those above it that are missing; nothing where
// they all exist, else why one could not be made: access refused, a full disc, a
// name too long, or a file in the way (« N'est pas un dossier »), in the
// system's words.
std::optional<FailureReason> MakeFolders(const QString& path);

// A path that names no folder and under which nothing can ever be made: settings
// stored there are never written, and never found again.
QString PathWhereNothingIsKept();
