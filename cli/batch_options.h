#pragma once

#include "glyphane/output_options.h"
#include "glyphane/overlay_settings.h"
#include "glyphane/run_share.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// What the command line asks of glyphane-batch.
struct BatchOptions {
    // -x, -y, -s and -c, as the window's fields are at start.
    OverlayFields overlay;
    unsigned jobs = 1;  // ParseBatchOptions makes it the number of cores unless told
    std::optional<std::uint64_t> maxMemory;  // bytes; none: the engine's default budget
    RunShare share;  // the part of the list this run does; the whole list by default
    OutputOptions output;  // --strip-metadata
    bool dryRun = false;
    bool help = false;
    bool version = false;
    QString listFilePath;
};

// Reads the arguments after the program's name. On a usage error returns nothing
// and sets `error` to a message for the user.
std::optional<BatchOptions> ParseBatchOptions(const QStringList& arguments, QString& error);

// The text of --help.
QString BatchUsage();

// The text of --version.
QString BatchVersion();
