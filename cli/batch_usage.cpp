#include "cli/batch_usage.h"

#include <vector>

namespace {

// The longest line: a little short of a terminal's 80 columns, as the help was
// first written by hand.
constexpr int kWidth = 77;

// Where an option's help starts, after its name: "  -x TEXTE     position...".
constexpr int kHelpColumn = 15;

QString ValueAfter(const BatchOption& option)
{
    return option.valueName != nullptr ? QStringLiteral(" ") + QLatin1String(option.valueName) : QString();
}

// "[-j N]": the short name where there is one, as a synopsis gives it.
QString SynopsisName(const BatchOption& option)
{
    const QString name = option.shortName != 0 ? QStringLiteral("-") + QLatin1Char(option.shortName)
                                               : QStringLiteral("--") + QLatin1String(option.longName);
    return name + ValueAfter(option);
}

// The text cut at its spaces, but those that French puts before « : », « ; »
// and « » » and after « « », so that no line starts with them or ends on « «.
QStringList BreakableWords(const QString& text)
{
    QStringList words;
    for (const QString& word : text.split(QLatin1Char(' '))) {
        const bool bindsBack = word == QLatin1String(":") || word == QLatin1String(";") || word == QStringLiteral("»");
        if (!words.isEmpty() && (bindsBack || words.back().endsWith(QStringLiteral("«"))))
            words.back() += QLatin1Char(' ') + word;
        else
            words.append(word);
    }
    return words;
}

// The words after `lead`, as many on a line as kWidth holds, the lines after the
// first indented by `indent` columns; each line ends with a line break. Written
// here: Qt wraps text only in pixels, for a font (QTextLayout), not in columns.
QString Wrapped(const QString& lead, const QStringList& words, int indent)
{
    QString text;
    QString line = lead;
    bool lineEmpty = true;
    for (const QString& word : words) {
        if (!lineEmpty && line.size() + 1 + word.size() > kWidth) {
            text += line + QLatin1Char('\n');
            line = QString(indent, QLatin1Char(' '));
            lineEmpty = true;
        }
        line += (lineEmpty ? QString() : QStringLiteral(" ")) + word;
        lineEmpty = false;
    }
    return text + line + QLatin1Char('\n');
}

// One option's entry: its name, then its help from kHelpColumn, on the same line
// where the name leaves a space before it, else on the next.
QString OptionHelp(const BatchOption& option)
{
    const QString name = QStringLiteral("  ") + HelpName(option);
    const QStringList words = BreakableWords(option.help);
    if (name.size() < kHelpColumn)
        return Wrapped(name.leftJustified(kHelpColumn), words, kHelpColumn);
    return name + QLatin1Char('\n') + Wrapped(QString(kHelpColumn, QLatin1Char(' ')), words, kHelpColumn);
}

// Each way to run, as the words a synopsis may not break: the program's name,
// each option in its brackets, the operands.
std::vector<QStringList> SynopsisWords()
{
    QStringList listRun{QStringLiteral("glyphane-batch")};
    QStringList captionRun{QStringLiteral("glyphane-batch"), QStringLiteral("[OPTIONS]")};
    for (const BatchOption& option : BatchOptionRows()) {
        if (option.synopsis == InSynopsis::kListRun)
            listRun.append(QStringLiteral("[%1]").arg(SynopsisName(option)));
        else if (option.synopsis == InSynopsis::kCaptionRun)
            captionRun << HelpName(option) << QStringLiteral("IMAGE...");
    }
    listRun.append(QStringLiteral("FICHIER_LISTE"));
    return {listRun, captionRun};
}

// The synopsis after « Usage : », each way to run on its lines, those after its
// first lined up after the program's name.
QString Synopsis()
{
    const QString lead = QStringLiteral("Usage : ");
    QString text;
    for (const QStringList& words : SynopsisWords()) {
        const QString start = text.isEmpty() ? lead : QString(lead.size(), QLatin1Char(' '));
        text += Wrapped(start, words, static_cast<int>(start.size() + words.front().size() + 1));
    }
    return text;
}

} // namespace

QString HelpName(const BatchOption& option)
{
    QStringList names;
    if (option.shortName != 0)
        names.append(QStringLiteral("-") + QLatin1Char(option.shortName));
    if (option.longName != nullptr)
        names.append(QStringLiteral("--") + QLatin1String(option.longName));
    return names.join(QStringLiteral(", ")) + ValueAfter(option);
}

QStringList BatchSynopsis()
{
    QStringList forms;
    for (const QStringList& words : SynopsisWords())
        forms.append(words.join(QLatin1Char(' ')));
    return forms;
}

QString BatchUsage()
{
    QString options;
    for (const BatchOption& option : BatchOptionRows())
        options += OptionHelp(option);
    return Synopsis() + QStringLiteral(
        "\n"
        "Écrit une ligne de texte sur chaque image du fichier liste et enregistre le\n"
        "résultat en PNG à côté de l'image, sous le nom de l'image suivi de « _txt.png ».\n"
        "Chaque ligne du fichier liste donne le chemin complet d'une image, un espace,\n"
        "puis le texte à incruster. Avec --caption, chaque IMAGE nommée reçoit TEXTE,\n"
        "dans l'ordre donné, sans fichier liste.\n"
        "\n"
        "Champs : dans le texte de --caption, et dans ceux du fichier liste avec\n"
        "--fields, {date} (prise de vue, jj/mm/aaaa), {date:FORMAT} (format de Qt :\n"
        "yyyy, dd MMMM yyyy...), {heure}, {appareil}, {objectif}, {auteur}, {copyright},\n"
        "{titre}, {lieu}, {fichier}, {n} (numéro de la paire) et {total} sont pris des\n"
        "métadonnées de chaque photo ; {{ et }} écrivent une accolade. Un champ que la\n"
        "photo n'a pas reste vide, avec un avertissement. Dans TEXTE, un saut de ligne\n"
        "(ou \\n) commence une nouvelle ligne, alignée du côté de l'ancrage.\n"
        "\n"
        "Exemples :\n"
        "  glyphane-batch --caption '© {auteur} {date:yyyy}' *.jpg\n"
        "  glyphane-batch --anchor bottom --caption 'Le port de Brest\\n© Marie Dupont' port.jpg\n"
        "  glyphane-batch --output-dir ~/légendées --caption '{date} {heure}' /media/carte/DCIM/*/*.JPG\n"
        "\n"
        "Options :\n")
        + options + QStringLiteral(
        "\n"
        "Une option longue s'écrit aussi --option=VALEUR, une option courte -jVALEUR.\n"
        "\n"
        "Code de sortie : 0 si toutes les images ont été écrites, 1 si certaines ne l'ont\n"
        "pas été, 2 en cas d'erreur d'usage (un champ inconnu aussi) ou de fichier liste\n"
        "illisible, 128 + n si le signal n l'a interrompu (Ctrl+C : 130).\n");
}
