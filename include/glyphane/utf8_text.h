#pragma once

#include <QString>

#include <string>

// Reads list-file bytes as UTF-8. Malformed sequences become U+FFFD, and a leading
// byte-order mark stays in the text as U+FEFF: it belongs to the first image path.
QString TextFromUtf8(const std::string& bytes);
