#pragma once

#include "glyphane/output_options.h"
#include "glyphane/overlay_settings.h"
#include "glyphane/run_share.h"

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// What the command line asks of glyphane-batch.
struct BatchOptions {
    // -x, -y, -s, -c and the text's look, as the window's settings are at start.
    OverlayFields overlay;
    unsigned jobs = 1;  // ParseBatchOptions makes it the number of cores unless told
    std::optional<std::uint64_t> maxMemory;  // bytes; none: the engine's default budget
    RunShare share;  // the part of the list this run does; the whole list by default
    OutputOptions output;  // --strip-metadata, --compression, --keep-jpeg, --output-dir
    bool dryRun = false;
    bool help = false;
    bool version = false;
    QString listFilePath;  // without a caption
    // --caption: the text of every image named on the command line, which are
    // then the pairs instead of a list file's (CaptionPairs).
    std::optional<QString> caption;
    QStringList images;
};

// Where the synopsis shows an option.
enum class InSynopsis {
    kListRun,     // among the options of a run over a list file: "[-x TEXTE]"
    kCaptionRun,  // the one that makes the run over named images: "--caption TEXTE IMAGE..."
    kNone,        // --help and --version, which run nothing
};

// One option of glyphane-batch, once: how the command line reads it, what the
// synopsis and --help say of it, and how --dry-run shows the setting it sets.
struct BatchOption {
    char shortName;             // 0: none
    const char* longName;       // without its dashes; nullptr: none
    const char* valueName;      // the value as the help names it ("POURCENTAGE"); nullptr: takes none
    InSynopsis synopsis;
    QString help;               // what --help says of it, in French, on one line
    // Sets the option from its value (empty for an option without one); false,
    // with `error` set, if the value is wrong.
    bool (*set)(BatchOptions& options, const QString& value, QString& error);
    // For a setting of the text, what it stands at, as --dry-run shows it: a
    // value the option takes, null where it is off.
    QJsonValue (*shown)(const BatchOptions& options) = nullptr;
};

// Every option, in the order of the help.
std::span<const BatchOption> BatchOptionRows();

// Reads the arguments after the program's name. On a usage error returns nothing
// and sets `error` to a message for the user.
std::optional<BatchOptions> ParseBatchOptions(const QStringList& arguments, QString& error);

// One setting of the text as --dry-run shows it: the option's name without its
// dashes, and its value as the option takes it (null where the setting is off).
struct ShownSetting {
    QString name;
    QJsonValue value;
};

// Every setting of the text, in the order of the help.
std::vector<ShownSetting> ShownTextSettings(const BatchOptions& options);

// The text of --version.
QString BatchVersion();
