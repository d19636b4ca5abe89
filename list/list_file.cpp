#include "glyphane/list_file.h"

#include "platform/files.h"
#include "platform/system_error.h"

#include <array>
#include <cerrno>
#include <cstring>

namespace {

// List files are read in lines of at most this many bytes, counted after CR LF has
// become LF; the rest of a longer line is read as one or more further lines. Lists
// written for Glyphane rely on this split, so it is part of the file format.
constexpr std::size_t kLineBytes = 1022;

// Byte 0x1A ends a list file's data: a text-mode reading convention of the
// systems on which the format was settled.
constexpr int kEndOfData = 0x1A;

bool IsSeparator(char byte)
{
    // Exactly these six; no locale may add others (0xA0, say) to the set.
    switch (byte) {
    case ' ': case '\t': case '\n': case '\v': case '\f': case '\r':
        return true;
    default:
        return false;
    }
}

// The bytes of a list file as text mode presents them: CR LF becomes LF, a lone CR
// stays, and the first 0x1A ends the data.
class TextModeBytes {
public:
    static constexpr int kEnd = -1;
    static constexpr int kError = -2;

    explicit TextModeBytes(std::FILE* file) : file_(file) {}

    int Next()
    {
        const int byte = Raw();
        if (byte == kEndOfData) {
            ended_ = true;
            return kEnd;
        }
        if (byte != '\r')
            return byte;
        if (Peek() == '\n')
            ++pos_;
        else
            return '\r';
        return '\n';
    }

    // True when no byte is left to read: the file, or its data, is used up.
    bool AtEnd()
    {
        const int byte = Peek();
        return byte == kEnd || byte == kEndOfData;
    }

    // The system's error number of the read that failed, after kError.
    int Error() const { return error_; }

private:
    int Raw()
    {
        const int byte = Peek();
        if (byte >= 0)
            ++pos_;
        return byte;
    }

    int Peek()
    {
        if (ended_)
            return kEnd;
        if (pos_ == length_ && !Refill())
            return std::ferror(file_) ? kError : kEnd;
        return buffer_[pos_];
    }

    // errno is taken at once, before any other call may change it.
    bool Refill()
    {
        errno = 0;
        length_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
        error_ = errno;
        pos_ = 0;
        return length_ > 0;
    }

    std::FILE* file_;
    int error_ = 0;
    std::array<unsigned char, 64 * 1024> buffer_{};
    std::size_t pos_ = 0;
    std::size_t length_ = 0;
    bool ended_ = false;
};

enum class LineRead { kLine, kEnd, kError };

struct Line {
    std::string bytes;
    bool endsData = false;  // no LF closes it and nothing follows it
};

// One read: the bytes up to and including the next LF, at most kLineBytes of them.
LineRead ReadLine(TextModeBytes& bytes, Line& line)
{
    line.bytes.clear();
    while (line.bytes.size() < kLineBytes) {
        const int byte = bytes.Next();
        if (byte == TextModeBytes::kError)
            return LineRead::kError;
        if (byte == TextModeBytes::kEnd)
            break;
        line.bytes.push_back(static_cast<char>(byte));
        if (byte == '\n')
            break;
    }
    if (line.bytes.empty())
        return LineRead::kEnd;
    line.endsData = line.bytes.back() != '\n' && bytes.AtEnd();
    return LineRead::kLine;
}

// A zero byte ends what a line shows; the first separator in what it shows splits
// it. The last line of a file needs no LF: its end separates as the LF would have.
std::optional<ImageTextPair> PairFromLine(const Line& line)
{
    const std::string& bytes = line.bytes;
    const std::size_t shown = std::min(bytes.size(), std::strlen(bytes.c_str()));
    for (std::size_t i = 0; i < shown; ++i) {
        if (IsSeparator(bytes[i]))
            return ImageTextPair{bytes.substr(0, i), bytes.substr(i + 1, shown - i - 1)};
    }
    if (line.endsData && shown == bytes.size() && shown > 0)
        return ImageTextPair{bytes, {}};
    return std::nullopt;
}

} // namespace

OrRefusal<ListReading> ReadPairList(const QString& listFilePath)
{
    OrRefusal<FileHandle> file = OpenRegularFileToRead(listFilePath);
    if (!file)
        return file.Refusal();

    ListReading reading{{}, ListFile(std::move(*file))};
    TextModeBytes bytes(reading.file.Get());
    Line line;
    line.bytes.reserve(kLineBytes);
    for (;;) {
        switch (ReadLine(bytes, line)) {
        case LineRead::kError:
            // Half a list must not run as if it were the whole of it.
            return ReadFailure(bytes.Error() != 0 ? bytes.Error() : EIO);
        case LineRead::kEnd:
            return reading;
        case LineRead::kLine:
            if (std::optional<ImageTextPair> pair = PairFromLine(line))
                reading.pairs.push_back(std::move(*pair));
            break;
        }
    }
}

QString ListNotReadText()
{
    return QStringLiteral("Erreur à l'ouverture du fichier");
}
