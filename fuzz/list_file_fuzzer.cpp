// Reads arbitrary bytes as a list file and checks the pairs against a second,
// deliberately naive reading of the same rules: translate the whole text first,
// then cut it into reads, then split each read.
#include "glyphane/list_file.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// Mimics text-mode reading: a carriage return goes only when a line feed follows it directly, so
// "a\r\r\nb" becomes "a\r\nb", and the first 0x1A ends the text.
std::string TextModeData(const std::uint8_t* data, std::size_t size)
{
    std::string text;
    for (std::size_t i = 0; i < size && data[i] != 0x1A; ++i) {
        if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n')
            continue;
        text.push_back(static_cast<char>(data[i]));
    }
    return text;
}

PairList NaivePairs(const std::string& text)
{
    PairList pairs;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t lf = text.find('\n', start);
        // A read ends after its line feed, after 1022 bytes or with the text, whichever comes
        // first; the rest of a longer line becomes a read of its own.
        const std::size_t end = std::min({lf == std::string::npos ? text.size() : lf + 1, start + 1022, text.size()});
        const std::string read = text.substr(start, end - start);
        const bool last = end == text.size() && read.back() != '\n';
        // Whatever follows a NUL within the read is lost, its line feed included.
        const std::string shown = read.substr(0, std::strlen(read.c_str()));
        // The line feed counts as a separator, so "a\n" gives "a" with an empty text, while "a
        // b\n" gives "a" with "b\n". Without a separator, only a final read with neither line feed
        // nor NUL still makes a pair.
        const std::size_t separator = shown.find_first_of(std::string(" \t\n\v\f\r", 6));
        if (separator != std::string::npos)
            pairs.push_back({shown.substr(0, separator), shown.substr(separator + 1)});
        else if (last && !shown.empty() && shown.size() == read.size())
            pairs.push_back({shown, {}});
        start = end;
    }
    return pairs;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int fd = ::memfd_create("list", MFD_CLOEXEC);
    if (fd < 0 || ::write(fd, data, size) != static_cast<ssize_t>(size))
        std::abort();
    // Opening the path again starts at the first byte, though the write left this descriptor at
    // the end; it must stay open until the reading is done.
    OrRefusal<ListReading> reading = ReadPairList(QStringLiteral("/proc/self/fd/%1").arg(fd));
    ::close(fd);
    if (!reading || reading->pairs != NaivePairs(TextModeData(data, size)))
        std::abort();
    return 0;
}
