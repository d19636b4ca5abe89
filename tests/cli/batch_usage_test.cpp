// glyphane-batch's --help, made from its options: each one's names, value and
// words in their order, and the lines a user reads first as they always were.
#include "support/printers.h"

#include "cli/batch_usage.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

// The help's list of options, from the line after « Options : » to the blank
// line that ends it.
QString OptionsPart(const QString& usage)
{
    const QString start = QStringLiteral("\nOptions :\n");
    const qsizetype from = usage.indexOf(start);
    EXPECT_GE(from, 0);
    const qsizetype begin = from + start.size();
    return usage.mid(begin, usage.indexOf(QStringLiteral("\n\n"), begin) - begin + 1);
}

// Where the entry of `option` starts in the list of options, from `from` on: a
// line of its names and value; -1 where there is none.
QRegularExpressionMatch EntryStart(const QString& options, const BatchOption& option, qsizetype from)
{
    const QRegularExpression start(QStringLiteral("^  %1[ \\n]").arg(QRegularExpression::escape(HelpName(option))),
                                   QRegularExpression::MultilineOption);
    return start.match(options, from);
}

// Each option's entry starts a line with its names and value, after which come
// its help's words, however wrapped, up to the next one's.
TEST(BatchUsage, ListsEachOptionInOrderWithItsValueAndWords)
{
    const QString options = OptionsPart(BatchUsage());
    const std::span<const BatchOption> rows = BatchOptionRows();
    qsizetype at = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const QRegularExpressionMatch entry = EntryStart(options, rows[i], at);
        ASSERT_TRUE(entry.hasMatch()) << HelpName(rows[i]).toStdString();
        qsizetype end = options.size();
        if (i + 1 < rows.size()) {
            end = EntryStart(options, rows[i + 1], entry.capturedEnd()).capturedStart();
            ASSERT_GE(end, 0) << HelpName(rows[i + 1]).toStdString();
        }
        EXPECT_EQ(options.mid(entry.capturedEnd(), end - entry.capturedEnd()).simplified(), rows[i].help)
            << HelpName(rows[i]).toStdString();
        at = end;
    }
}

// Each line of an option's help after its first starts below the first's words,
// and no line of what is made from the options reaches the terminal's last column.
TEST(BatchUsage, WrapsTheSynopsisAndTheOptionsWithinTheTerminal)
{
    const QString usage = BatchUsage();
    const QString synopsis = usage.left(usage.indexOf(QStringLiteral("\n\n")));
    const QStringList lines = (synopsis + QLatin1Char('\n') + OptionsPart(usage)).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        EXPECT_LT(line.size(), 80) << line.toStdString();
        EXPECT_FALSE(line.endsWith(QLatin1Char(' '))) << line.toStdString();
    }
    for (const QString& line : OptionsPart(usage).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!line.startsWith(QLatin1String("  -"))) {
            EXPECT_TRUE(line.startsWith(QString(15, QLatin1Char(' '))) && line.at(15) != QLatin1Char(' '))
                << line.toStdString();
        }
    }
    EXPECT_EQ(synopsis.simplified(), QStringLiteral("Usage : ") + BatchSynopsis().join(QLatin1Char(' ')));
}

// What the settings are and start at, as the user reads them in the help.
struct HelpFactCase {
    const char* name;
    const char* option;  // as the help names it
    const char* words;   // in its help
};

void PrintTo(const HelpFactCase& fact, std::ostream* out) { *out << fact.name; }

const HelpFactCase kHelpFactCases[] = {
    {"XStart", "-x TEXTE", "(défaut : 10)"},
    {"YStart", "-y TEXTE", "(défaut : 10)"},
    {"SizeStart", "-s TEXTE", "taille du texte en points (défaut : 8)"},
    {"ColourStart", "-c #RRVVBB", "(défaut : #AAAAAA)"},
    {"Anchors", "--anchor POINT",
     "top-left, top, top-right, left, center, right, bottom-left, bottom ou bottom-right (défaut : top-left)"},
    {"WidestOutline", "--outline LARGEUR[,#RRVVBB]", "de plus de 0 à 1000 (couleur par défaut : noir)"},
    {"Opacities", "--opacity POURCENTAGE", "de 0 à 100 (défaut : 100)"},
};

class HelpFactTest : public ::testing::TestWithParam<HelpFactCase> {};

TEST_P(HelpFactTest, IsSaidInItsOptionsHelp)
{
    for (const BatchOption& option : BatchOptionRows()) {
        if (HelpName(option) == QString::fromUtf8(GetParam().option)) {
            EXPECT_TRUE(option.help.contains(QString::fromUtf8(GetParam().words))) << option.help.toStdString();
            return;
        }
    }
    ADD_FAILURE() << "no option " << GetParam().option;
}

INSTANTIATE_TEST_SUITE_P(Settings, HelpFactTest, ::testing::ValuesIn(kHelpFactCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The lines users and their scripts look for, exactly.
TEST(BatchUsage, KeepsTheLinesUsersKnow)
{
    const QStringList lines = BatchUsage().split(QLatin1Char('\n'));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.front(), QStringLiteral("Usage : glyphane-batch [-x TEXTE] [-y TEXTE] [-s TEXTE] [-c #RRVVBB]"));
    for (const char* line : {
             "        glyphane-batch [OPTIONS] --caption TEXTE IMAGE...",
             "Écrit une ligne de texte sur chaque image du fichier liste et enregistre le",
             "  glyphane-batch --caption '© {auteur} {date:yyyy}' *.jpg",
             "Options :",
             "  -x TEXTE     position x du texte en pixels, depuis le point d'ancrage vers",
             "  -h, --help   affiche cette aide",
             "  --version    affiche la version",
             "Une option longue s'écrit aussi --option=VALEUR, une option courte -jVALEUR.",
             "illisible, 128 + n si le signal n l'a interrompu (Ctrl+C : 130).",
         }) {
        EXPECT_TRUE(lines.contains(QString::fromUtf8(line))) << line;
    }
    EXPECT_EQ(lines.back(), QString()) << "the help ends with a line break";
}

} // namespace
