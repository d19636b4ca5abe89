/*
 * Turns the batch program's command line into a BatchOptions, or into a French message saying what
 * is wrong. One table of rows drives it: a row gives an option's names, its help, the function
 * that reads its value and, for some, the function that shows the setting back. ParseBatchOptions
 * hands the rows' names to ReadCommandLine, lets Apply run the matching row's setter on each item,
 * then checks the operands, which depend on the kind of run. Setters write to the options only
 * once the value has passed its parser, so a refusal leaves them as they were.
 */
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
    // Stays at 255, fully opaque, when the text carries no AA.
    std::uint8_t alpha = 255;
};

// Accepts exactly six hexadecimal digits after the #, or eight where `withAlpha`. Short forms such
// as "#FFF" and colour names give nothing.
std::optional<WebColor> ParseWebColor(const QString& text, bool withAlpha = false)
{
    static const QRegularExpression kWebColor(
        QStringLiteral("^#([0-9A-Fa-f]{2})([0-9A-Fa-f]{2})([0-9A-Fa-f]{2})([0-9A-Fa-f]{2})?$"));
    const QRegularExpressionMatch match = kWebColor.match(text);
    // The pattern takes the fourth pair whether or not the caller wants one, so it is refused
    // here: "#00000080" is a box colour with alpha 128, but not a text colour.
    if (!match.hasMatch() || (!withAlpha && match.hasCaptured(4)))
        return std::nullopt;
    // The conversion needs no check of its own, since the pattern has let through only two
    // hexadecimal digits, at most 255.
    const auto channel = [&](int index) { return static_cast<std::uint8_t>(match.captured(index).toUInt(nullptr, 16)); };
    return WebColor{MakeColorRef(channel(1), channel(2), channel(3)), match.hasCaptured(4) ? channel(4) : std::uint8_t{255}};
}

