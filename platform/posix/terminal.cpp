/*
 * Asks isatty about a stream's descriptor; an error counts as no terminal.
 */
#include "platform/terminal.h"

#include <unistd.h>

bool IsTerminal(std::FILE* stream)
{
    return ::isatty(::fileno(stream)) == 1;
}
