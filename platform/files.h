#pragma once

#include "glyphane/failure_reason.h"
#include "glyphane/file_handle.h"
#include "glyphane/or_refusal.h"

#include <QString>

#include <optional>

// Opens `path` for reading in binary mode if it names a regular file that may be
// read; else why not, from what the system said as it tried: an empty path
// (FailureCause::kNoFileName), a missing file (kNotFound), access refused, a
// folder (the system's words), a device or a FIFO (kNotARegularFile), or another
// cause in the system's words. Never blocks, even on a FIFO that no one writes to.
OrRefusal<FileHandle> OpenRegularFileToRead(const QString& path);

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