// The inverse of ParseWebColor for a colour without opacity. A ColorRef keeps red in its lowest
// byte, so the bytes are read from the bottom up: 0x0080FF gives FF, 80, 00, hence "#FF8000".
QString WebColorText(ColorRef color)
{
    return QStringLiteral("#%1%2%3")
        .arg(color & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((color >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((color >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

// The name must match in full and in case: "Top" or a shortened name gives nothing.
std::optional<TextAnchor> ParseAnchor(const QString& text)
{
    for (const AnchorName& name : kAnchorNames) {
        if (text == QLatin1String(name.option))
            return name.anchor;
    }
    return std::nullopt;
}

// The anchors' names in their order, "top-left, top, ..." with `beforeLast`
// between the last two.
QString AnchorOptions(const QString& beforeLast)
{
    QStringList names;
    for (const AnchorName& name : kAnchorNames)
        names.append(QLatin1String(name.option));
    // Taking the last name off needs at least one entry in kAnchorNames. It is joined separately
    // so that the help can end the list with " ou " and the error message with a plain comma.
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + beforeLast + last;
}

// "WIDTH" or "WIDTH,#RRVVBB": pixels, a decimal with a point, more than 0 and at most kWidestOutline.
std::optional<TextLook> ParseOutline(const QString& text, TextLook look)
{
    // The second group takes whatever follows the comma, even nothing, and leaves its checking to
    // ParseWebColor. "2," therefore matches here but is refused below, as an empty text is no
    // colour.
    static const QRegularExpression kOutline(QStringLiteral("^([0-9]+(?:\\.[0-9]+)?)(?:,(.*))?$"));
    const QRegularExpressionMatch match = kOutline.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const double width = match.captured(1).toDouble();
    // Written as a negated range so that whatever is not clearly inside it is refused. "0" fails
    // too: leaving the option out is how to have no outline.
    if (!(width > 0 && width <= kWidestOutline))
        return std::nullopt;
    look.outlineWidth = static_cast<float>(width);
    // Black is put back before the colour is looked for, so that "--outline 2,#FFFFFF --outline 3"
    // ends with a black outline of 3 pixels and not a white one carried over from the first.
    look.outlineColor = 0;
    if (match.hasCaptured(2)) {
        const std::optional<WebColor> color = ParseWebColor(match.captured(2));
        if (!color)
            return std::nullopt;
        look.outlineColor = color->color;
    }
    // `look` is this function's own copy, so the caller's look is untouched on the failed paths,
    // and the parts of it other than the outline come back as they were given.
    return look;
}

// "PERCENT" or "PERCENT%", a whole number from 0 to kFullOpacity.
std::optional<int> ParseOpacity(const QString& text)
{
    static const QRegularExpression kOpacity(QStringLiteral("^([0-9]{1,3})%?$"));
    const QRegularExpressionMatch match = kOpacity.match(text);
    // -1 stands for a text that does not match, so one range test refuses both that and numbers
    // such as 101, which three digits allow. "80" and "80%" both give 80.
    const int percent = match.hasMatch() ? match.captured(1).toInt() : -1;
    if (percent < 0 || percent > kFullOpacity)
        return std::nullopt;
    return percent;
}

// The most images --jobs takes to caption at once.
constexpr uint kMostJobs = 1024;

std::optional<unsigned> ParseJobs(const QString& text)
{
    bool ok = false;
    const uint jobs = text.toUInt(&ok);
    // `ok` is false for a text that is no number, for a negative one and for one too large for a
    // uint. Zero is refused apart, as it converts well but would mean no job at all.
    if (!ok || jobs == 0 || jobs > kMostJobs)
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
    // Each unit is worth ten more bits than the one before: K is 10, M is 20, G is 30. The empty
    // unit needs its own case because indexOf finds an empty text at 0, which would make plain
    // bytes count as KiB.
    const int shift = unit.isEmpty() ? 0 : 10 * static_cast<int>(QStringLiteral("KMG").indexOf(unit) + 1);
    // The limit is shifted down rather than the number up, since the bits lost in an overflowing
    // shift could no longer be seen. With G, the largest number taken is 17179869183, which is 2
    // to the power 34 less one.
    if (!ok || number == 0 || number > std::numeric_limits<std::uint64_t>::max() >> shift)
        return std::nullopt;
    // "1500M" gives 1500 shifted by 20 bits, 1572864000 bytes.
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
    // The two flags catch digits too many for an unsigned. A count of zero needs no test of its
    // own: `number` is at least 1 by then, hence greater than it, so "1/0" is refused like "3/2".
    if (!numberOk || !countOk || share.number == 0 || share.number > share.count)
        return std::nullopt;
    return share;
}

// Like the other setters, has the signature the table's rows call: true once the value is stored,
// or false with `error` filled and `options` unchanged.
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
    // Digits alone can still be too many: a 1 followed by 39 zeros is a finite double but above
    // the largest float, about 3.4e38, and several hundred digits overflow the double itself.
    return std::isfinite(number) && std::fabs(number) <= std::numeric_limits<float>::max();
}

const QString kDecimalExpected = QStringLiteral("attendu un nombre décimal, avec un point pour les décimales");

// Shared by -x and -y, which differ only in the field written and the axis named in the message.
bool SetPosition(QString& field, const char* axis, const QString& value, QString& error)
{
    if (!IsDecimalNumber(value)) {
        // The three texts go in through a single arg call, which does not look for markers in what
        // it has just inserted. With chained calls, a typed value such as "%3" would be taken for
        // a place to fill.
        error = QStringLiteral("position %1 invalide « %2 » : %3 (par exemple 10, -3 ou 12.5)")
                    .arg(QLatin1String(axis), value, kDecimalExpected);
        return false;
    }
    // The text is kept as typed, not the number, because the overlay's fields hold text.
    // ShownTextSettings then shows the same digits back.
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
    // Only one percent sign is cut off, so "3%%" leaves "3%", which is no number, and "%" alone
    // leaves an empty text. Both are refused.
    const QString number = percent ? value.chopped(1) : value;
    if (!IsDecimalNumber(number)) {
        error = QStringLiteral("taille invalide « %1 » : %2, suivi ou non de % (par exemple 8, 10.5 ou 3%)")
                    .arg(value, kDecimalExpected);
        return false;
    }
    options.overlay.textSizeText = number;
    // The unit is written each time, also for points, so that "-s 3% -s 8" means 8 points and not
    // 8 percent.
    options.overlay.look.sizeUnit = percent ? SizeUnit::kPercentOfShorterSide : SizeUnit::kPoints;
    return true;
}

bool SetAnchor(BatchOptions& options, const QString& value, QString& error)
{
    const std::optional<TextAnchor> anchor = ParseAnchor(value);
    if (!anchor) {
        error = QStringLiteral("ancre invalide « %1 » : attendue parmi %2").arg(value, AnchorOptions(QStringLiteral(", ")));
        return false;
    }
    options.overlay.look.anchor = *anchor;
    return true;
}

bool SetOutline(BatchOptions& options, const QString& value, QString& error)
{
    // The parser starts from the current look and returns it with the outline changed, so options
    // read earlier, such as the colour or the anchor, survive the assignment of the whole look
    // below.
    const std::optional<TextLook> look = ParseOutline(value, options.overlay.look);
    if (!look) {
        error = QStringLiteral("contour invalide « %1 » : attendu une largeur en pixels, de plus de 0 à %2, "
                               "suivie ou non d'une virgule et d'une couleur #RRVVBB (par exemple 2 ou 1.5,#FFFFFF)")
                    .arg(value, QString::number(kWidestOutline));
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
    // The option both turns the box on and sets its colour. The opacity is written even when AA is
    // absent, as 255, so a repeated --box keeps nothing of the earlier one.
    options.overlay.look.box = true;
    options.overlay.look.boxColor = color->color;
    options.overlay.look.boxAlpha = color->alpha;
    return true;
}

bool SetOpacity(BatchOptions& options, const QString& value, QString& error)
{
    const std::optional<int> opacity = ParseOpacity(value);
    if (!opacity) {
        error = QStringLiteral("opacité invalide « %1 » : attendu un pourcentage entier de 0 à %2")
                    .arg(value, QString::number(kFullOpacity));
        return false;
    }
    options.overlay.look.opacity = *opacity;
    return true;
}

bool SetJobs(BatchOptions& options, const QString& value, QString& error)
{
    const std::optional<unsigned> jobs = ParseJobs(value);
    if (!jobs) {
        error = QStringLiteral("nombre de tâches invalide « %1 » : attendu un entier de 1 à %2")
                    .arg(value, QString::number(kMostJobs));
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
    // The names are compared in full and in case, and the message below repeats them by hand: a
    // level added to the table must be added there too.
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
    // An empty value can reach this point, for instance from "--output-dir=", and is refused
    // rather than stored as a folder.
    if (value.isEmpty()) {
        error = QStringLiteral("dossier de sortie vide");
        return false;
    }
    options.output.outputFolder = value;
    return true;
}

// Gives the outline in the form --outline reads, for example "1.5,#FFFFFF", or a JSON null when
// the width is not above 0, which tells no outline from a black one.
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
    // The opacity is written even when it is full, so a box given as "#000000" is shown as
    // "#000000FF". An alpha of 128 gives "80".
    return WebColorText(look.boxColor) + QStringLiteral("%1").arg(look.boxAlpha, 2, 16, QLatin1Char('0')).toUpper();
}

// What the settings start at, for the help to say so rather than repeat it.
const OverlayFields kStart;

// The long name wins where a row has both. A row must have at least one of them, since the short
// name is used without a check when the long one is null.
QString OptionName(const BatchOption& option)
{
    return option.longName != nullptr ? QString::fromLatin1(option.longName) : QString(QLatin1Char(option.shortName));
}

} // namespace

// The options, read by the system's getopt_long (ReadCommandLine); the messages
// are this program's own, in French, where QCommandLineParser's are English.
std::span<const BatchOption> BatchOptionRows()
{
    // The table is built on the first call and its help texts read kStart, which must be
    // constructed by then, so call this from main onwards and not from another file's static
    // initialiser. A null value name means the option takes no value. A row that leaves out its
    // last function has nothing to show, and ShownTextSettings skips it. The order of the rows is
    // that of the settings shown.
    static const BatchOption kRows[] = {
        {'x', nullptr, "TEXTE", InSynopsis::kListRun,
         QStringLiteral("position x du texte en pixels, depuis le point d'ancrage vers l'intérieur de l'image "
                        "(défaut : %1)").arg(kStart.posXText),
         SetPosX, [](const BatchOptions& o) { return QJsonValue(o.overlay.posXText); }},
        {'y', nullptr, "TEXTE", InSynopsis::kListRun,
         QStringLiteral("position y du texte en pixels, de même (défaut : %1)").arg(kStart.posYText),
         SetPosY, [](const BatchOptions& o) { return QJsonValue(o.overlay.posYText); }},
        {'s', nullptr, "TEXTE", InSynopsis::kListRun,
         QStringLiteral("taille du texte en points (défaut : %1) ; suivie de %, hauteur du texte en pourcentage du "
                        "petit côté de chaque image (par exemple 3%), quelle que soit sa résolution")
             .arg(kStart.textSizeText),
         SetSize,
         [](const BatchOptions& o) {
             // SetSize stored the number without its sign and the unit apart. Here they are joined
             // again, so "3%" comes back as "3%" and not as 3 points.
             const bool percent = o.overlay.look.sizeUnit == SizeUnit::kPercentOfShorterSide;
             return QJsonValue(o.overlay.textSizeText + (percent ? QStringLiteral("%") : QString()));
         }},
        {'c', nullptr, "#RRVVBB", InSynopsis::kListRun,
         QStringLiteral("couleur du texte, rouge en premier (défaut : %1)").arg(WebColorText(kStart.look.textColor)),
         SetColor, [](const BatchOptions& o) { return QJsonValue(WebColorText(o.overlay.look.textColor)); }},
        {0, "anchor", "POINT", InSynopsis::kListRun,
         QStringLiteral("point de l'image d'où comptent x et y, auquel le cadre du texte s'aligne : %1 (défaut : %2)")
             .arg(AnchorOptions(QStringLiteral(" ou ")), QLatin1String(NameOfAnchor(kStart.look.anchor).option)),
         SetAnchor,
         [](const BatchOptions& o) { return QJsonValue(QLatin1String(NameOfAnchor(o.overlay.look.anchor).option)); }},
        {0, "outline", "LARGEUR[,#RRVVBB]", InSynopsis::kListRun,
         QStringLiteral("contour autour des lettres, LARGEUR pixels vers l'extérieur, de plus de 0 à %1 "
                        "(couleur par défaut : noir)").arg(kWidestOutline),
         SetOutline, ShownOutline},
        {0, "shadow", nullptr, InSynopsis::kListRun,
         QStringLiteral("ombre portée noire, décalée et adoucie en proportion du texte"),
         [](BatchOptions& o, const QString&, QString&) { o.overlay.look.shadow = true; return true; },
         [](const BatchOptions& o) { return QJsonValue(o.overlay.look.shadow); }},
        {0, "box", "#RRVVBB[AA]", InSynopsis::kListRun,
         QStringLiteral("fond derrière le texte, de cette couleur et de l'opacité AA (00 à FF, défaut : FF), avec "
                        "une marge d'un sixième de hauteur"),
         SetBox, ShownBox},
        {0, "opacity", "POURCENTAGE", InSynopsis::kListRun,
         QStringLiteral("opacité du texte, de son contour et de son ombre, de 0 à %1 (défaut : %2)")
             .arg(kFullOpacity).arg(kStart.look.opacity),
         SetOpacity, [](const BatchOptions& o) { return QJsonValue(o.overlay.look.opacity); }},
        {'j', "jobs", "N", InSynopsis::kListRun,
         QStringLiteral("traite N images à la fois (défaut : le nombre de cœurs) ; les fichiers écrits sont les "
                        "mêmes qu'une image à la fois"),
         SetJobs},
        {0, "max-memory", "TAILLE", InSynopsis::kListRun,
         QStringLiteral("mémoire que les images en cours peuvent occuper ensemble, chacune comptée pour son image "
                        "décodée et ce que la décoder et l'écrire en PNG y ajoutent, d'après ce que son en-tête "
                        "déclare ; en octets, ou suivie de K, M ou G (par exemple 1500M ou 2G) ; une image qui la "
                        "dépasse seule est traitée seule (défaut : les trois quarts de la mémoire disponible)"),
         SetMaxMemory},
        {0, "shard", "K/N", InSynopsis::kListRun,
         QStringLiteral("ne traite que la part K des N parts de la liste, pour répartir une liste entre N machines : "
                        "les N parts écrivent ensemble les mêmes fichiers qu'un seul traitement de toute la liste ; "
                        "les numéros de paire restent ceux de la liste"),
         SetShare},
        {0, "strip-metadata", nullptr, InSynopsis::kListRun,
         QStringLiteral("n'écrit que ce que l'image demande (son profil de couleurs et sa résolution) et le texte "
                        "incrusté, sans les métadonnées de la photo (EXIF, XMP, IPTC, commentaires) : ni date, ni "
                        "appareil, ni lieu, ni auteur (défaut : elles sont gardées)"),
         [](BatchOptions& o, const QString&, QString&) { o.output.keepMetadata = false; return true; }},
        {0, "compression", "NIVEAU", InSynopsis::kListRun,
         QStringLiteral("fast : le moins de temps de calcul, fichiers plus gros ; small : les fichiers les plus "
                        "petits, plus de temps de calcul ; default : entre les deux (défaut) ; les pixels sont les "
                        "mêmes à chaque niveau"),
         SetCompression},
        {0, "keep-jpeg", nullptr, InSynopsis::kListRun,
         QStringLiteral("écrit une image JPEG en JPEG (« _txt.jpg ») : seuls les blocs sous le texte sont codés à "
                        "nouveau, le reste de la photo et ses métadonnées restent tels quels ; les autres images, et "
                        "un JPEG CMJN, en PNG"),
         [](BatchOptions& o, const QString&, QString&) { o.output.keepJpeg = true; return true; }},
        {0, "caption", "TEXTE", InSynopsis::kCaptionRun,
         QStringLiteral("légende chaque IMAGE nommée de TEXTE, avec ses champs, au lieu de lire un fichier liste ; "
                        "un chemin peut contenir des espaces"),
         [](BatchOptions& o, const QString& v, QString&) { o.caption = v; return true; }},
        {0, "fields", nullptr, InSynopsis::kListRun,
         QStringLiteral("remplit les champs des textes du fichier liste (sinon ils sont écrits tels quels, "
                        "accolades comprises)"),
         [](BatchOptions& o, const QString&, QString&) { o.overlay.look.textFields = true; return true; },
         [](const BatchOptions& o) { return QJsonValue(o.overlay.look.textFields); }},
        {0, "output-dir", "DOSSIER", InSynopsis::kListRun,
         QStringLiteral("écrit les images dans DOSSIER plutôt qu'à côté des originaux, en gardant leurs dossiers "
                        "sous lui à partir du dossier commun à toutes les images de la liste ; les dossiers manquants "
                        "sont créés"),
         SetOutputFolder},
        {0, "dry-run", nullptr, InSynopsis::kListRun,
         QStringLiteral("lit la liste et affiche chaque paire en JSON, sans rien écrire (avec --shard, celles de la "
                        "part seulement) ; les réglages du texte, en une ligne JSON, et le nombre de paires vont sur "
                        "la sortie d'erreur"),
         [](BatchOptions& o, const QString&, QString&) { o.dryRun = true; return true; }},
        {'h', "help", nullptr, InSynopsis::kNone, QStringLiteral("affiche cette aide"),
         [](BatchOptions& o, const QString&, QString&) { o.help = true; return true; }},
        {0, "version", nullptr, InSynopsis::kNone, QStringLiteral("affiche la version"),
         [](BatchOptions& o, const QString&, QString&) { o.version = true; return true; }},
    };
    // The rows live as long as the program, so the span, and references taken from it, stay valid
    // after the call.
    return kRows;
}

namespace {

// Keeps the order of the rows, without skipping any: Apply uses the position of an option in this
// list as an index into the table.
std::vector<CommandLineOption> OptionNames()
{
    std::vector<CommandLineOption> names;
    for (const BatchOption& option : BatchOptionRows())
        names.push_back({option.shortName, option.longName, option.valueName != nullptr});
    return names;
}

// getopt_long refuses a long option shortened so far that several begin so, as
// it refuses one it does not know: the user learns which they may have meant.
QString DescribeRefusedOption(const QString& typed)
{
    // Keeps what lies between the dashes and the first equals sign: "--out=3" gives "out". A short
    // option gives an empty prefix, which the loop must not compare, because every name begins
    // with an empty text.
    const QString prefix = typed.startsWith(QLatin1String("--")) ? typed.mid(2).section(QLatin1Char('='), 0, 0)
                                                                 : QString();
    QStringList candidates;
    for (const BatchOption& option : BatchOptionRows()) {
        if (!prefix.isEmpty() && option.longName != nullptr && QLatin1String(option.longName).startsWith(prefix))
            candidates.append(QStringLiteral("--") + QLatin1String(option.longName));
    }
    // Two names are needed for an ambiguity. "--out" finds --outline and --output-dir and the
    // message offers both, whereas a single find or none is reported as an unknown option.
    if (candidates.size() < 2)
        return QStringLiteral("option inconnue « %1 »").arg(typed);
    // The last candidate is taken off so that "ou" comes before it: "--s" gives "--shadow, --shard
    // ou --strip-metadata", in the order of the table.
    const QString last = candidates.takeLast();
    return QStringLiteral("option ambiguë « %1 » : %2 ou %3").arg(typed, candidates.join(QStringLiteral(", ")), last);
}

// Applies one item read from the command line; false, with `error` set, on a usage error.
bool Apply(const CommandLineItem& item, BatchOptions& options, QStringList& operands, QString& error)
{
    switch (item.kind) {
    case CommandLineItem::Kind::kOption:
        // The index is valid because OptionNames lists the same rows in the same order. Rows
        // without a value have setters that ignore the text.
        return BatchOptionRows()[item.option].set(options, item.text, error);
    case CommandLineItem::Kind::kOperand:
        operands.append(item.text);
        return true;
    case CommandLineItem::Kind::kUnknownOption:
        error = DescribeRefusedOption(item.text);
        return false;
    case CommandLineItem::Kind::kMissingValue:
        error = QStringLiteral("l'option « %1 » attend une valeur").arg(item.text);
        return false;
    case CommandLineItem::Kind::kUnwantedValue:
        // Only the name is quoted: "--shadow=1" is reported as "--shadow".
        error = QStringLiteral("l'option « %1 » n'attend pas de valeur").arg(item.text.section(QLatin1Char('='), 0, 0));
        return false;
    }
    // Reached only if `kind` holds none of the values above. It then counts as a refusal, with
    // `error` left as it was.
    return false;
}

} // namespace

std::optional<BatchOptions> ParseBatchOptions(const QStringList& arguments, QString& error)
{
    BatchOptions options;
    // Set before the arguments are read, so that --jobs replaces it.
    options.jobs = CoreCount();
    QStringList operands;
    // Items are applied from first to last, so a repeated option keeps its last value. The first
    // refusal ends the reading, and its message is the one the user gets.
    for (const CommandLineItem& item : ReadCommandLine(arguments, OptionNames())) {
        if (!Apply(item, options, operands, error))
            return std::nullopt;
    }
    // Comes before the operand checks so that --help works without a list file. It comes after the
    // loop, however, so a bad option elsewhere on the line is still refused.
    if (options.help || options.version)
        return options;
    // Tests whether --caption was given, not whether its text is empty: an empty caption still
    // makes the operands images rather than a list file.
    if (options.caption) {
        if (operands.isEmpty()) {
            error = QStringLiteral("il manque les images à légender");
            return std::nullopt;
        }
        // A caption has its fields filled whether or not --fields was given, and this must hold
        // for ShownTextSettings too, which reads the same flag.
        options.overlay.look.textFields = true;
        // The caption is the same for the images named, so a misspelt field is reported once,
        // here, as a usage error. Texts in a list file are not looked at by this function.
        if (const std::optional<QString> unknown = UnknownField(*options.caption)) {
            error = DescribeUnknownField(*unknown);
            return std::nullopt;
        }
        options.images = operands;
        return options;
    }
    // A list run takes exactly one operand. A path with a space left unquoted in the shell arrives
    // as two and gets the second message.
    if (operands.size() != 1) {
        error = operands.isEmpty() ? QStringLiteral("il manque le fichier liste")
                                   : QStringLiteral("un seul fichier liste est attendu");
        return std::nullopt;
    }
    options.listFilePath = operands.front();
    return options;
}

// Lists the settings that have a function to show them, in table order and at their current
// values, defaults included. Options about the run itself, such as --jobs or --output-dir, have
// none and stay out.
std::vector<ShownSetting> ShownTextSettings(const BatchOptions& options)
{
    std::vector<ShownSetting> settings;
    for (const BatchOption& option : BatchOptionRows()) {
        if (option.shown != nullptr)
            settings.push_back({OptionName(option), option.shown(options)});
    }
    return settings;
}

QString BatchVersion()
{
    // The version is joined to the text by the compiler, so GLYPHANE_VERSION must be defined as a
    // string literal. The line break is part of the result, so the caller need not add one.
    return QStringLiteral("glyphane-batch " GLYPHANE_VERSION "\n");
}
