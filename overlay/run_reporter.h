#pragma once

#include "overlay/image_text_pair.h"

#include <QString>

#include <cstddef>

// Why a pair's work was given up. The run goes on with the next pair either way.
enum class PairFailure {
    kImageNotReadable,   // no image could be decoded from the pair's path
    kOutputNotWritten,   // the PNG could not be saved; any earlier output is untouched
};

// How a run reports to its front end. Every call takes effect before it returns, so
// the front end sees the calls in the order the run makes them.
class RunReporter {
public:
    virtual ~RunReporter() = default;

    virtual void SetStatusText(const QString& text) = 0;
    virtual void ShowStatus(bool visible) = 0;
    virtual void ShowProgress(bool visible) = 0;
    virtual void SetProgressRange(std::size_t maximum) = 0;  // the range becomes 0..maximum
    virtual void SetProgressPos(std::size_t position) = 0;
    // Shows `text` to the user and returns once the user has acknowledged it.
    virtual void ShowErrorBox(const QString& text) = 0;

    // Called for each pair given up; `pairNumber` counts from 1 in list order. The
    // window keeps silent about single pairs, which is what this default does.
    virtual void PairFailed(std::size_t pairNumber, const ImageTextPair& pair, PairFailure failure)
    {
        (void)pairNumber, (void)pair, (void)failure;
    }
};
