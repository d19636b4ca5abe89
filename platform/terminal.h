#pragma once

#include <cstdio>

// Whether `stream` writes to a terminal, where a progress line rewritten in place
// makes sense; a file or a pipe would keep every version of it.
bool IsTerminal(std::FILE* stream);
