// The manual page and the README say of glyphane-batch's options what the
// program takes: each option with its value, in the synopsis too, and none it lacks.
#include "support/printers.h"

#include "cli/batch_usage.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <set>

namespace {

QString FileText(const char* path)
{
    QFile file(QString::fromUtf8(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << path;
    return QString::fromUtf8(file.readAll());
}

// A roff request's arguments, a quoted one keeping its spaces.
QStringList RequestArguments(const QString& line)
{
    QStringList arguments;
    static const QRegularExpression kArgument(QStringLiteral("\"([^\"]*)\"|(\\S+)"));
    for (const QRegularExpressionMatch& match : kArgument.globalMatch(line))
        arguments.append(match.hasCaptured(1) ? match.captured(1) : match.captured(2));
    return arguments;
}

// The text a man page's line shows, without its fonts: `.BI \-x " TEXTE"` is
// "-x TEXTE", `.RB [ \-\-shadow ]` is "[--shadow]".
QString ShownText(const QString& line)
{
    static const QRegularExpression kFont(QStringLiteral("\\\\f[BIRP]"));
    QString text = line;
    if (line.startsWith(QLatin1Char('.'))) {
        QStringList arguments = RequestArguments(line.mid(1));
        const QString request = arguments.takeFirst();
        // .B and .I set their words in one font; .BR, .IR and the like alternate
        // two fonts between words set close together.
        static const QRegularExpression kAlternating(QStringLiteral("^[BIR]{2}$"));
        text = arguments.join(kAlternating.match(request).hasMatch() ? QString() : QStringLiteral(" "));
    }
    return text.remove(kFont).replace(QLatin1String("\\-"), QLatin1String("-")).remove(QLatin1String("\\&"));
}

// The lines of a man page's section (`.SH NAME`), requests and text as they come.
QStringList Section(const QString& page, const QString& name)
{
    QStringList lines;
    bool inside = false;
    for (const QString& line : page.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String(".SH ")))
            inside = line.mid(4).trimmed() == name;
        else if (inside)
            lines.append(line);
    }
    return lines;
}

const QString& ManPage()
{
    static const QString page = FileText(GLYPHANE_MAN_PAGE);
    return page;
}

QStringList HelpNames()
{
    QStringList names;
    for (const BatchOption& option : BatchOptionRows())
        names.append(HelpName(option));
    return names;
}

TEST(ManPage, SynopsisIsTheProgramsOwn)
{
    QStringList forms{QString()};
    for (const QString& line : Section(ManPage(), QStringLiteral("SYNOPSIS"))) {
        if (line == QLatin1String(".br"))
            forms.append(QString());
        else
            forms.back() += QLatin1Char(' ') + ShownText(line);
    }
    for (QString& form : forms)
        form = form.simplified();
    EXPECT_EQ(forms, BatchSynopsis());
}

// Each of the OPTIONS section's entries (`.TP` then the option as a tag) is one
// of the program's options with its value, in the order of the help: a new
// option without its entry, or an entry left for an option that is gone, fails.
TEST(ManPage, DocumentsEachOptionWithItsValueInTheHelpsOrder)
{
    const QStringList lines = Section(ManPage(), QStringLiteral("OPTIONS"));
    QStringList entries;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] == QLatin1String(".TP"))
            entries.append(ShownText(lines[i + 1]).simplified());
    }
    EXPECT_EQ(entries, HelpNames());
}

std::set<QString> LongNames()
{
    std::set<QString> names;
    for (const BatchOption& option : BatchOptionRows()) {
        if (option.longName != nullptr)
            names.insert(QString::fromLatin1(option.longName));
    }
    return names;
}

std::set<QChar> ShortNames()
{
    std::set<QChar> names;
    for (const BatchOption& option : BatchOptionRows()) {
        if (option.shortName != 0)
            names.insert(QLatin1Char(option.shortName));
    }
    return names;
}

// A long option's name, or its start: what the page says of shortening them.
bool IsReadAsALongName(const std::set<QString>& longNames, const QString& name)
{
    return std::any_of(longNames.begin(), longNames.end(),
                       [&](const QString& longName) { return longName.startsWith(name); });
}

