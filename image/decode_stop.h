#pragma once

#include "glyphane/run_stop.h"

// The stop a decode looks at between its rows (or strips, tiles, scans): a file
// that declares hundreds of megapixels may take a minute to decode, and a user who
// stops the run should not wait for it. A wide outline's drawing looks at it too
// (outline_coverage.h). A decoder that finds it requested gives up
// at once and refuses the image, as a damaged file; the caller, which set the
// stop, knows that it was stopped rather than refused.
//
// Set on the calling thread for the length of a scope, so that the readers of every
// format reach it without each passing it along; a thread with none set never
// stops. Which decoders can look at it, and which cannot, is in
// docs/architecture.md ("Stopping a decode").
class DecodeStopScope {
public:
    explicit DecodeStopScope(const RunStop* stop);
    ~DecodeStopScope();
    DecodeStopScope(const DecodeStopScope&) = delete;
    DecodeStopScope& operator=(const DecodeStopScope&) = delete;

private:
    const RunStop* outer_;
};

// Whether the stop of this thread's decode is requested.
bool DecodeStopped();
