#include "platform/command_line.h"

#include <QByteArray>

#include <getopt.h>

namespace {

// getopt_long tells options by an int: the short name where there is one, or
// this plus the option's index, above every char.
constexpr int kLongOnly = 0x100;

int OptionCode(const CommandLineOption& option, int index)
{
    return option.shortName != 0 ? option.shortName : kLongOnly + index;
}

int OptionIndex(std::span<const CommandLineOption> options, int code)
{
    for (int i = 0; i < static_cast<int>(options.size()); ++i) {
        if (OptionCode(options[i], i) == code)
            return i;
    }
    return -1;
}

// "-" first: operands come back in place, as option 1, whatever POSIXLY_CORRECT
// says; ":" next: a missing value is told apart from an unknown option, and
// getopt_long prints none of its own English messages.
QByteArray ShortOptions(std::span<const CommandLineOption> options)
{
    QByteArray text("-:");
    for (const CommandLineOption& option : options) {
        if (option.shortName != 0) {
            text += option.shortName;
            if (option.takesValue)
                text += ':';
        }
    }
    return text;
}

std::vector<option> LongOptions(std::span<const CommandLineOption> options)
{
    std::vector<option> longOptions;
    for (int i = 0; i < static_cast<int>(options.size()); ++i) {
        if (options[i].longName != nullptr)
            longOptions.push_back({options[i].longName, options[i].takesValue ? required_argument : no_argument,
                                   nullptr, OptionCode(options[i], i)});
    }
    longOptions.push_back({nullptr, 0, nullptr, 0});
    return longOptions;
}

// The option getopt_long has just refused, as typed. A long option always moves
// optind past its argument; a short one inside a group may leave it in place.
QString RefusedOption(char* const* argv, int optindBefore)
{
    const QByteArray last = optind > optindBefore ? QByteArray(argv[optind - 1]) : QByteArray();
    if (last.startsWith("--"))
        return QString::fromLocal8Bit(last);
    return QStringLiteral("-") + QChar(optopt);
}

} // namespace

std::vector<CommandLineItem> ReadCommandLine(const QStringList& arguments,
                                             std::span<const CommandLineOption> options)
{
    std::vector<QByteArray> bytes{QByteArray("glyphane")};
    for (const QString& argument : arguments)
        bytes.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& argument : bytes)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(bytes.size());
    const QByteArray shortOptions = ShortOptions(options);
    const std::vector<option> longOptions = LongOptions(options);

    std::vector<CommandLineItem> items;
    optind = 0;  // glibc's way to start afresh, forgetting any earlier reading
    opterr = 0;
    for (;;) {
        const int optindBefore = optind;
        const int code = getopt_long(argc, argv.data(), shortOptions.constData(), longOptions.data(), nullptr);
        if (code == -1)
            break;
        if (code == 1) {
            items.push_back({CommandLineItem::Kind::kOperand, -1, QString::fromLocal8Bit(optarg)});
        } else if (code == ':') {
            items.push_back({CommandLineItem::Kind::kMissingValue, OptionIndex(options, optopt),
                             RefusedOption(argv.data(), optindBefore)});
            return items;
        } else if (code == '?') {
            // glibc sets optopt to 0 for a long option it does not know, and to the
            // option's code for a known one given a value it does not take.
            const QString typed = RefusedOption(argv.data(), optindBefore);
            const int known = OptionIndex(options, optopt);
            if (known >= 0 && typed.startsWith(QLatin1String("--")))
                items.push_back({CommandLineItem::Kind::kUnwantedValue, known, typed});
            else
                items.push_back({CommandLineItem::Kind::kUnknownOption, -1, typed});
            return items;
        } else {
            items.push_back({CommandLineItem::Kind::kOption, OptionIndex(options, code),
                             optarg != nullptr ? QString::fromLocal8Bit(optarg) : QString()});
        }
    }
    for (int i = optind; i < argc; ++i)
        items.push_back({CommandLineItem::Kind::kOperand, -1, QString::fromLocal8Bit(bytes[i])});
    return items;
}