// Wherever the page names an option, in its examples too, the program has it.
TEST(ManPage, NamesNoOptionTheProgramLacks)
{
    static const QRegularExpression kLong(QStringLiteral("(?<![\\w-])--([a-z][a-z-]*)"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression kShort(QStringLiteral("(?<![\\w-])-([A-Za-z])(?![A-Za-z-])"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    const std::set<QString> longNames = LongNames();
    const std::set<QChar> shortNames = ShortNames();
    for (const QString& line : ManPage().split(QLatin1Char('\n'))) {
        const QString text = ShownText(line);
        for (const QRegularExpressionMatch& match : kLong.globalMatch(text))
            EXPECT_TRUE(IsReadAsALongName(longNames, match.captured(1))) << "--" << match.captured(1).toStdString();
        for (const QRegularExpressionMatch& match : kShort.globalMatch(text))
            EXPECT_TRUE(shortNames.contains(match.captured(1).front())) << "-" << match.captured(1).toStdString();
    }
}

// The README's part on glyphane-batch, from its heading to the next of its rank.
QStringList ReadmeSection()
{
    const QStringList lines = FileText(GLYPHANE_README).split(QLatin1Char('\n'));
    const qsizetype start = lines.indexOf(QStringLiteral("## glyphane-batch"));
    EXPECT_GE(start, 0);
    QStringList section;
    for (qsizetype i = start + 1; i < lines.size() && !lines[i].startsWith(QLatin1String("## ")); ++i)
        section.append(lines[i]);
    return section;
}

TEST(Readme, SynopsisIsTheProgramsOwn)
{
    const QStringList section = ReadmeSection();
    const qsizetype open = section.indexOf(QStringLiteral("```sh"));
    ASSERT_GE(open, 0);
    const qsizetype close = section.indexOf(QStringLiteral("```"), open + 1);
    ASSERT_GT(close, open);
    EXPECT_EQ(section.mid(open + 1, close - open - 1), BatchSynopsis());
}

// The first column of the README's table of options, cut into its `code`: the
// options as the README names them, "-x TEXTE", "--jobs N", "--help".
QStringList ReadmeOptionNames()
{
    static const QRegularExpression kCode(QStringLiteral("`([^`]+)`"));
    QStringList names;
    bool inTable = false;
    for (const QString& line : ReadmeSection()) {
        if (line.startsWith(QLatin1String("| option |")))
            inTable = true;
        else if (inTable && !line.startsWith(QLatin1Char('|')))
            break;
        else if (inTable && !line.startsWith(QLatin1String("|---"))) {
            for (const QRegularExpressionMatch& match : kCode.globalMatch(line.section(QLatin1Char('|'), 1, 1)))
                names.append(match.captured(1));
        }
    }
    return names;
}

// Each option of the program is in the table, by one of its names with its value,
// and each name in the table is one of the program's, with the value it takes.
TEST(Readme, TableHoldsEachOptionWithItsValueAndNoOther)
{
    const QStringList named = ReadmeOptionNames();
    ASSERT_FALSE(named.isEmpty()) << "no table of options under « ## glyphane-batch »";
    std::set<QString> spelled;
    for (const BatchOption& option : BatchOptionRows()) {
        const QString value = option.valueName != nullptr ? QStringLiteral(" ") + QLatin1String(option.valueName)
                                                           : QString();
        QStringList spellings;
        if (option.shortName != 0)
            spellings.append(QStringLiteral("-") + QLatin1Char(option.shortName) + value);
        if (option.longName != nullptr)
            spellings.append(QStringLiteral("--") + QLatin1String(option.longName) + value);
        const bool inTable = std::any_of(spellings.begin(), spellings.end(),
                                         [&](const QString& spelling) { return named.contains(spelling); });
        EXPECT_TRUE(inTable) << HelpName(option).toStdString();
        spelled.insert(spellings.begin(), spellings.end());
    }
    for (const QString& name : named)
        EXPECT_TRUE(spelled.contains(name)) << name.toStdString();
}

} // namespace
