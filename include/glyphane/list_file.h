#pragma once

#include "glyphane/image_text_pair.h"

#include <QString>

#include <cstdio>
#include <memory>
#include <optional>

// A list file opened by ReadPairList. The run that receives it keeps it open until
// its last pair and closes it then; destroying it closes it on every other path.
class ListFile {
public:
    explicit ListFile(std::FILE* file) : file_(file) {}

    std::FILE* Get() const { return file_.get(); }
    bool IsOpen() const { return file_ != nullptr; }
    void Close() { file_.reset(); }

private:
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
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
// Returns nothing when the file cannot be read as a list: an empty path, a name
// under which no file exists or that may not be read, anything that is not a
// regular file (a folder, a device, a FIFO), or a read error before the end. No
// line is ever an error in itself.
std::optional<ListReading> ReadPairList(const QString& listFilePath);
