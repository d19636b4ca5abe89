#pragma once

#include "glyphane/failure_reason.h"
#include "glyphane/file_handle.h"
#include "glyphane/image_text_pair.h"
#include "glyphane/or_refusal.h"

#include <QString>

#include <cstdio>
#include <utility>

// A list file opened by ReadPairList. The run that receives it keeps it open until
// its last pair and closes it then; destroying it closes it on every other path.
class ListFile {
public:
    explicit ListFile(FileHandle file) : file_(std::move(file)) {}

    std::FILE* Get() const { return file_.get(); }
    bool IsOpen() const { return file_ != nullptr; }
    void Close() { file_.reset(); }

private:
    FileHandle file_;
};

// What a successful ReadPairList hands over: every pair of the file, and the file.
struct ListReading {
    PairList pairs;
    ListFile file;
};

// Reads the list file named by `listFilePath` (the list-file field's text, taken as
// it stands) whole. Each line gives at most one pair: the bytes before its first
// whitespace byte are the image path, the bytes after it the text.
//
// Refuses the file, saying why, when it cannot be read as a list: an empty path
// (FailureCause::kNoFileName), a name under which no file exists (kNotFound) or
// that may not be read (kAccessDenied), a folder (the system's words), anything
// else that is not a regular file (kNotARegularFile: a device, a FIFO), or a read
// error before the end (the system's words). No line is ever an error in itself.
OrRefusal<ListReading> ReadPairList(const QString& listFilePath);

// What the window shows of a list file that cannot be read, the system's own words
// as it has always shown them: « Erreur à l'ouverture du fichier ». glyphane-batch
// follows them with the file's name and why (DescribeListFailure, run_outcome.h).
QString ListNotReadText();
