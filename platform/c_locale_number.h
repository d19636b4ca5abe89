#pragma once

#include <QString>

// Reads `text` as C's strtod does in the "C" locale, whatever the user's locale:
// leading white space skipped, the number read as far as it goes, the rest
// ignored; a text that does not begin with a number gives 0. Under a French
// locale the plain strtod would read "12,5" as 12.5; here it is 12.
double ParseCLocaleNumber(const QString& text);
