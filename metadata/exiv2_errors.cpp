/*
 * Sends exiv2's log messages to the innermost listener on the calling thread; an outer one misses
 * errors raised while a nested one lives.
 */
#include "metadata/exiv2_errors.h"

#include <exiv2/error.hpp>
#include <exiv2/xmp_exiv2.hpp>

#include <mutex>

namespace {

thread_local Exiv2Errors* listening = nullptr;

std::mutex xmpToolkit;

void LockXmpToolkit(void*, bool lock)
{
    if (lock)
        xmpToolkit.lock();
    else
        xmpToolkit.unlock();
}

} // namespace

void Exiv2Errors::Note(int level, const char*)
{
    if (listening != nullptr && level >= Exiv2::LogMsg::error)
        listening->any_ = true;
}

Exiv2Errors::Exiv2Errors() : outer_(listening)
{
    static std::once_flag ready;
    std::call_once(ready, [] {
        Exiv2::XmpParser::initialize(LockXmpToolkit, nullptr);
        Exiv2::LogMsg::setHandler(Note);
    });
    listening = this;
}

Exiv2Errors::~Exiv2Errors()
{
    // Hands the thread back to the enclosing listener, which is right only where listeners end in
    // reverse order of construction.
    listening = outer_;
}
