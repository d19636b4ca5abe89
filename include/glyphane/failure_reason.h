#pragma once

#include <QString>

#include <cstdint>
#include <utility>

// Why a pair's image or the list file could not be read, or an output written, as
// the user is told in parentheses: « image illisible (introuvable) », « fichier non
// écrit (disque plein) ». One list for all, since a few causes (access refused)
// are any's.
enum class FailureCause {
    kNotFound,        // the image or the list: no file of that name
    kAccessDenied,    // the image or the list may not be read, or the output's folder not written
    kDamaged,         // the image is damaged or cut short
    kUnknownFormat,   // no reader recognises the image
    kUnsupportedKind, // a reader recognises the image, whole, but not its kind (a TIFF in CIE L*a*b*...)
    kTooLarge,        // the image declares more than kLargestImagePixels
    kOutOfMemory,     // the image's pixels could not be given memory
    kDiscFull,        // the output: no room left (or the user's quota is used up)
    kFolderNotFound,  // the output's folder does not exist
    kNameTooLong,     // the output's name is longer than its file system allows
    kNoFileName,      // the list: no name was given
    kNotARegularFile, // the list: a device, a FIFO or a socket, not a file that holds a list
    kSystemMessage,   // any other cause the system gave, in its own words (a folder, a read error...)
};

struct FailureReason {
    FailureReason() = default;
    // Not explicit: most causes are the whole reason.
    FailureReason(FailureCause cause, std::uint64_t megapixels = 0, QString systemMessage = {})
        : cause(cause), megapixels(megapixels), systemMessage(std::move(systemMessage))
    {
    }

    FailureCause cause = FailureCause::kDamaged;
    std::uint64_t megapixels = 0;  // kTooLarge: those declared, rounded up
    QString systemMessage;         // kSystemMessage

    bool operator==(const FailureReason&) const = default;
};

// The reason as the user reads it between the parentheses: « introuvable »,
// « trop grande (300 mégapixels, au plus 250) », « disque plein »...
QString DescribeReason(const FailureReason& reason);
