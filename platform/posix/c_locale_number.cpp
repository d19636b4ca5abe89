#include "platform/c_locale_number.h"

#include <cwchar>
#include <locale.h>
#include <string>

namespace {

// Made once and kept for the life of the process.
locale_t CLocale()
{
    static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", locale_t{});
    return locale;
}

} // namespace

double ParseCLocaleNumber(const QString& text)
{
    const std::wstring wide = text.toStdWString();
    return ::wcstod_l(wide.c_str(), nullptr, CLocale());
}
