#pragma once

#include <mutex>

// exiv2 reports much of the damage it finds in a block as a log message, decoding
// what it can and carrying on; a block it complained of is not to be trusted
// whole. Alive on a thread, an Exiv2Errors learns whether exiv2 reported an error
// on that thread meanwhile. Its first construction also readies exiv2 for use on
// several threads at once (the XMP toolkit's lock: XMP is edited without exiv2,
// xmp_for_output.cpp, but exiv2 decodes the packet a TIFF structure holds in its
// tag 700 on its own while it reads the directories) and keeps exiv2's messages off
// standard error: the front ends tell the user about each pair themselves. While it
// is alive no other thread uses exiv2: exiv2's decoding keeps process-wide tables
// (exiv2_errors.cpp), which what this program takes of its results never depends on.
class Exiv2Errors {
public:
    Exiv2Errors();
    ~Exiv2Errors();
    Exiv2Errors(const Exiv2Errors&) = delete;
    Exiv2Errors& operator=(const Exiv2Errors&) = delete;

    bool Any() const { return any_; }

private:
    // exiv2's log handler; exiv2 calls it on the thread that found the damage.
    static void Note(int level, const char* message);

    std::unique_lock<std::recursive_mutex> inUse_;
    bool any_ = false;
    Exiv2Errors* outer_;
};
