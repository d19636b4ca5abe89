#include "cli/batch_options.h"

#include "glyphane/run_resources.h"
#include "platform/command_line.h"

#include <QRegularExpression>

#include <limits>
#include <utility>
#include <vector>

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

// "K/N": share K of N, K from 1 to N.
std::optional<RunShare> ParseShare(const QString& text)
{
    static const QRegularExpression kShare(QStringLiteral("^([0-9]+)/([0-9]+)$"));
    const QRegularExpressionMatch match = kShare.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool numberOk = false;
    bool countOk = false;
    const RunShare share{match.captured(1).toUInt(&numberOk), match.captured(2).toUInt(&countOk)};
    if (!numberOk || !countOk || share.number == 0 || share.number > share.count)
        return std::nullopt;
    return share;
}

bool SetColor(BatchOptions& options, const QString& value, QString& error)
{
    const std::optional<ColorRef> color = ParseWebColor(value);
    if (!color) {
        error = QStringLiteral("couleur invalide « %1 » : attendue sous la forme #RRVVBB").arg(value);
        return false;
    }
    options.overlay.textColor = *color;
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

bool SetShare(BatchOptions& options, const QString& value, QString& error)
{
    const std::optional<RunShare> share = ParseShare(value);
    if (!share) {
        error = QStringLiteral("part invalide « %1 » : attendue sous la forme K/N, K de 1 à N").arg(value);
        return false;
    }
    options.share = *share;
    return true;
}

bool SetCompression(BatchOptions& options, const QString& value, QString& error)
{
    static const std::pair<const char*, Compression> kLevels[] = {
        {"fast", Compression::kFast}, {"default", Compression::kDefault}, {"small", Compression::kSmall}};
    for (const auto& [name, level] : kLevels) {
        if (value == QLatin1String(name)) {
            options.output.compression = level;
            return true;
        }
    }
    error = QStringLiteral("compression invalide « %1 » : attendue fast, default ou small").arg(value);
    return false;
}

// The options, read by the system's getopt_long (ReadCommandLine); the messages
// are this program's own, in French, where QCommandLineParser's are English.
struct Option {
    CommandLineOption name;
    // Sets the option from its value (empty for an option without one); false,
    // with `error` set, if the value is wrong.
    bool (*set)(BatchOptions& options, const QString& value, QString& error);
};

const Option kOptions[] = {
    {{'x', nullptr, true}, [](BatchOptions& o, const QString& v, QString&) { o.overlay.posXText = v; return true; }},
    {{'y', nullptr, true}, [](BatchOptions& o, const QString& v, QString&) { o.overlay.posYText = v; return true; }},
    {{'s', nullptr, true}, [](BatchOptions& o, const QString& v, QString&) { o.overlay.textSizeText = v; return true; }},
    {{'c', nullptr, true}, SetColor},
    {{'j', "jobs", true}, SetJobs},
    {{0, "max-memory", true}, SetMaxMemory},
    {{0, "shard", true}, SetShare},
    {{0, "strip-metadata", false},
     [](BatchOptions& o, const QString&, QString&) { o.output.keepMetadata = false; return true; }},
    {{0, "compression", true}, SetCompression},
    {{0, "dry-run", false}, [](BatchOptions& o, const QString&, QString&) { o.dryRun = true; return true; }},
    {{'h', "help", false}, [](BatchOptions& o, const QString&, QString&) { o.help = true; return true; }},
    {{0, "version", false}, [](BatchOptions& o, const QString&, QString&) { o.version = true; return true; }},
};

std::vector<CommandLineOption> OptionNames()
{
    std::vector<CommandLineOption> names;
    for (const Option& option : kOptions)
        names.push_back(option.name);
    return names;
}

// Applies one item read from the command line; false, with `error` set, on a usage error.
bool Apply(const CommandLineItem& item, BatchOptions& options, QStringList& operands, QString& error)
{
    switch (item.kind) {
    case CommandLineItem::Kind::kOption:
        return kOptions[item.option].set(options, item.text, error);
    case CommandLineItem::Kind::kOperand:
        operands.append(item.text);
        return true;
    case CommandLineItem::Kind::kUnknownOption:
        error = QStringLiteral("option inconnue « %1 »").arg(item.text);
        return false;
    case CommandLineItem::Kind::kMissingValue:
        error = QStringLiteral("l'option « %1 » attend une valeur").arg(item.text);
        return false;
    case CommandLineItem::Kind::kUnwantedValue:
        error = QStringLiteral("l'option « %1 » n'attend pas de valeur").arg(item.text.section(QLatin1Char('='), 0, 0));
        return false;
    }
    return false;
}

} // namespace

std::optional<BatchOptions> ParseBatchOptions(const QStringList& arguments, QString& error)
{
    BatchOptions options;
    options.jobs = CoreCount();
    QStringList operands;
    for (const CommandLineItem& item : ReadCommandLine(arguments, OptionNames())) {
        if (!Apply(item, options, operands, error))
            return std::nullopt;
    }
    if (options.help || options.version)
        return options;
    if (operands.size() != 1) {
        error = operands.isEmpty() ? QStringLiteral("il manque le fichier liste")
                                   : QStringLiteral("un seul fichier liste est attendu");
        return std::nullopt;
    }
    options.listFilePath = operands.front();
    return options;
}

QString BatchUsage()
{
    return QStringLiteral(
        "Usage : glyphane-batch [-x TEXTE] [-y TEXTE] [-s TEXTE] [-c #RRVVBB] [-j N]\n"
        "                       [--max-memory TAILLE] [--shard K/N] [--strip-metadata]\n"
        "                       [--compression NIVEAU] [--dry-run] FICHIER_LISTE\n"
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
        "  --shard K/N  ne traite que la part K des N parts de la liste, pour répartir\n"
        "               une liste entre N machines : les N parts écrivent ensemble les\n"
        "               mêmes fichiers qu'un seul traitement de toute la liste ; les\n"
        "               numéros de paire restent ceux de la liste\n"
        "  --strip-metadata\n"
        "               n'écrit que ce que l'image demande (son profil de couleurs et\n"
        "               sa résolution) et le texte incrusté, sans les métadonnées de\n"
        "               la photo (EXIF, XMP, IPTC, commentaires) : ni date, ni\n"
        "               appareil, ni lieu, ni auteur (défaut : elles sont gardées)\n"
        "  --compression NIVEAU\n"
        "               fast : le moins de temps de calcul, fichiers plus gros ;\n"
        "               small : les fichiers les plus petits, plus de temps de calcul ;\n"
        "               default : entre les deux (défaut) ; les pixels sont les mêmes\n"
        "               à chaque niveau\n"
        "  --dry-run    lit la liste et affiche chaque paire en JSON, sans rien écrire\n"
        "               (avec --shard, celles de la part seulement)\n"
        "  -h, --help   affiche cette aide\n"
        "  --version    affiche la version\n"
        "\n"
        "Une option longue s'écrit aussi --option=VALEUR, une option courte -jVALEUR.\n"
        "\n"
        "Code de sortie : 0 si toutes les images ont été écrites, 1 si certaines ne l'ont\n"
        "pas été, 2 en cas d'erreur d'usage ou de fichier liste illisible, 128 + n si le\n"
        "signal n l'a interrompu (Ctrl+C : 130).\n");
}

QString BatchVersion()
{
    return QStringLiteral("glyphane-batch " GLYPHANE_VERSION "\n");
}
