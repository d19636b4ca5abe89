#pragma once

#include <cstdio>
#include <memory>

// A C stream that is closed when dropped: the list file a run keeps open until its
// last pair (ListFile), and every file the platform opens to read.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;
