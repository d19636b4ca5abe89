#pragma once

#include "glyphane/failure_reason.h"

#include <optional>
#include <utility>

// What a reader gives: the value it was asked for (a decoded image, a TIFF's
// layout), or why there is none, said where the reader found out: the file cut
// short, a size over the bound, a kind of image no reader here decodes. The run
// then words that reason (DescribeReason) rather than guess it afterwards.
//
// Read as a std::optional is: true with a value, `*` and `->` reach it. A decode
// that gave up on the run's stop returns a refusal too (decode_stop.h); the caller,
// which set the stop, knows it was stopped.
template <typename T>
class OrRefusal {
public:
    // Not explicit: a reader returns its value, or the cause it refuses it for.
    OrRefusal(T value) : value_(std::move(value)) {}
    OrRefusal(FailureReason refusal) : refusal_(std::move(refusal)) {}
    OrRefusal(FailureCause cause) : refusal_(cause) {}

    explicit operator bool() const { return value_.has_value(); }
    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }

    // Why there is no value; meaningless where there is one.
    const FailureReason& Refusal() const { return refusal_; }

    // The value, or nothing, for a caller that needs no reason.
    std::optional<T> TakeValue() && { return std::move(value_); }

private:
    std::optional<T> value_;
    FailureReason refusal_;
};
