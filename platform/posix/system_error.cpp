#include "platform/system_error.h"

#include <cerrno>
#include <cstring>

#include <locale.h>

namespace {

// Made once and never freed: strerror_l may keep pointers into it. Its character
// set too, or the messages' accents come out as question marks.
locale_t MessagesLocale()
{
    static const locale_t messages = [] {
        if (const locale_t french = ::newlocale(LC_MESSAGES_MASK | LC_CTYPE_MASK, "fr_FR.UTF-8", nullptr))
            return french;
        return ::duplocale(LC_GLOBAL_LOCALE);
    }();
    return messages;
}

} // namespace

// strerror_l rather than strerror, which is not safe beside other threads; its
// message is in the locale's encoding, UTF-8 for the French one, and the
// system's otherwise, which Qt reads as local 8-bit.
QString SystemErrorText(int error)
{
    const locale_t messages = MessagesLocale();
    if (!messages)
        return QStringLiteral("erreur %1").arg(error);
    return QString::fromLocal8Bit(::strerror_l(error, messages));
}

FailureReason WriteFailure(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return {FailureCause::kDiscFull};
    case EACCES:
    case EPERM:
        return {FailureCause::kAccessDenied};
    case ENOENT:
    case ENOTDIR:
        return {FailureCause::kFolderNotFound};
    case ENAMETOOLONG:
        return {FailureCause::kNameTooLong};
    default:
        return {FailureCause::kSystemMessage, 0, SystemErrorText(error)};
    }
}

FailureReason OpenToReadFailure(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return {FailureCause::kNotFound};
    case EACCES:
    case EPERM:
        return {FailureCause::kAccessDenied};
    default:
        return {FailureCause::kSystemMessage, 0, SystemErrorText(error)};
    }
}

FailureReason ReadFailure(int error)
{
    return {FailureCause::kSystemMessage, 0, SystemErrorText(error)};
}
