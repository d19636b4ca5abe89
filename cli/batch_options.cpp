#include "cli/batch_options.h"

#include "glyphane/caption_fields.h"
#include "glyphane/run_resources.h"
#include "platform/command_line.h"

#include <QRegularExpression>

#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

// A colour "#RRVVBB" and, where `withAlpha`, its opacity "AA" after it, optional.
struct WebColor {
    ColorRef color;
    std::uint8_t alpha = 255;
};

std::optional<WebColor> ParseWebColor(const QString& text, bool withAlpha = false)
{
    static const QRegularExpression kWebColor(
        QStringLiteral("^#([0-9A-Fa-f]{2})([0-9A-Fa-f]{2})([0-9A-Fa-f]{2})([0-9A-Fa-f]{2})?$"));
    const QRegularExpressionMatch match = kWebColor.match(text);
    if (!match.hasMatch() || (!withAlpha && match.hasCaptured(4)))
        return std::nullopt;
    const auto channel = [&](int index) { return static_cast<std::uint8_t>(match.captured(index).toUInt(nullptr, 16)); };
    return WebColor{MakeColorRef(channel(1), channel(2), channel(3)), match.hasCaptured(4) ? channel(4) : std::uint8_t{255}};
}

QString WebColorText(ColorRef color)
{
    return QStringLiteral("#%1%2%3")
        .arg(color & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((color >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((color >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

std::optional<TextAnchor> ParseAnchor(const QString& text)
{
    for (const AnchorName& name : kAnchorNames) {
        if (text == QLatin1String(name.option))
            return name.anchor;
    }
    return std::nullopt;
}

// "WIDTH" or "WIDTH,#RRVVBB": pixels, a decimal with a point, more than 0 and at most 1000.
std::optional<TextLook> ParseOutline(const QString& text, TextLook look)
{
    static const QRegularExpression kOutline(QStringLiteral("^([0-9]+(?:\\.[0-9]+)?)(?:,(.*))?$"));
    const QRegularExpressionMatch match = kOutline.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const double width = match.captured(1).toDouble();
    if (!(width > 0 && width <= kWidestOutline))
        return std::nullopt;
    look.outlineWidth = static_cast<float>(width);
    look.outlineColor = 0;
    if (match.hasCaptured(2)) {
        const std::optional<WebColor> color = ParseWebColor(match.captured(2));
        if (!color)
            return std::nullopt;
        look.outlineColor = color->color;
    }
    return look;
}

// "PERCENT" or "PERCENT%", a whole number from 0 to 100.
std::optional<int> ParseOpacity(const QString& text)
{
    static const QRegularExpression kOpacity(QStringLiteral("^([0-9]{1,3})%?$"));
    const QRegularExpressionMatch match = kOpacity.match(text);
    const int percent = match.hasMatch() ? match.captured(1).toInt() : -1;
    if (percent < 0 || percent > kFullOpacity)
        return std::nullopt;
    return percent;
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
    const std::optional<WebColor> color = ParseWebColor(value);
    if (!color) {
        error = QStringLiteral("couleur invalide « %1 » : attendue sous la forme #RRVVBB").arg(value);
        return false;
    }
    options.overlay.look.textColor = color->color;
    return true;
}

// A decimal number with a point, signed or not, that a float holds: what the
// window's fields read from the digits typed, and nothing else, so that « 3,5 »,
// « 3pct » or « 1e400 » are not taken for some other number without a word.
bool IsDecimalNumber(const QString& text)
{
    static const QRegularExpression kDecimal(QStringLiteral("^[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)$"));
    if (!kDecimal.match(text).hasMatch())
        return false;
    const double number = text.toDouble();
    return std::isfinite(number) && std::fabs(number) <= std::numeric_limits<float>::max();
}

const QString kDecimalExpected = QStringLiteral("attendu un nombre décimal, avec un point pour les décimales");

bool SetPosition(QString& field, const char* axis, const QString& value, QString& error)
{
    if (!IsDecimalNumber(value)) {
        error = QStringLiteral("position %1 invalide « %2 » : %3 (par exemple 10, -3 ou 12.5)")
                    .arg(QLatin1String(axis), value, kDecimalExpected);
        return false;
    }
    field = value;
    return true;
}

bool SetPosX(BatchOptions& options, const QString& value, QString& error)
{
    return SetPosition(options.overlay.posXText, "x", value, error);
}

bool SetPosY(BatchOptions& options, const QString& value, QString& error)
{
    return SetPosition(options.overlay.posYText, "y", value, error);
}

// "-s 3%": an em of 3 % of each image's shorter side; else points. A size of 0 or
// less is a number all the same: the run warns of each pair it draws nothing on.
bool SetSize(BatchOptions& options, const QString& value, QString& error)
{
    const bool percent = value.endsWith(QLatin1Char('%'));
    const QString number = percent ? value.chopped(1) : value;
    if (!IsDecimalNumber(number)) {
        error = QStringLiteral("taille invalide « %1 » : %2, suivi ou non de % (par exemple 8, 10.5 ou 3%)")
                    .arg(value, kDecimalExpected);
        return false;
    }
    options.overlay.textSizeText = number;
    options.overlay.look.sizeUnit = percent ? SizeUnit::kPercentOfShorterSide : SizeUnit::kPoints;
    return true;
}

bool SetAnchor(BatchOptions& options, const QString& value, QString& error)
{
    const std::optional<TextAnchor> anchor = ParseAnchor(value);
    if (!anchor) {
        error = QStringLiteral("ancre invalide « %1 » : attendue parmi top-left, top, top-right, left, center, "
                               "right, bottom-left, bottom, bottom-right").arg(value);
        return false;
    }
    options.overlay.look.anchor = *anchor;
    return true;
}

bool SetOutline(BatchOptions& options, const QString& value, QString& error)
{
    const std::optional<TextLook> look = ParseOutline(value, options.overlay.look);
    if (!look) {
        error = QStringLiteral("contour invalide « %1 » : attendu une largeur en pixels, de plus de 0 à 1000, "
                               "suivie ou non d'une virgule et d'une couleur #RRVVBB (par exemple 2 ou 1.5,#FFFFFF)")
                    .arg(value);
        return false;
    }
    options.overlay.look = *look;
    return true;
}

bool SetBox(BatchOptions& options, const QString& value, QString& error)
{
    const std::optional<WebColor> color = ParseWebColor(value, true);
    if (!color) {
        error = QStringLiteral("fond invalide « %1 » : attendu sous la forme #RRVVBB ou #RRVVBBAA "
                               "(AA : opacité de 00 à FF)").arg(value);
        return false;
    }
    options.overlay.look.box = true;
    options.overlay.look.boxColor = color->color;
    options.overlay.look.boxAlpha = color->alpha;
    return true;
}

bool SetOpacity(BatchOptions& options, const QString& value, QString& error)
{
    const std::optional<int> opacity = ParseOpacity(value);
    if (!opacity) {
        error = QStringLiteral("opacité invalide « %1 » : attendu un pourcentage entier de 0 à 100").arg(value);
        return false;
    }
    options.overlay.look.opacity = *opacity;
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

bool SetOutputFolder(BatchOptions& options, const QString& value, QString& error)
{
    if (value.isEmpty()) {
        error = QStringLiteral("dossier de sortie vide");
        return false;
    }
    options.output.outputFolder = value;
    return true;
}

// The options, read by the system's getopt_long (ReadCommandLine); the messages
// are this program's own, in French, where QCommandLineParser's are English.
struct Option {
    CommandLineOption name;
    // Sets the option from its value (empty for an option without one); false,
    // with `error` set, if the value is wrong.
    bool (*set)(BatchOptions& options, const QString& value, QString& error);
    // For a setting of the text, what it stands at, as --dry-run shows it: a
    // value the option takes, null where it is off.
    QJsonValue (*shown)(const BatchOptions& options) = nullptr;
};

QJsonValue ShownOutline(const BatchOptions& o)
{
    const TextLook& look = o.overlay.look;
    if (!(look.outlineWidth > 0))
        return QJsonValue::Null;
    return QStringLiteral("%1,%2").arg(look.outlineWidth).arg(WebColorText(look.outlineColor));
}

QJsonValue ShownBox(const BatchOptions& o)
{
    const TextLook& look = o.overlay.look;
    if (!look.box)
        return QJsonValue::Null;
    return WebColorText(look.boxColor) + QStringLiteral("%1").arg(look.boxAlpha, 2, 16, QLatin1Char('0')).toUpper();
}

const Option kOptions[] = {
    {{'x', nullptr, true}, SetPosX,
     [](const BatchOptions& o) { return QJsonValue(o.overlay.posXText); }},
    {{'y', nullptr, true}, SetPosY,
     [](const BatchOptions& o) { return QJsonValue(o.overlay.posYText); }},
    {{'s', nullptr, true}, SetSize,
     [](const BatchOptions& o) {
         const bool percent = o.overlay.look.sizeUnit == SizeUnit::kPercentOfShorterSide;
         return QJsonValue(o.overlay.textSizeText + (percent ? QStringLiteral("%") : QString()));
     }},
    {{'c', nullptr, true}, SetColor, [](const BatchOptions& o) { return QJsonValue(WebColorText(o.overlay.look.textColor)); }},
    {{0, "anchor", true}, SetAnchor,
     [](const BatchOptions& o) {
         return QJsonValue(QLatin1String(NameOfAnchor(o.overlay.look.anchor).option));
     }},
    {{0, "outline", true}, SetOutline, ShownOutline},
    {{0, "shadow", false}, [](BatchOptions& o, const QString&, QString&) { o.overlay.look.shadow = true; return true; },
     [](const BatchOptions& o) { return QJsonValue(o.overlay.look.shadow); }},
    {{0, "box", true}, SetBox, ShownBox},
    {{0, "opacity", true}, SetOpacity, [](const BatchOptions& o) { return QJsonValue(o.overlay.look.opacity); }},
    {{'j', "jobs", true}, SetJobs},
    {{0, "max-memory", true}, SetMaxMemory},
    {{0, "shard", true}, SetShare},
    {{0, "strip-metadata", false},
     [](BatchOptions& o, const QString&, QString&) { o.output.keepMetadata = false; return true; }},
    {{0, "compression", true}, SetCompression},
    {{0, "output-dir", true}, SetOutputFolder},
    {{0, "caption", true}, [](BatchOptions& o, const QString& v, QString&) { o.caption = v; return true; }},
    {{0, "fields", false}, [](BatchOptions& o, const QString&, QString&) { o.overlay.look.textFields = true; return true; },
     [](const BatchOptions& o) { return QJsonValue(o.overlay.look.textFields); }},
    {{0, "keep-jpeg", false}, [](BatchOptions& o, const QString&, QString&) { o.output.keepJpeg = true; return true; }},
    {{0, "dry-run", false}, [](BatchOptions& o, const QString&, QString&) { o.dryRun = true; return true; }},
    {{'h', "help", false}, [](BatchOptions& o, const QString&, QString&) { o.help = true; return true; }},
    {{0, "version", false}, [](BatchOptions& o, const QString&, QString&) { o.version = true; return true; }},
};

QString OptionKey(const CommandLineOption& name)
{
    return name.longName != nullptr ? QString::fromLatin1(name.longName) : QString(QLatin1Char(name.shortName));
}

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
    if (options.caption) {
        if (operands.isEmpty()) {
            error = QStringLiteral("il manque les images à légender");
            return std::nullopt;
        }
        options.overlay.look.textFields = true;
        if (const std::optional<QString> unknown = UnknownField(*options.caption)) {
            error = DescribeUnknownField(*unknown);
            return std::nullopt;
        }
        options.images = operands;
        return options;
    }
    if (operands.size() != 1) {
        error = operands.isEmpty() ? QStringLiteral("il manque le fichier liste")
                                   : QStringLiteral("un seul fichier liste est attendu");
        return std::nullopt;
    }
    options.listFilePath = operands.front();
    return options;
}

std::vector<ShownSetting> ShownTextSettings(const BatchOptions& options)
{
    std::vector<ShownSetting> settings;
    for (const Option& option : kOptions) {
        if (option.shown != nullptr)
            settings.push_back({OptionKey(option.name), option.shown(options)});
    }
    return settings;
}

QString BatchUsage()
{
    return QStringLiteral(
        "Usage : glyphane-batch [-x TEXTE] [-y TEXTE] [-s TEXTE] [-c #RRVVBB]\n"
        "                       [--anchor POINT] [--outline LARGEUR[,#RRVVBB]] [--shadow]\n"
        "                       [--box #RRVVBB[AA]] [--opacity POURCENTAGE] [-j N]\n"
        "                       [--max-memory TAILLE] [--shard K/N] [--strip-metadata]\n"
        "                       [--compression NIVEAU] [--keep-jpeg] [--fields]\n"
        "                       [--output-dir DOSSIER] [--dry-run] FICHIER_LISTE\n"
        "       glyphane-batch [OPTIONS] --caption TEXTE IMAGE...\n"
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
        "Options :\n"
        "  -x TEXTE     position x du texte en pixels, depuis le point d'ancrage vers\n"
        "               l'intérieur de l'image (défaut : 10)\n"
        "  -y TEXTE     position y du texte en pixels, de même (défaut : 10)\n"
        "  -s TEXTE     taille du texte en points (défaut : 8) ; suivie de %, hauteur\n"
        "               du texte en pourcentage du petit côté de chaque image\n"
        "               (par exemple 3%), quelle que soit sa résolution\n"
        "  -c #RRVVBB   couleur du texte, rouge en premier (défaut : #AAAAAA)\n"
        "  --anchor POINT\n"
        "               point de l'image d'où comptent x et y, auquel le cadre du\n"
        "               texte s'aligne : top-left, top, top-right, left, center, right,\n"
        "               bottom-left, bottom ou bottom-right (défaut : top-left)\n"
        "  --outline LARGEUR[,#RRVVBB]\n"
        "               contour autour des lettres, LARGEUR pixels vers l'extérieur,\n"
        "               de plus de 0 à 1000 (couleur par défaut : noir)\n"
        "  --shadow     ombre portée noire, décalée et adoucie en proportion du texte\n"
        "  --box #RRVVBB[AA]\n"
        "               fond derrière le texte, de cette couleur et de l'opacité AA\n"
        "               (00 à FF, défaut : FF), avec une marge d'un sixième de hauteur\n"
        "  --opacity POURCENTAGE\n"
        "               opacité du texte, de son contour et de son ombre, de 0 à 100\n"
        "               (défaut : 100)\n"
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
        "  --keep-jpeg  écrit une image JPEG en JPEG (« _txt.jpg ») : seuls les blocs\n"
        "               sous le texte sont codés à nouveau, le reste de la photo et ses\n"
        "               métadonnées restent tels quels ; les autres images, et un JPEG\n"
        "               CMJN, en PNG\n"
        "  --caption TEXTE\n"
        "               légende chaque IMAGE nommée de TEXTE, avec ses champs, au lieu\n"
        "               de lire un fichier liste ; un chemin peut contenir des espaces\n"
        "  --fields     remplit les champs des textes du fichier liste (sinon ils sont\n"
        "               écrits tels quels, accolades comprises)\n"
        "  --output-dir DOSSIER\n"
        "               écrit les images dans DOSSIER plutôt qu'à côté des originaux,\n"
        "               en gardant leurs dossiers sous lui à partir du dossier commun\n"
        "               à toutes les images de la liste ; les dossiers manquants sont\n"
        "               créés\n"
        "  --dry-run    lit la liste et affiche chaque paire en JSON, sans rien écrire\n"
        "               (avec --shard, celles de la part seulement) ; les réglages du\n"
        "               texte, en une ligne JSON, et le nombre de paires vont sur la\n"
        "               sortie d'erreur\n"
        "  -h, --help   affiche cette aide\n"
        "  --version    affiche la version\n"
        "\n"
        "Une option longue s'écrit aussi --option=VALEUR, une option courte -jVALEUR.\n"
        "\n"
        "Code de sortie : 0 si toutes les images ont été écrites, 1 si certaines ne l'ont\n"
        "pas été, 2 en cas d'erreur d'usage (un champ inconnu aussi) ou de fichier liste\n"
        "illisible, 128 + n si le signal n l'a interrompu (Ctrl+C : 130).\n");
}

QString BatchVersion()
{
    return QStringLiteral("glyphane-batch " GLYPHANE_VERSION "\n");
}
