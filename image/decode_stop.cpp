/*
 * Nested scopes form a per-thread stack, each saving the stop it replaces.
 */
#include "image/decode_stop.h"

namespace {

thread_local const RunStop* decodeStop = nullptr;

} // namespace

DecodeStopScope::DecodeStopScope(const RunStop* stop) : outer_(decodeStop)
{
    decodeStop = stop;
}

DecodeStopScope::~DecodeStopScope()
{
    // Scopes must end innermost first, or a stale pointer returns.
    decodeStop = outer_;
}

bool DecodeStopped()
{
    return decodeStop != nullptr && decodeStop->Requested();
}
