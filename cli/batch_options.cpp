#include "cli/batch_options.h"

#include "glyphane/run_resources.h"

#include <QRegularExpression>

#include <limits>

// Parsed by hand rather than with QCommandLineParser, whose messages are English
// while every message of this program is French.

namespace {

std::optional<ColorRef> ParseWebColor(const QString& text)
{
    static const QRegularExpression kWebColor(QStringLiteral("^#([0-9A-Fa-f]{2})([0-9A-Fa-f]{2})([0-9A-Fa-f]{2})$"));
    const QRegularExpressionMatch match = kWebColor.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto channel = [&](int index) { return static_cast<std::uint8_t>(match.captured(index).toUInt(nullptr, 16)); };
    return MakeColorRef(channel(1), channel(2), channel(3));
}

std::optional<unsigned> ParseJobs(const QString& text)
{
    bool ok = false;
    const uint jobs = text.toUInt(&ok);
    if (!ok || jobs == 0 || jobs > 1024)
        return std::nullopt;
    return jobs;
}

// A number of bytes, or of KiB, MiB or GiB with K, M or G after it ("1500M", "2G"),
// in either case, as sort -S and ulimit read theirs; at least one byte.
std::optional<std::uint64_t> ParseMemorySize(const QString& text)
{
    static const QRegularExpression kSize(QStringLiteral("^([0-9]+)([KMG]?)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = kSize.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const std::uint64_t number = match.captured(1).toULongLong(&ok);
    const QString unit = match.captured(2).toUpper();
    const int shift = unit.isEmpty() ? 0 : 10 * static_cast<int>(QStringLiteral("KMG").indexOf(unit) + 1);
    if (!ok || number == 0 || number > std::numeric_limits<std::uint64_t>::max() >> shift)
        return std::nullopt;
    return number << shift;
}

bool SetColor(BatchOptions& options, const QString& value, QString& error)
{
    const std::optional<ColorRef> color = ParseWebColor(value);
    if (!color) {
        error = QStringLiteral("couleur invalide « %1 » : attendue sous la forme #RRVVBB").arg(value);
        return false;
    }
    options.textColor = *color;
    return true;
}

bool SetJobs(BatchOptions& options, const QString& value, QString& error)
{
    const std::optional<unsigned> jobs = ParseJobs(value);
    if (!jobs) {
        error = QStringLiteral("nombre de tâches invalide « %1 » : attendu un entier de 1 à 1024").arg(value);
        return false;
    }
    options.jobs = *jobs;
    return true;
}

bool SetMaxMemory(BatchOptions& options, const QString& value, QString& error)
{
    const std::optional<std::uint64_t> size = ParseMemorySize(value);
    if (!size) {
        error = QStringLiteral("taille de mémoire invalide « %1 » : attendu un nombre d'octets, "
                               "suivi ou non de K, M ou G (par exemple 1500M ou 2G)").arg(value);
        return false;
    }
    options.maxMemory = *size;
    return true;
}

struct Option {
    const char* name;
    const char* longName;  // or nullptr
    bool takesValue;
    // Sets the option from its value (empty for an option without one); false,
    // with `error` set, if the value is wrong.
    bool (*set)(BatchOptions& options, const QString& value, QString& error);
};

const Option kOptions[] = {
    {"-x", nullptr, true, [](BatchOptions& o, const QString& v, QString&) { o.posXText = v; return true; }},
    {"-y", nullptr, true, [](BatchOptions& o, const QString& v, QString&) { o.posYText = v; return true; }},
    {"-s", nullptr, true, [](BatchOptions& o, const QString& v, QString&) { o.textSizeText = v; return true; }},
    {"-c", nullptr, true, SetColor},
    {"-j", "--jobs", true, SetJobs},
    {"--max-memory", nullptr, true, SetMaxMemory},
    {"--dry-run", nullptr, false, [](BatchOptions& o, const QString&, QString&) { o.dryRun = true; return true; }},
    {"-h", "--help", false, [](BatchOptions& o, const QString&, QString&) { o.help = true; return true; }},
    {"--version", nullptr, false, [](BatchOptions& o, const QString&, QString&) { o.version = true; return true; }},
};

const Option* FindOption(const QString& argument)
{
    for (const Option& option : kOptions) {
        if (argument == QLatin1String(option.name)
            || (option.longName != nullptr && argument == QLatin1String(option.longName)))
            return &option;
    }
    return nullptr;
}

} // namespace

std::optional<BatchOptions> ParseBatchOptions(const QStringList& arguments, QString& error)
{
    BatchOptions options;
    options.jobs = CoreCount();
    QStringList positional;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (optionsEnded || !argument.startsWith('-') || argument == QLatin1String("-")) {
            positional.append(argument);
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        const Option* option = FindOption(argument);
        if (option == nullptr) {
            error = QStringLiteral("option inconnue « %1 »").arg(argument);
            return std::nullopt;
        }
        if (option->takesValue && i + 1 == arguments.size()) {
            error = QStringLiteral("l'option « %1 » attend une valeur").arg(argument);
            return std::nullopt;
        }
        if (!option->set(options, option->takesValue ? arguments[++i] : QString(), error))
            return std::nullopt;
    }
    if (options.help || options.version)
        return options;
    if (positional.size() != 1) {
        error = positional.isEmpty() ? QStringLiteral("il manque le fichier liste")
                                     : QStringLiteral("un seul fichier liste est attendu");
        return std::nullopt;
    }
    options.listFilePath = positional.front();
    return options;
}

QString BatchUsage()
{
    return QStringLiteral(
        "Usage : glyphane-batch [-x TEXTE] [-y TEXTE] [-s TEXTE] [-c #RRVVBB] [-j N]\n"
        "                       [--max-memory TAILLE] [--dry-run] FICHIER_LISTE\n"
        "\n"
        "Écrit une ligne de texte sur chaque image du fichier liste et enregistre le\n"
        "résultat en PNG à côté de l'image, sous le nom de l'image suivi de « _txt.png ».\n"
        "Chaque ligne du fichier liste donne le chemin complet d'une image, un espace,\n"
        "puis le texte à incruster.\n"
        "\n"
        "Options :\n"
        "  -x TEXTE     position x du texte en pixels (défaut : 10)\n"
        "  -y TEXTE     position y du texte en pixels (défaut : 10)\n"
        "  -s TEXTE     taille du texte en points (défaut : 8)\n"
        "  -c #RRVVBB   couleur du texte, rouge en premier (défaut : #AAAAAA)\n"
        "  -j, --jobs N traite N images à la fois (défaut : le nombre de cœurs) ;\n"
        "               les fichiers écrits sont les mêmes qu'une image à la fois\n"
        "  --max-memory TAILLE\n"
        "               mémoire que les images en cours peuvent occuper ensemble,\n"
        "               chacune comptée pour son image décodée et ce que la décoder et\n"
        "               l'écrire en PNG y ajoutent, d'après ce que son en-tête\n"
        "               déclare ; en octets, ou suivie de K, M ou G (par exemple\n"
        "               1500M ou 2G) ; une image qui la dépasse seule est traitée\n"
        "               seule (défaut : les trois quarts de la mémoire disponible)\n"
        "  --dry-run    lit la liste et affiche chaque paire en JSON, sans rien écrire\n"
        "  -h, --help   affiche cette aide\n"
        "  --version    affiche la version\n"
        "\n"
        "Code de sortie : 0 si toutes les images ont été écrites, 1 si certaines ne l'ont\n"
        "pas été, 2 en cas d'erreur d'usage ou de fichier liste illisible, 128 + n si le\n"
        "signal n l'a interrompu (Ctrl+C : 130).\n");
}

QString BatchVersion()
{
    return QStringLiteral("glyphane-batch " GLYPHANE_VERSION "\n");
}
