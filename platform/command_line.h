#pragma once

#include <QString>
#include <QStringList>

#include <span>
#include <vector>

// An option a program accepts: a one-letter name ("-j"), a long one ("--jobs"), or
// both; with or without a value.
struct CommandLineOption {
    char shortName;        // 0: none
    const char* longName;  // without its dashes; nullptr: none
    bool takesValue;
};

// One argument, or one option of a group of short options, as read.
struct CommandLineItem {
    enum class Kind {
        kOption,        // `option` given, with `text` its value (empty without one)
        kOperand,       // `text` is an argument that is no option
        kUnknownOption, // `text` is the option as typed
        kMissingValue,  // `option` given last, without the value it takes; `text` as typed
        kUnwantedValue, // `option` given a value with "=" though it takes none; `text` as typed
    };
    Kind kind;
    int option = -1;  // index in the options, where there is one
    QString text;
};

// Reads the arguments after the program's name as the system's getopt_long reads
// them: "-j 2", "-j2", "--jobs 2", "--jobs=2", a long option by any prefix that
// names it alone, short options without a value grouped ("-hj2"), and "--" ending
// the options. Operands stay in their place among the options whatever the
// environment says (POSIXLY_CORRECT included). Stops at the first wrong option,
// which is the last item. Not reentrant: getopt_long keeps its state in globals.
std::vector<CommandLineItem> ReadCommandLine(const QStringList& arguments,
                                             std::span<const CommandLineOption> options);
