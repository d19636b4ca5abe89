/*
 * Checks glyphane-batch from two sides. The first tests hand argument lists straight to
 * ParseBatchOptions and compare the options, or the French message of a refusal, with tables of
 * cases. The others run the built program through Batch() in a temporary folder and look at its
 * exit status, its two output streams and the files it leaves. The statuses they hold it to are 0
 * for success, 1 when a pair failed, 2 when the run could not be done as asked, and 128 plus the
 * signal's number when interrupted. The last fixtures signal or kill a run while it is writing
 * large images.
 */
#include "support/printers.h"
#include "support/image_fixtures.h"
#include "metadata_fixtures.h"

#include "cli/batch_options.h"
#include "cli/batch_usage.h"
#include "batch_outcome.h"
#include "glyphane/pair_preview.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdint>
#include <map>
#include <optional>

#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One command line and the options it must give. The members from jobs on have defaults, so a row
// states them only when its arguments change them. Rows are filled by position: to reach a late
// member, a row must write out those before it, as StripMetadata does with 0, std::nullopt, {} and
// the list's name.
struct OptionsCase {
    const char* name;
    QStringList arguments;
    // The texts as typed, not numbers: "+.5" and "7." must come back with their sign and their
    // bare point, not as 0.5 and 7.
    QString posX, posY, size;
    // Red is in the low byte, so the digits look swapped beside the option's: "#FF8000" is
    // expected as 0x0080FF and "#00ff10" as 0x10FF00.
    ColorRef color;
    bool dryRun;
    unsigned jobs = 0;  // 0: as many as the machine has cores
    // Empty means that no limit was given, which the parser must report as such and not as some
    // large number.
    std::optional<std::uint64_t> maxMemory = std::nullopt;
    // The default must be equal to the share 1/1, the whole list: LongOptionAbbreviated passes
    // "--shar 1/1" and leaves this member out.
    RunShare share = {};
    const char* listFile = "l.txt";
    bool keepMetadata = true;
    Compression compression = Compression::kDefault;
    bool keepJpeg = false;
};

// googletest finds PrintTo through the argument's type, so it has to stay in the same namespace as
// the struct. Without it a failing row would be shown as a dump of its bytes instead of its name.
void PrintTo(const OptionsCase& optionsCase, std::ostream* out) { *out << optionsCase.name; }

// The rows cover the ways a value can be given: apart, attached to a short option, after an equals
// sign, and with the long name shortened as far as it stays unique. Memory units are powers of
// 1024, so 1500M is 1500 shifted left by 20 bits. MaxMemoryLargest is the last whole number of G
// that fits in 64 bits: 17179869183 is 2^34 - 1, and shifted by 30 it gives 2^64 - 2^30. One more
// G would be 2^64, which the table of wrong usages refuses.
const OptionsCase kOptionsCases[] = {
    {"Defaults", {"l.txt"}, "10", "10", "8", 0xAAAAAA, false},
    {"AllValues", {"-x", "12.5", "-y", "-3", "-s", "14", "-c", "#FF8000", "l.txt"}, "12.5", "-3", "14", 0x0080FF, false},
    {"SignedAndPointedNumbers", {"-x", "+.5", "-y", "7.", "-s", "-5", "l.txt"}, "+.5", "7.", "-5", 0xAAAAAA, false},
    {"LowerCaseColour", {"-c", "#00ff10", "l.txt"}, "10", "10", "8", 0x10FF00, false},
    {"DryRunAfterTheList", {"l.txt", "--dry-run"}, "10", "10", "8", 0xAAAAAA, true},
    {"DashDashEndsOptions", {"--", "-l.txt"}, "10", "10", "8", 0xAAAAAA, false, 0, std::nullopt, {}, "-l.txt"},
    {"Jobs", {"-j", "3", "l.txt"}, "10", "10", "8", 0xAAAAAA, false, 3},
    {"JobsLong", {"l.txt", "--jobs", "1"}, "10", "10", "8", 0xAAAAAA, false, 1},
    {"MaxMemoryInBytes", {"--max-memory", "123456789", "l.txt"}, "10", "10", "8", 0xAAAAAA, false, 0, 123456789},
    {"MaxMemoryInK", {"--max-memory", "64K", "l.txt"}, "10", "10", "8", 0xAAAAAA, false, 0, 64 << 10},
    {"MaxMemoryInM", {"--max-memory", "1500M", "l.txt"}, "10", "10", "8", 0xAAAAAA, false, 0, 1500ull << 20},
    {"MaxMemoryInLowerCaseG", {"l.txt", "--max-memory", "2g"}, "10", "10", "8", 0xAAAAAA, false, 0, 2ull << 30},
    {"MaxMemoryLargest", {"--max-memory", "17179869183G", "l.txt"}, "10", "10", "8", 0xAAAAAA, false, 0,
     17179869183ull << 30},
    {"ValuesAttachedToShortOptions", {"-x12.5", "-y-3", "-s0", "-c#FF8000", "-j2", "l.txt"}, "12.5", "-3", "0",
     0x0080FF, false, 2},
    {"LongOptionsWithEquals", {"--jobs=3", "--max-memory=2G", "--shard=2/5", "l.txt"}, "10", "10", "8", 0xAAAAAA,
     false, 3, 2ull << 30, {2, 5}},
    {"LongOptionAbbreviated", {"--dry", "--shar", "1/1", "l.txt"}, "10", "10", "8", 0xAAAAAA, true},
    {"ValueThatLooksLikeAnOption", {"-x", "-5", "l.txt"}, "-5", "10", "8", 0xAAAAAA, false},
    {"Shard", {"l.txt", "--shard", "4/4"}, "10", "10", "8", 0xAAAAAA, false, 0, std::nullopt, {4, 4}},
    {"DashListAfterDashDash", {"-j", "2", "--", "-l.txt", }, "10", "10", "8", 0xAAAAAA, false, 2, std::nullopt, {},
     "-l.txt"},
    {"StripMetadata", {"--strip-metadata", "l.txt"}, "10", "10", "8", 0xAAAAAA, false, 0, std::nullopt, {}, "l.txt",
     false},
    {"StripMetadataAbbreviated", {"l.txt", "--st"}, "10", "10", "8", 0xAAAAAA, false, 0, std::nullopt, {}, "l.txt",
     false},
    {"CompressionFast", {"--compression", "fast", "l.txt"}, "10", "10", "8", 0xAAAAAA, false, 0, std::nullopt, {},
     "l.txt", true, Compression::kFast},
    {"CompressionSmallWithEquals", {"--compression=small", "l.txt"}, "10", "10", "8", 0xAAAAAA, false, 0,
     std::nullopt, {}, "l.txt", true, Compression::kSmall},
    {"CompressionDefaultAbbreviated", {"l.txt", "--comp", "default"}, "10", "10", "8", 0xAAAAAA, false, 0,
     std::nullopt, {}, "l.txt", true, Compression::kDefault},
    {"CompressionLastOneCounts", {"--compression", "small", "--compression", "fast", "l.txt"}, "10", "10", "8",
     0xAAAAAA, false, 0, std::nullopt, {}, "l.txt", true, Compression::kFast},
    {"KeepJpeg", {"--keep-jpeg", "l.txt"}, "10", "10", "8", 0xAAAAAA, false, 0, std::nullopt, {}, "l.txt", true,
     Compression::kDefault, true},
    {"KeepJpegAbbreviated", {"l.txt", "--keep"}, "10", "10", "8", 0xAAAAAA, false, 0, std::nullopt, {}, "l.txt", true,
     Compression::kDefault, true},
};

class ParseOptionsTest : public ::testing::TestWithParam<OptionsCase> {};

// Every member is compared in every row, those the row leaves at their defaults too, so an option
// that disturbs another's setting fails here.
TEST_P(ParseOptionsTest, ReadsTheFieldsTextsAsGiven)
{
    // Filled by the parser when it returns nothing; the assertion prints it, so a row refused by
    // mistake shows the user's message.
    QString error;
    const std::optional<BatchOptions> options = ParseBatchOptions(GetParam().arguments, error);
    ASSERT_TRUE(options) << error.toStdString();
    // Filled by position, so this line depends on the order in which OverlayFields declares its
    // members. What is not named here keeps its default, and the comparison covers that as well.
    const OverlayFields expected{GetParam().posX, GetParam().posY, GetParam().size, GetParam().color};
    EXPECT_EQ(options->overlay, expected);
    EXPECT_EQ(options->dryRun, GetParam().dryRun);
    // A row with 0 jobs expects the machine's own count, asked of Qt here at run time, because it
    // differs from one machine to the next.
    EXPECT_EQ(options->jobs, GetParam().jobs ? GetParam().jobs : unsigned(QThread::idealThreadCount()));
    EXPECT_EQ(options->maxMemory, GetParam().maxMemory);
    EXPECT_EQ(options->share, GetParam().share);
    EXPECT_EQ(options->listFilePath, GetParam().listFile);
    EXPECT_EQ(options->output.keepMetadata, GetParam().keepMetadata);
    EXPECT_EQ(options->output.compression, GetParam().compression);
    EXPECT_EQ(options->output.keepJpeg, GetParam().keepJpeg);
}

// Each row's name becomes part of its test's name. googletest accepts only letters, digits and
// underscores there and wants no name twice in one table, which is why the names are run together.
INSTANTIATE_TEST_SUITE_P(Arguments, ParseOptionsTest, ::testing::ValuesIn(kOptionsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A command line and the whole overlay it must give. The expected value names just the members the
// options change; the others stand at the defaults of OverlayFields, positions and size included.
struct LookCase {
    const char* name;
    QStringList arguments;
    OverlayFields expected;
};

void PrintTo(const LookCase& lookCase, std::ostream* out) { *out << lookCase.name; }

// A percent sign moves from the size's text to its unit: "3%" is the text "3" in
// kPercentOfShorterSide. LastSizeWins checks that the second -s takes the unit back too, since
// "12" after "3%" must not stay a percentage. The box's last two digits are its alpha in
// hexadecimal, so "#10203080" gives the colour 16, 32, 48 and the alpha 128. The outline widths
// are numbers a float holds exactly, such as 1.5, so they can be compared with ==.
const LookCase kLookCases[] = {
    {"SizeInPercent", {"-s", "3%", "l.txt"}, {.textSizeText = "3", .look = {.sizeUnit = SizeUnit::kPercentOfShorterSide}}},
    {"SizeInPercentWithDecimals", {"-s2.5%", "l.txt"}, {.textSizeText = "2.5", .look = {.sizeUnit = SizeUnit::kPercentOfShorterSide}}},
    {"LastSizeWins", {"-s", "3%", "-s", "12", "l.txt"}, {.textSizeText = "12"}},
    {"AnchorBottomRight", {"--anchor", "bottom-right", "l.txt"}, {.look = {.anchor = TextAnchor::kBottomRight}}},
    {"AnchorCenter", {"--anchor=center", "l.txt"}, {.look = {.anchor = TextAnchor::kCenter}}},
    {"AnchorTop", {"--anchor", "top", "l.txt"}, {.look = {.anchor = TextAnchor::kTop}}},
    {"AnchorLeft", {"--anchor", "left", "l.txt"}, {.look = {.anchor = TextAnchor::kLeft}}},
    {"OutlineBlackByDefault", {"--outline", "2", "l.txt"}, {.look = {.outlineWidth = 2}}},
    {"OutlineWithColour", {"--outline=1.5,#ff8000", "l.txt"},
     {.look = {.outlineWidth = 1.5f, .outlineColor = MakeColorRef(255, 128, 0)}}},
    {"OutlineLargest", {"--outline", "1000", "l.txt"}, {.look = {.outlineWidth = 1000}}},
    {"Shadow", {"--shadow", "l.txt"}, {.look = {.shadow = true}}},
    {"BoxOpaque", {"--box", "#102030", "l.txt"}, {.look = {.box = true, .boxColor = MakeColorRef(16, 32, 48)}}},
    {"BoxWithAlpha", {"--box", "#10203080", "l.txt"},
     {.look = {.box = true, .boxColor = MakeColorRef(16, 32, 48), .boxAlpha = 128}}},
    {"Opacity", {"--opacity", "40", "l.txt"}, {.look = {.opacity = 40}}},
    {"OpacityWithPercent", {"--opacity=0%", "l.txt"}, {.look = {.opacity = 0}}},
    {"All", {"--anchor", "bottom", "--outline", "3", "--shadow", "--box", "#FFFFFF", "--opacity", "90", "l.txt"},
     {.look = {.anchor = TextAnchor::kBottom,
               .outlineWidth = 3, .shadow = true, .box = true, .boxColor = MakeColorRef(255, 255, 255), .opacity = 90}}},
};

class ParseLookTest : public ::testing::TestWithParam<LookCase> {};

// The overlay is compared as a whole, so a look option that also moved the text or changed its
// size would fail, not just one that missed its own member.
TEST_P(ParseLookTest, SetsTheTextsPlaceAndLook)
{
    QString error;
    const std::optional<BatchOptions> options = ParseBatchOptions(GetParam().arguments, error);
    ASSERT_TRUE(options) << error.toStdString();
    EXPECT_EQ(options->overlay, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Arguments, ParseLookTest, ::testing::ValuesIn(kLookCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Some users' shells set POSIXLY_CORRECT, under which getopt_long would take an
// option after the list file for a second list file.
TEST(ParseOptions, OptionsAfterTheListStayOptionsUnderPosixlyCorrect)
{
    // Set for this process, since the parser is called in it and not in a child.
    qputenv("POSIXLY_CORRECT", "1");
    QString error;
    const std::optional<BatchOptions> options = ParseBatchOptions({"l.txt", "-j2", "--dry-run"}, error);
    // Taken away before the first assertion: ASSERT_TRUE leaves the test when it fails, and the
    // variable would then stay set for the tests that follow in this process.
    qunsetenv("POSIXLY_CORRECT");
    ASSERT_TRUE(options) << error.toStdString();
    EXPECT_EQ(options->jobs, 2u);
    EXPECT_TRUE(options->dryRun);
    EXPECT_EQ(options->listFilePath, "l.txt");
}

// A command line to refuse and the full message the user must read.
struct WrongUsageCase {
    const char* name;
    QStringList arguments;
    QString message;
};

void PrintTo(const WrongUsageCase& wrongUsage, std::ostream* out) { *out << wrongUsage.name; }

// This helper and those below write the messages out in full instead of taking them from the
// program, so that a change of wording there shows as a failure here. Each puts the refused value
// into the message just as it was typed.
QString MemoryError(const char* value)
{
    return QStringLiteral("taille de mémoire invalide « %1 » : attendu un nombre d'octets, "
                          "suivi ou non de K, M ou G (par exemple 1500M ou 2G)").arg(value);
}

QString CompressionError(const char* value)
{
    return QStringLiteral("compression invalide « %1 » : attendue fast, default ou small").arg(value);
}

QString OutlineError(const char* value)
{
    return QStringLiteral("contour invalide « %1 » : attendu une largeur en pixels, de plus de 0 à 1000, "
                          "suivie ou non d'une virgule et d'une couleur #RRVVBB (par exemple 2 ou 1.5,#FFFFFF)").arg(value);
}

QString AnchorError(const char* value)
{
    return QStringLiteral("ancre invalide « %1 » : attendue parmi top-left, top, top-right, left, center, right, "
                          "bottom-left, bottom, bottom-right").arg(value);
}

QString BoxError(const char* value)
{
    return QStringLiteral("fond invalide « %1 » : attendu sous la forme #RRVVBB ou #RRVVBBAA "
                          "(AA : opacité de 00 à FF)").arg(value);
}

QString OpacityError(const char* value)
{
    return QStringLiteral("opacité invalide « %1 » : attendu un pourcentage entier de 0 à 100").arg(value);
}

QString ShardError(const char* value)
{
    return QStringLiteral("part invalide « %1 » : attendue sous la forme K/N, K de 1 à N").arg(value);
}

QString PositionError(const char* axis, const char* value)
{
    // Both texts go in through one call of arg, which fills the two places in a single pass: a
    // value that itself held "%2" would not be taken for a place to fill.
    return QStringLiteral("position %1 invalide « %2 » : attendu un nombre décimal, avec un point pour les "
                          "décimales (par exemple 10, -3 ou 12.5)").arg(axis, value);
}

QString SizeError(const char* value)
{
    // arg replaces a percent sign followed by a digit. The signs in "de % (par" and "3%)" have
    // none after them and stay as they are.
    return QStringLiteral("taille invalide « %1 » : attendu un nombre décimal, avec un point pour les décimales, "
                          "suivi ou non de % (par exemple 8, 10.5 ou 3%)").arg(value);
}

// Several rows sit just past a limit. Forty nines pass the largest float, about 3.4e38, without an
// exponent, so they test the range apart from the spelling. 18446744073709551616 is 2^64 and
// 4294967296 is 2^32. Others settle how arguments are cut: after -x, "--" is the option's value
// and not the end of the options; "--jobs=" gives an empty value, not a missing one; and "-hq" is
// refused for its q although h comes first. The values "%2" must come back unfilled in the
// message.
const WrongUsageCase kWrongUsageCases[] = {
    {"PositionInLetters", {"-x", "abc", "l.txt"}, PositionError("x", "abc")},
    {"PositionWithAComma", {"-y", "12,5", "l.txt"}, PositionError("y", "12,5")},
    {"PositionEmpty", {"-x", "", "l.txt"}, PositionError("x", "")},
    {"PositionWithAnExponent", {"-y", "1e3", "l.txt"}, PositionError("y", "1e3")},
    {"PositionPastAFloat", {"-x", "1e400", "l.txt"}, PositionError("x", "1e400")},
    {"PositionOfManyDigitsPastAFloat", {"-x", QString(40, QLatin1Char('9')), "l.txt"},
     PositionError("x", "9999999999999999999999999999999999999999")},
    {"PositionWithASpace", {"-x", " 10", "l.txt"}, PositionError("x", " 10")},
    {"PositionInfinite", {"-y", "inf", "l.txt"}, PositionError("y", "inf")},
    {"PositionWithAUnit", {"-x", "10px", "l.txt"}, PositionError("x", "10px")},
    {"PositionDashDash", {"-x", "--", "l.txt"}, PositionError("x", "--")},
    {"SizeInLetters", {"-s", "abc", "l.txt"}, SizeError("abc")},
    {"SizeInPct", {"-s", "3pct", "l.txt"}, SizeError("3pct")},
    {"SizeWithACommaInPercent", {"-s", "3,5%", "l.txt"}, SizeError("3,5%")},
    {"SizeWithAComma", {"-s", "3,5", "l.txt"}, SizeError("3,5")},
    {"SizePastAFloat", {"-s", "1e400", "l.txt"}, SizeError("1e400")},
    {"SizeEmpty", {"-s", "", "l.txt"}, SizeError("")},
    {"SizePercentAlone", {"-s", "%", "l.txt"}, SizeError("%")},
    {"SizePercentTwice", {"-s", "3%%", "l.txt"}, SizeError("3%%")},
    {"SizeNotANumber", {"-s", "nan", "l.txt"}, SizeError("nan")},
    {"SizeAttachedInLetters", {"-sgrand", "l.txt"}, SizeError("grand")},
    {"NoList", {}, "il manque le fichier liste"},
    {"TwoLists", {"a.txt", "b.txt"}, "un seul fichier liste est attendu"},
    {"UnknownOption", {"-q", "l.txt"}, "option inconnue « -q »"},
    {"ColourName", {"-c", "red", "l.txt"}, "couleur invalide « red » : attendue sous la forme #RRVVBB"},
    {"ColourTooShort", {"-c", "#12345", "l.txt"}, "couleur invalide « #12345 » : attendue sous la forme #RRVVBB"},
    {"ValueMissing", {"l.txt", "-x"}, "l'option « -x » attend une valeur"},
    {"NoJobs", {"-j", "0", "l.txt"}, "nombre de tâches invalide « 0 » : attendu un entier de 1 à 1024"},
    {"JobsInWords", {"-j", "deux", "l.txt"}, "nombre de tâches invalide « deux » : attendu un entier de 1 à 1024"},
    {"NegativeJobs", {"--jobs", "-1", "l.txt"}, "nombre de tâches invalide « -1 » : attendu un entier de 1 à 1024"},
    {"TooManyJobs", {"-j", "1025", "l.txt"}, "nombre de tâches invalide « 1025 » : attendu un entier de 1 à 1024"},
    {"NoMemory", {"--max-memory", "0", "l.txt"}, MemoryError("0")},
    {"MemoryWithAPoint", {"--max-memory", "1.5G", "l.txt"}, MemoryError("1.5G")},
    {"MemoryInTerabytes", {"--max-memory", "2T", "l.txt"}, MemoryError("2T")},
    {"MemoryUnitAlone", {"--max-memory", "M", "l.txt"}, MemoryError("M")},
    {"NegativeMemory", {"--max-memory", "-1M", "l.txt"}, MemoryError("-1M")},
    {"MemoryWithASpace", {"--max-memory", "700 M", "l.txt"}, MemoryError("700 M")},
    {"MemoryOverTheLargest", {"--max-memory", "17179869184G", "l.txt"}, MemoryError("17179869184G")},
    {"MemoryOverSixtyFourBits", {"--max-memory", "18446744073709551616", "l.txt"}, MemoryError("18446744073709551616")},
    {"UnknownLongOption", {"--couleur=#FFFFFF", "l.txt"}, "option inconnue « --couleur=#FFFFFF »"},
    {"UnknownInAGroup", {"-hq", "l.txt"}, "option inconnue « -q »"},
    {"LongValueMissing", {"l.txt", "--jobs"}, "l'option « --jobs » attend une valeur"},
    {"ValueGivenToAFlag", {"--dry-run=oui", "l.txt"}, "l'option « --dry-run » n'attend pas de valeur"},
    {"AttachedJobsZero", {"-j0", "l.txt"}, "nombre de tâches invalide « 0 » : attendu un entier de 1 à 1024"},
    {"EmptyValueAfterEquals", {"--jobs=", "l.txt"}, "nombre de tâches invalide «  » : attendu un entier de 1 à 1024"},
    {"ShardZero", {"--shard", "0/4", "l.txt"}, ShardError("0/4")},
    {"ShardPastTheCount", {"--shard=5/4", "l.txt"}, ShardError("5/4")},
    {"ShardOfNone", {"--shard", "1/0", "l.txt"}, ShardError("1/0")},
    {"ShardInLetters", {"--shard", "a/b", "l.txt"}, ShardError("a/b")},
    {"ShardWithoutCount", {"--shard", "1", "l.txt"}, ShardError("1")},
    {"ShardOverThirtyTwoBits", {"--shard", "1/4294967296", "l.txt"}, ShardError("1/4294967296")},
    {"CompressionInFrench", {"--compression", "rapide", "l.txt"}, CompressionError("rapide")},
    {"CompressionInCapitals", {"--compression=Small", "l.txt"}, CompressionError("Small")},
    {"CompressionAsANumber", {"--compression", "9", "l.txt"}, CompressionError("9")},
    {"CompressionEmpty", {"--compression=", "l.txt"}, CompressionError("")},
    {"CompressionMissing", {"l.txt", "--compression"}, "l'option « --compression » attend une valeur"},
    {"AnchorInFrench", {"--anchor", "haut-gauche", "l.txt"}, AnchorError("haut-gauche")},
    {"AnchorInCapitals", {"--anchor", "TOP", "l.txt"}, AnchorError("TOP")},
    {"OutlineZero", {"--outline", "0", "l.txt"}, OutlineError("0")},
    {"OutlineOverTheLargest", {"--outline", "1000.5", "l.txt"}, OutlineError("1000.5")},
    {"OutlineWithAComma", {"--outline", "1,5", "l.txt"}, OutlineError("1,5")},
    {"OutlineColourName", {"--outline", "2,noir", "l.txt"}, OutlineError("2,noir")},
    {"OutlineColourWithAlpha", {"--outline", "2,#00000080", "l.txt"}, OutlineError("2,#00000080")},
    {"OutlineNegative", {"--outline=-2", "l.txt"}, OutlineError("-2")},
    {"OutlineMissing", {"l.txt", "--outline"}, "l'option « --outline » attend une valeur"},
    {"OutlineLikeAPlaceholder", {"--outline", "%2", "l.txt"}, OutlineError("%2")},
    {"BoxColourName", {"--box", "blanc", "l.txt"}, BoxError("blanc")},
    {"BoxHalfAlpha", {"--box", "#FFFFFF8", "l.txt"}, BoxError("#FFFFFF8")},
    {"OpacityOver100", {"--opacity", "101", "l.txt"}, OpacityError("101")},
    {"OpacityNegative", {"--opacity", "-1", "l.txt"}, OpacityError("-1")},
    {"OpacityFraction", {"--opacity", "0.5", "l.txt"}, OpacityError("0.5")},
    {"OpacityLikeAPlaceholder", {"--opacity", "%2", "l.txt"}, OpacityError("%2")},
    {"ShadowWithAValue", {"--shadow=oui", "l.txt"}, "l'option « --shadow » n'attend pas de valeur"},
    // getopt_long takes none of the options a shortening names; the user learns which.
    {"AbbreviationOfTwo", {"--out", "x", "l.txt"}, "option ambiguë « --out » : --outline ou --output-dir"},
    {"AbbreviationOfTwoWithAValue", {"--out=x", "l.txt"}, "option ambiguë « --out=x » : --outline ou --output-dir"},
    {"AbbreviationOfThree", {"l.txt", "--s"}, "option ambiguë « --s » : --shadow, --shard ou --strip-metadata"},
    {"AbbreviationOfAFlagAndAValued", {"--sh", "l.txt"}, "option ambiguë « --sh » : --shadow ou --shard"},
};

class WrongUsageTest : public ::testing::TestWithParam<WrongUsageCase> {};

// The whole message is compared, so the quoted value, the guillemets and their spaces count too.
TEST_P(WrongUsageTest, IsRefusedWithItsFrenchMessage)
{
    QString error;
    // No options come back from a refusal, not a partly filled set; the reason is in error alone.
    EXPECT_FALSE(ParseBatchOptions(GetParam().arguments, error));
    EXPECT_EQ(error, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Arguments, WrongUsageTest, ::testing::ValuesIn(kWrongUsageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What --dry-run shows of the text's settings when none is given.
const QString kDefaultSettingsLine = QStringLiteral(
    "{\"x\": \"10\", \"y\": \"10\", \"s\": \"8\", \"c\": \"#AAAAAA\", \"anchor\": \"top-left\", \"outline\": null, "
    "\"shadow\": false, \"box\": null, \"opacity\": 100, \"fields\": false}\n");

// Gives each test a folder of its own, which is removed with its contents when the fixture is
// destroyed. The program runs as a separate process, so what a test and a run share is the files
// in this folder.
class BatchTest : public ::testing::Test {
protected:
    // Writes a picture 120 pixels wide and 60 high and gives its full path, ready to go into a
    // list. Tests count on that size when they read an output back.
    QString Picture(const QString& name)
    {
        EXPECT_TRUE(WriteImage(MakePicture(120, 60, 96), dir_.filePath(name), "png"));
        return dir_.filePath(name);
    }

    // Takes bytes, not a QString, so that a list can hold what is not valid UTF-8. The name is the
    // same at each call: a second list in one test replaces the first.
    QString List(const std::string& bytes)
    {
        EXPECT_TRUE(WriteList(dir_.filePath("list.txt"), bytes));
        return dir_.filePath("list.txt");
    }

    QTemporaryDir dir_;
};

// In a plain run the count of pairs goes to standard output, and standard error stays empty when
// nothing went wrong. An output's name is the image's whole name, extension kept, with "_txt.png"
// added: a.png gives a.png_txt.png.
TEST_F(BatchTest, WritesEveryPairAndExitsWithZero)
{
    const QString a = Picture("a.png");
    const QString b = Picture("b.png");
    const Outcome outcome = Batch({"-s", "12", "-c", "#FF0000", List(a.toStdString() + " Un\n" + b.toStdString() + " Deux\n")});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.out, QString::fromUtf8("2 paires image/texte trouvées\n"));
    EXPECT_EQ(outcome.err, "");
    EXPECT_TRUE(QFileInfo::exists(a + "_txt.png"));
    EXPECT_TRUE(QFileInfo::exists(b + "_txt.png"));
}

TEST_F(BatchTest, NamesEveryFailedPairAndExitsWithOne)
{
    const QString a = Picture("a.png");
    // A folder already bearing the output's name makes the writing fail whatever the rights of the
    // user, root included, which taking away write permission would not do.
    ASSERT_TRUE(QDir(dir_.path()).mkdir("a.png_txt.png"));
    const QString missing = dir_.filePath("manquante.jpg");
    const Outcome outcome = Batch({List(missing.toStdString() + " X\n" + a.toStdString() + " Y\n")});
    EXPECT_EQ(outcome.exitCode, 1);
    // The messages come in the list's order, and the failure of the first pair does not keep the
    // second from being tried.
    EXPECT_EQ(outcome.err, QStringLiteral("paire 1 : image illisible (introuvable) : « %1 »\n"
                                          "paire 2 : fichier non écrit (est un dossier) : « %2 »\n").arg(missing, a + "_txt.png"));
}

// A damaged block of metadata costs the image nothing: it is captioned, written
// without that block, counted as written, and named.
TEST_F(BatchTest, DamagedMetadataIsNamedAndTheImageWritten)
{
    const QString a = Picture("a.png");
    // A tEXt chunk is a keyword, a zero byte and the text. This one is sound, and must reach the
    // output although the block inserted next is damaged.
    ASSERT_TRUE(InsertPngChunk(a, "tEXt", std::string("Author") + '\0' + "Anne Martin"));
    // In an iTXt chunk the keyword is followed by five zero bytes when nothing is compressed and
    // both optional texts are empty: the keyword's end, the compression flag, its method, the end
    // of the language tag and the end of the translated keyword. The chunk itself is therefore
    // well formed; it is the XMP inside that breaks off in the middle of a tag.
    ASSERT_TRUE(InsertPngChunk(a, "iTXt", std::string("XML:com.adobe.xmp") + std::string(5, '\0') + "<x:xmpmeta><rdf:RDF"));
    const QString list = List(a.toStdString() + " Un\n");

    const Outcome kept = Batch({list});
    EXPECT_EQ(kept.exitCode, 0);
    EXPECT_EQ(kept.err, QStringLiteral("paire 1 : métadonnées illisibles ignorées : « %1 », XMP laissé de côté\n").arg(a));
    std::vector<PngChunk> output = ReadPngChunks(a + "_txt.png");
    EXPECT_EQ(PngTexts(output, "Author"), std::vector<std::string>{"Anne Martin"});
    EXPECT_TRUE(PngTexts(output, "XML:com.adobe.xmp").empty());

    // When metadata is stripped, the damaged block is not worth a warning: standard error stays
    // empty. This run replaces the first one's output, so the chunks have to be read again.
    const Outcome stripped = Batch({"--strip-metadata", list});
    EXPECT_EQ(stripped.exitCode, 0);
    EXPECT_EQ(stripped.err, "");
    output = ReadPngChunks(a + "_txt.png");
    EXPECT_TRUE(PngTexts(output, "Author").empty());
    // Stripping drops what came with the image, not what the program adds: the caption is still in
    // the Comment text, without the line's end.
    EXPECT_EQ(PngTexts(output, "Comment"), std::vector<std::string>{"Un"});
}

// Some containers and chroots have no /proc, through which an unnamed file gets its
// name: there the outputs are written under a named temporary, as on file systems
// without unnamed files. In a mount namespace, an empty folder over the program's
// /proc/self/fd stands for it (the sanitizers' build reads the rest of /proc);
// making one takes root. Why it cannot be made here, or nothing.
std::optional<std::string> WhyNoProcCannotBeMade()
{
    // Asked first, as the reason is then plain; the probe after it covers the machines where even
    // root is refused, as in some containers.
    if (geteuid() != 0)
        return "a mount namespace takes root";
    QProcess probe;
    probe.start(QStringLiteral("unshare"), {"-m", "true"});
    // waitForFinished is also false when unshare could not be started at all, so a machine without
    // that command is skipped as well.
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0)
        return "this machine makes no mount namespace";
    return std::nullopt;
}

// unshare's arguments that run the program with `arguments` where it has no
// /proc/self/fd. The shell's process becomes the program's: $$ is its process id.
QStringList WithoutProc(const QStringList& arguments)
{
    // After sh -c and its script, the next argument is $0 and the others are "$@", so the script
    // starts the program with its arguments intact, spaces included. The exec matters: it keeps
    // the process id, so the folder mounted over /proc/$$/fd is still the program's own. The mount
    // lives in the namespace that unshare -m made and goes away with it.
    return QStringList{"-m", "sh", "-c", "mount -t tmpfs none /proc/$$/fd && exec \"$0\" \"$@\"",
                       QStringLiteral(GLYPHANE_BATCH)}
        + arguments;
}

TEST_F(BatchTest, WritesEveryFileWhereThereIsNoProc)
{
    if (const std::optional<std::string> why = WhyNoProcCannotBeMade())
        GTEST_SKIP() << *why;
    const QString a = Picture("a.png");
    const Outcome outcome = Batch(WithoutProc({List(a.toStdString() + " Un\n")}), QStringLiteral("unshare"));
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    EXPECT_EQ(ReadBack(a + "_txt.png").size(), QSize(120, 60));
    // Hidden files are listed too, since the temporaries' names start with a point: one left
    // behind would be a fourth entry. entryList sorts by name, hence the order expected.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"a.png", "a.png_txt.png", "list.txt"}));
}

// A list that cannot be read is a failure of the whole run, status 2, not of a pair, status 1. No
// count is printed, and a dry run ends with the same status.
TEST_F(BatchTest, ListThatCannotBeReadExitsWithTwo)
{
    const QString missing = dir_.filePath("absente.txt");
    const Outcome outcome = Batch({missing});
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err,
              QStringLiteral("glyphane-batch : Erreur à l'ouverture du fichier « %1 » (introuvable)\n").arg(missing));
    EXPECT_EQ(Batch({"--dry-run", missing}).exitCode, 2);
}

TEST_F(BatchTest, WrongUsageExitsWithTwoAndHelpIsFrench)
{
    const Outcome wrong = Batch({"-c", "rouge", "l.txt"});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_TRUE(wrong.err.contains(QStringLiteral("couleur invalide")));
    const Outcome help = Batch({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage : glyphane-batch")));
    EXPECT_TRUE(help.out.contains(QStringLiteral("à côté de l'image")));
    // BatchUsage is linked into this test as well, so the program must print exactly what that
    // function returns, with nothing before or after.
    EXPECT_EQ(help.out, BatchUsage());
    const Outcome version = Batch({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "glyphane-batch 1.0.0.1\n");
}

// Pictures with noise on a pattern, so that each level compresses them otherwise.
QImage NoisyPicture(int width, int height, int seed)
{
    // The noise comes from a generator started with the given seed, so a picture is the same at
    // each run of the test. bounded(-6, 7) leaves out its upper end and gives -6 to 6. qRgb keeps
    // the low eight bits of each channel, so a sum may wrap round: 250 + 12 is stored as 6, which
    // only adds to the noise. The cast to QRgb needs an image of 32 bits a pixel.
    QImage image = MakePicture(width, height, 96);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int noise = random.bounded(-6, 7);
            line[x] = qRgb(qRed(line[x]) + noise, qGreen(line[x]) + 2 * noise, qBlue(line[x]) - noise);
        }
    }
    return image;
}

// Each level's files: the same bytes at -j 1, 2 and 7, the default's pixels, and
// bytes of its own.
TEST_F(BatchTest, EachCompressionLevelWritesTheSameFilesWhateverTheJobs)
{
    std::string list;
    QStringList outputs;
    for (int i = 0; i < 6; ++i) {
        const QString image = dir_.filePath(QStringLiteral("p%1.png").arg(i));
        // Width and seed differ from one picture to the next, so an output written under another
        // pair's name would show in the comparison.
        ASSERT_TRUE(WriteImage(NoisyPicture(300 + i, 200, i), image, "png"));
        list += image.toStdString() + " Légende " + std::to_string(i) + "\n";
        outputs << image + "_txt.png";
    }
    const QString listFile = List(list);
    // Reads all the outputs, in the list's order. The runs write to the same names, so their bytes
    // must be taken before the next run replaces them.
    const auto written = [&] {
        QList<QByteArray> files;
        for (const QString& output : outputs) {
            QFile file(output);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << output.toStdString();
            files << file.readAll();
        }
        return files;
    };
    std::map<QString, QList<QByteArray>> byLevel;
    for (const QString level : {"fast", "default", "small"}) {
        SCOPED_TRACE(level.toStdString());
        for (const QString jobs : {"1", "2", "7"}) {
            SCOPED_TRACE(jobs.toStdString());
            const Outcome outcome = Batch({"--compression", level, "-j", jobs, listFile});
            ASSERT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
            // The run with one job is the reference for its level; those with 2 and 7 must give
            // the same bytes.
            if (jobs == "1")
                byLevel[level] = written();
            // EXPECT_TRUE on purpose of the comparison alone: EXPECT_EQ would print the bytes of
            // whole files when they differ.
            EXPECT_TRUE(written() == byLevel[level]);
        }
    }
    for (const QString level : {"fast", "small"}) {
        SCOPED_TRACE(level.toStdString());
        for (qsizetype i = 0; i < outputs.size(); ++i) {
            // Other bytes but, once decoded, the same pixels: the level may change the size of a
            // file, not its image.
            EXPECT_NE(byLevel[level][i], byLevel["default"][i]);
            const QImage atLevel = QImage::fromData(byLevel[level][i]);
            ASSERT_FALSE(atLevel.isNull());
            EXPECT_TRUE(atLevel == QImage::fromData(byLevel["default"][i]));
        }
    }
}

TEST_F(BatchTest, DryRunPrintsEachPairAsJsonAndWritesNothing)
{
    // The first line holds what JSON must escape: quotes, a tab and a backslash. The second has a
    // byte that is not UTF-8 and no text at all. The third is a byte order mark that does not open
    // the list, with no line end after it, and so counts as a path like any other. None of the
    // images exists, and the dry run still ends with 0.
    const std::string list = "/p/\xc3\xa9t\xc3\xa9.jpg Dit \"bonjour\"\t\\\n"
                             "/p/bad\xff.jpg\n"
                             "\xef\xbb\xbf";
    const Outcome outcome = Batch({"--dry-run", List(list)});
    EXPECT_EQ(outcome.exitCode, 0);
    // The first text keeps its line's end, shown as \n, while a line with no text gives an empty
    // string. The byte 0xff comes out as U+FFFD, the bytes ef bf bd, so that the output stays
    // valid UTF-8.
    EXPECT_EQ(outcome.out,
              QString::fromUtf8("{\"path\": \"/p/été.jpg\", \"text\": \"Dit \\\"bonjour\\\"\\t\\\\\\n\", \"output\": \"/p/été.jpg_txt.png\"}\n"
                                "{\"path\": \"/p/bad\xef\xbf\xbd.jpg\", \"text\": \"\", \"output\": \"/p/bad\xef\xbf\xbd.jpg_txt.png\"}\n"
                                "{\"path\": \"\xef\xbb\xbf\", \"text\": \"\", \"output\": \"\xef\xbb\xbf_txt.png\"}\n"));
    // In a dry run the count moves to standard error, after the settings: standard output holds
    // nothing but one JSON object a line.
    EXPECT_EQ(outcome.err, kDefaultSettingsLine + QString::fromUtf8("3 paires image/texte trouvées\n"));
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"list.txt"});
}

// With --keep-jpeg a JPEG is written as JPEG, a CMYK one as PNG with a warning,
// and every other image as PNG; a dry run names the outputs so too.
TEST_F(BatchTest, KeepJpegWritesJpegsAsJpegAndSaysWhichWentAsPng)
{
    const QString photo = dir_.filePath("photo.jpg");
    ASSERT_TRUE(WriteImage(MakePicture(120, 60, 96), photo, "jpg"));
    // Four samples a pixel, one for each ink: 40 x 24 x 4 is 3840 bytes.
    CmykJpeg inks{40, 24};
    inks.samples.assign(40 * 24 * 4, 60);
    const QString cmyk = dir_.filePath("encres.jpg");
    ASSERT_TRUE(WriteCmykJpeg(inks, cmyk));
    const QString png = Picture("b.png");
    const QString list = List(photo.toStdString() + " Un\n" + cmyk.toStdString() + " Deux\n" + png.toStdString() + " Trois\n");

    const Outcome dry = Batch({"--keep-jpeg", "--dry-run", list});
    EXPECT_EQ(dry.exitCode, 0);
    EXPECT_TRUE(dry.out.contains(QStringLiteral("\"output\": \"%1_txt.jpg\"").arg(photo))) << dry.out.toStdString();
    EXPECT_TRUE(dry.out.contains(QStringLiteral("\"output\": \"%1_txt.png\"").arg(cmyk)));
    EXPECT_TRUE(dry.out.contains(QStringLiteral("\"output\": \"%1_txt.png\"").arg(png)));

    const Outcome outcome = Batch({"--keep-jpeg", list});
    EXPECT_EQ(outcome.exitCode, 0);
    // Going to PNG is a warning, not a failure: the pair is named but the status stays 0. The PNG
    // image of pair 3 is not mentioned, as it had no JPEG to keep.
    EXPECT_EQ(outcome.err, QString::fromUtf8("paire 2 : JPEG écrit en PNG (CMJN)\n"));
    EXPECT_TRUE(QFileInfo::exists(photo + "_txt.jpg"));
    EXPECT_FALSE(QFileInfo::exists(photo + "_txt.png"));
    EXPECT_TRUE(QFileInfo::exists(cmyk + "_txt.png"));
    EXPECT_TRUE(QFileInfo::exists(png + "_txt.png"));
    EXPECT_EQ(QFileInfo(photo + "_txt.jpg").size() > 0, true);
}

// Interrupted, a dry run ends with the signal's status, as a run does. Its output
// is read only once the signal is sent: until then the run, its pipe full, is
// still printing.
TEST_F(BatchTest, InterruptedDryRunExitsWithTheSignalsStatus)
{
    // At about 80 bytes a line, 20000 pairs make some 1.6 million bytes, far more than the 64 KiB
    // a pipe holds by default on Linux. The program therefore cannot have finished when its first
    // bytes are seen.
    std::string list;
    for (int i = 0; i < 20000; ++i)
        list += "/p/image" + std::to_string(i) + ".jpg Texte\n";
    QProcess batch;
    batch.start(QStringLiteral(GLYPHANE_BATCH), {"--dry-run", List(list)});
    ASSERT_TRUE(batch.waitForReadyRead(60000));
    ASSERT_EQ(::kill(static_cast<pid_t>(batch.processId()), SIGINT), 0);
    ASSERT_TRUE(batch.waitForFinished(60000));
    // The program must take the signal and exit by itself, with 128 + 2 = 130. Had the signal
    // ended it, Qt would report CrashExit.
    EXPECT_EQ(batch.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(batch.exitCode(), 128 + SIGINT);
}

// The options reach the drawing: the output is the image the engine draws with
// the settings they stand for.
TEST_F(BatchTest, DrawsTheTextWhereAndAsTheOptionsSay)
{
    const QString image = Picture("a.png");
    const QString list = List(image.toStdString() + " Texte\n");
    const Outcome outcome = Batch({"--anchor", "bottom-right", "-s", "20%", "-c", "#FFFFFF", "--outline", "2,#FF0000",
                                   "--shadow", "--box", "#0000FF80", "--opacity", "70", list});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    // The same settings as the options above, as the engine takes them: "20%" is the text 20 with
    // a percent unit, which on a picture 120 by 60 comes to 12, and the last two digits of
    // "#0000FF80" are an alpha of 128.
    const OverlayFields fields{.textSizeText = "20",
                               .look = {.textColor = MakeColorRef(255, 255, 255),
                                        .anchor = TextAnchor::kBottomRight,
                                        .sizeUnit = SizeUnit::kPercentOfShorterSide,
                                        .outlineWidth = 2, .outlineColor = MakeColorRef(255, 0, 0), .shadow = true,
                                        .box = true, .boxColor = MakeColorRef(0, 0, 255), .boxAlpha = 128,
                                        .opacity = 70}};
    const std::optional<QImage> loaded = LoadPairImage({image.toStdString(), "Texte\n"}).image;
    ASSERT_TRUE(loaded);
    // The caption has a line end because the list's reader leaves it on the text. Both images are
    // brought to one format first, so that the comparison is about pixels and not about how each
    // is stored.
    EXPECT_EQ(ReadBack(image + "_txt.png").convertToFormat(QImage::Format_RGB32),
              CaptionPairImage(*loaded, "Texte\n", fields).convertToFormat(QImage::Format_RGB32));
}

// Once, before the count, on standard error: standard output keeps one pair a line.
TEST_F(BatchTest, DryRunShowsTheTextsSettingsOnceAsTheOptionsTakeThem)
{
    const Outcome outcome = Batch({"--dry-run", "-x", "12.5", "-s", "3%", "-c", "#00ff80", "--anchor", "bottom-right",
                                   "--outline", "1.5,#FF0000", "--shadow", "--box", "#0000FF80", "--opacity", "60", "--fields",
                                   List("/p/a.jpg Un\n/p/b.jpg Deux\n")});
    EXPECT_EQ(outcome.exitCode, 0);
    // x is shown as typed and y, not given, at its default, while the colour comes back in
    // capitals: "#00ff80" is shown as "#00FF80". The size gets its percent sign back.
    EXPECT_EQ(outcome.err, QStringLiteral("{\"x\": \"12.5\", \"y\": \"10\", \"s\": \"3%\", \"c\": \"#00FF80\", "
                                          "\"anchor\": \"bottom-right\", \"outline\": \"1.5,#FF0000\", \"shadow\": true, "
                                          "\"box\": \"#0000FF80\", \"opacity\": 60, \"fields\": true}\n"
                                          "2 paires image/texte trouvées\n"));
    EXPECT_EQ(outcome.out.count('\n'), 2);
}

// Qt's application takes the user's locale for the whole process, and the users'
// locale writes decimals with a comma; the fields still read as in the C locale.
TEST_F(BatchTest, ReadsTheSizeWithAPointUnderAFrenchLocale)
{
    // Only asks whether the locale is installed; it is not put to use in this process. Were it
    // missing, the program would stay in the C locale and the test would pass without having tried
    // anything.
    const locale_t french = ::newlocale(LC_ALL_MASK, "fr_FR.UTF-8", locale_t{});
    ASSERT_NE(french, locale_t{}) << "no fr_FR.UTF-8 locale: install locales-all";
    ::freelocale(french);
    const QString image = Picture("a.png");
    const QString list = List(image.toStdString() + " Texte\n");
    const auto batch = [&](const QString& size, const QString& locale) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // LC_ALL comes before the other locale variables, and it is set for the child alone: the
        // test's own process keeps its locale.
        environment.insert("LC_ALL", locale);
        process.setProcessEnvironment(environment);
        return Batch(process, {"-s", size, list}).exitCode;
    };
    const auto captioned = [&](const QString& size, const QString& locale) {
        // The runs write to the same output, so the image is read back before the next one
        // replaces it.
        EXPECT_EQ(batch(size, locale), 0);
        return ReadBack(image + "_txt.png");
    };
    const QImage at12 = captioned("12", "C");
    const QImage at12AndAHalf = captioned("12.5", "C");
    ASSERT_NE(at12AndAHalf, at12) << "half a point must show for this test to tell anything";
    // In a locale with a decimal comma, a reading that follows the locale would stop at the point
    // and take 12.5 for 12, giving the image at12. That is why the two images were first shown to
    // differ.
    EXPECT_EQ(captioned("12.5", "fr_FR.UTF-8"), at12AndAHalf);
    // The French decimal comma is no number of glyphane-batch's, whatever the locale.
    EXPECT_EQ(batch("12,5", "fr_FR.UTF-8"), 2);
}

// The shares of a list, each from its own process as a scheduler would start
// them: together they are the list, each pair once, named by its number in the
// list; a share with a failing pair alone says so in its exit status.
TEST_F(BatchTest, SharesDealTheListAndKeepItsPairNumbers)
{
    std::string lines;
    for (int i = 0; i < 5; ++i)
        lines += Picture(QStringLiteral("p%1.png").arg(i)).toStdString() + " Texte\n";
    // The missing image is the sixth of six pairs, so the share that gets it must still call it
    // pair 6, whatever its place within the share.
    const QString missing = dir_.filePath("manquante.png");
    lines += missing.toStdString() + " X\n";
    const QString list = List(lines);
    const Outcome whole = Batch({"--dry-run", list});
    ASSERT_EQ(whole.exitCode, 0);
    const QStringList wholeLines = whole.out.split('\n', Qt::SkipEmptyParts);
    QStringList dealt;
    int failingShares = 0;
    for (int share = 1; share <= 3; ++share) {
        const QString shard = QStringLiteral("%1/3").arg(share);
        const Outcome dry = Batch({"--dry-run", "--shard", shard, list});
        EXPECT_EQ(dry.exitCode, 0);
        const QStringList shown = dry.out.split('\n', Qt::SkipEmptyParts);
        dealt += shown;
        // The count gives the whole list and then the share's part, which must agree with the
        // number of lines the dry run has just printed.
        EXPECT_EQ(dry.err, kDefaultSettingsLine + QStringLiteral("6 paires image/texte trouvées, dont %1 pour la part %2\n")
                                                      .arg(shown.size()).arg(shard));
        const Outcome run = Batch({"-j2", "--shard=" + shard, list});
        // Which share gets the missing image is not fixed here: the dry run tells, and the real
        // run of the same share must then fail, with the others ending at 0.
        const bool hasMissing = dry.out.contains("manquante.png");
        failingShares += hasMissing ? 1 : 0;
        EXPECT_EQ(run.exitCode, hasMissing ? 1 : 0) << shard.toStdString();
        EXPECT_EQ(run.err, hasMissing ? QStringLiteral("paire 6 : image illisible (introuvable) : « %1 »\n").arg(missing) : QString());
        EXPECT_EQ(run.out, QStringLiteral("6 paires image/texte trouvées, dont %1 pour la part %2\n")
                               .arg(shown.size()).arg(shard));
    }
    EXPECT_EQ(failingShares, 1);
    // Six groups in seven shares: the seventh is empty, and says so as its run would.
    const Outcome empty = Batch({"--dry-run", "--shard", "7/7", list});
    EXPECT_EQ(empty.exitCode, 0);
    EXPECT_EQ(empty.out, QString());
    EXPECT_EQ(empty.err, kDefaultSettingsLine + QStringLiteral("6 paires image/texte trouvées, dont 0 pour la part 7/7\n"));
    // The shares may deal the pairs in another order than the list's, so both sides are sorted. A
    // pair given twice or left out would still show, since the sorted lists would differ.
    dealt.sort();
    QStringList expected = wholeLines;
    expected.sort();
    EXPECT_EQ(dealt, expected);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(QFileInfo::exists(dir_.filePath(QStringLiteral("p%1.png_txt.png").arg(i))));
}

// Runs glyphane-batch under a limit on processes, as a user id of its own: root
// is above the limit, and another user's processes would count against it.
class ProcessLimitTest : public BatchTest, public ::testing::WithParamInterface<int> {};

TEST_P(ProcessLimitTest, GoesOnWithTheThreadsThatStartedAndWritesEveryFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to run as a user id that no process uses";
    // The program is copied beside the images: the build tree may be out of that
    // user's reach.
    const QString program = dir_.filePath("glyphane-batch");
    // QFile::copy takes the permissions along, so the copy can be run; the loop below opens it to
    // the other user.
    ASSERT_TRUE(QFile::copy(QStringLiteral(GLYPHANE_BATCH), program));
    std::string lines;
    QStringList outputs;
    for (int i = 0; i < 6; ++i) {
        const QString image = Picture(QStringLiteral("p%1.png").arg(i));
        lines += image.toStdString() + " Texte\n";
        outputs.append(image + "_txt.png");
    }
    const QString list = List(lines);
    for (const QString& name : QDir(dir_.path()).entryList(QDir::Files))
        ASSERT_TRUE(QFile::setPermissions(dir_.filePath(name), QFile::permissions(dir_.filePath(name)) | QFileDevice::ReadOther | QFileDevice::ExeOther));
    // The folder is also made writable for others, because the program creates its outputs there
    // under the borrowed user id.
    ASSERT_TRUE(QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                      | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther));
    // A number from 64000 to 64999, taken from the test's process id so that two tests running at
    // once are unlikely to share it: process 12345 gives 64345. The limit counts all the processes
    // and threads of a user, so a shared id would spoil the count.
    const QString user = QString::number(64000 + ::getpid() % 1000);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", dir_.path());
    // LeakSanitizer looks for leaks at exit from a thread of its own, which the
    // limit refuses too: the sanitized build would fail for want of it.
    environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":detect_leaks=0");
    process.setProcessEnvironment(environment);
    // The order matters: setpriv takes the new user id while still root, then prlimit sets the
    // limit for itself, and the program started from it inherits both. On Linux each thread counts
    // as a process here, and 64 jobs ask for far more than 1 or 3.
    process.start("setpriv", {"--reuid=" + user, "--regid=" + user, "--clear-groups", "prlimit",
                              QStringLiteral("--nproc=%1").arg(GetParam()), program, "-j", "64", list});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 0) << err.toStdString();
    // Said once, not once for each thread refused. Under both limits the run still ends with 0, as
    // every pair was written.
    EXPECT_EQ(err.count("lancée"), 1) << err.toStdString();
    if (GetParam() == 1) {
        EXPECT_EQ(err, QStringLiteral("glyphane-batch : une seule tâche sur 64 a pu être lancée (limite du système) ; "
                                      "le traitement a continué avec elle\n"));
    }
    for (const QString& output : outputs)
        EXPECT_EQ(ReadBack(output).size(), QSize(120, 60)) << output.toStdString();
}

// One: not even the thread that takes interrupts starts; three: that one and one worker.
INSTANTIATE_TEST_SUITE_P(Limits, ProcessLimitTest, ::testing::Values(1, 3));

// A run whose standard output refuses what is written, and what standard error must hold ahead of
// the error.
struct FullOutputCase {
    const char* name;
    QStringList arguments;  // "LIST" stands for a list file that reads
    QString errorBefore = {};  // what standard error holds before the error
};

void PrintTo(const FullOutputCase& fullOutput, std::ostream* out) { *out << fullOutput.name; }

// In the dry run the settings and the count go to standard error, so they still arrive, before the
// message about the lost output.
const FullOutputCase kFullOutputCases[] = {
    {"Help", {"--help"}},
    {"Version", {"--version"}},
    {"DryRun", {"--dry-run", "LIST"}, kDefaultSettingsLine + QStringLiteral("2 paires image/texte trouvées\n")},
};

class FullStandardOutputTest : public BatchTest, public ::testing::WithParamInterface<FullOutputCase> {};

// A script that reads what the program printed must not take a lost output for a
// whole one: /dev/full refuses every write, as a full disc does.
TEST_P(FullStandardOutputTest, ExitsWithTwoAndSaysSo)
{
    QStringList arguments = GetParam().arguments;
    // Puts the list's path in place of the argument that is exactly LIST. The path is known only
    // once the fixture's folder exists, which is why the table cannot hold it.
    arguments.replaceInStrings(QRegularExpression("^LIST$"), List("/p/a.jpg Un\n/p/b.jpg Deux\n"));
    QProcess process;
    // Sends the child's output to the device instead of to the test, so Outcome's out is empty
    // here and the check rests on the status and standard error.
    process.setStandardOutputFile("/dev/full");
    const Outcome outcome = Batch(process, arguments);
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_EQ(outcome.err,
              GetParam().errorBefore + QStringLiteral("glyphane-batch : écriture impossible sur la sortie standard\n"));
}

INSTANTIATE_TEST_SUITE_P(Outputs, FullStandardOutputTest, ::testing::ValuesIn(kFullOutputCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A list of large images, long enough to be interrupted while pairs are under way.
class InterruptedBatchTest : public ::testing::Test {
protected:
    // Enough pairs for two jobs to be still at work when the first output appears; InterruptTest
    // checks that not all were written.
    static constexpr int kPairs = 16;

    void SetUp() override
    {
        // One large pattern is drawn once and copied for the other pairs, as setting each pixel
        // sixteen times over would be slow. BMP is not compressed, so the inputs are quick to
        // write, while the outputs, as PNG, take the program some time.
        QImage image(1600, 1200, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x ^ y) % 256));
        }
        ASSERT_TRUE(image.save(dir_.filePath("0.bmp"), "BMP"));
        std::string list;
        for (int i = 0; i < kPairs; ++i) {
            const QString name = dir_.filePath(QStringLiteral("%1.bmp").arg(i));
            // The first image is the source itself. QFile::copy refuses to write over an existing
            // file, so copying it to its own name would fail.
            ASSERT_TRUE(i == 0 || QFile::copy(dir_.filePath("0.bmp"), name));
            list += name.toStdString() + " Texte\n";
        }
        ASSERT_TRUE(WriteList(dir_.filePath("list.txt"), list));
    }

    // Starts a run with two jobs on the fixture's list and returns once the process exists, from
    // which point its process id can be used for signals. Neither unshare nor the shell leaves a
    // process in between, so with withoutProc that id is the program's too.
    void Start(QProcess& process, bool withoutProc = false)
    {
        const QStringList arguments = {"-j", "2", dir_.filePath("list.txt")};
        if (withoutProc)
            process.start(QStringLiteral("unshare"), WithoutProc(arguments));
        else
            process.start(QStringLiteral(GLYPHANE_BATCH), arguments);
        ASSERT_TRUE(process.waitForStarted());
    }

    // The file number of a temporary file in the folder, if one is there.
    std::optional<ino_t> TemporaryThere() const
    {
        // The hidden filter is needed, as these names start with a point. A file can be gone
        // between the listing and stat, which then fails, and the next name is looked at.
        for (const QString& name : QDir(dir_.path()).entryList({".glyphane-*"}, QDir::Files | QDir::Hidden)) {
            struct stat file {};
            if (::stat(QFile::encodeName(dir_.filePath(name)).constData(), &file) == 0)
                return file.st_ino;
        }
        return std::nullopt;
    }

    // A file keeps its number when it is renamed within a file system. A temporary that has become
    // an output is thus known by its number, although its name has changed.
    bool IsAnOutput(ino_t number) const
    {
        for (const QString& output : Outputs()) {
            struct stat file {};
            if (::stat(QFile::encodeName(dir_.filePath(output)).constData(), &file) == 0 && file.st_ino == number)
                return true;
        }
        return false;
    }

    // Stops the process `pid` while one of its temporary files is in the folder,
    // and gives that file's number. Each lives only while an output's bytes are
    // written and synced, so the folder is looked at without pause, and the
    // process stopped, then looked at again, until one is there. Nothing if none
    // is by the end of the run.
    std::optional<ino_t> StopWithATemporaryThere(pid_t pid) const
    {
        QDeadlineTimer limit(60000);
        while (!limit.hasExpired()) {
            // The first look costs the run nothing; the process is stopped only when there is
            // something to catch.
            if (!TemporaryThere())
                continue;
            // kill returns before the process has really stopped, and the file could disappear in
            // that time. Hence the wait for the stopped state, and the second look, whose result
            // can no longer change.
            if (::kill(pid, SIGSTOP) != 0 || !WaitUntilStopped(pid))
                return std::nullopt;
            if (const std::optional<ino_t> temporary = TemporaryThere())
                return temporary;
            ::kill(pid, SIGCONT);
        }
        return std::nullopt;
    }

    // Reads the state from /proc until it is T, stopped. False if the process is gone, if the line
    // cannot be made out, or after a minute.
    static bool WaitUntilStopped(pid_t pid)
    {
        QFile status(QStringLiteral("/proc/%1/stat").arg(pid));
        QDeadlineTimer limit(60000);
        while (!limit.hasExpired()) {
            if (!status.open(QIODevice::ReadOnly))
                return false;
            // "pid (name) state ...": the state follows the name's closing parenthesis.
            const QByteArray stat = status.readAll();
            // Closed at each turn so that the next open reads the state anew from the start of the
            // file.
            status.close();
            // The last parenthesis, because the name between the two may contain some itself. In
            // "1234 (glyphane-batch) T 1", the state is two characters after it, past the space.
            const qsizetype end = stat.lastIndexOf(')');
            if (end < 0)
                return false;
            if (stat.mid(end + 2, 1) == "T")
                return true;
        }
        return false;
    }

    // Hidden files are not asked for, so the temporaries are left out of the count.
    QStringList Outputs() const { return QDir(dir_.path()).entryList({"*_txt.png"}, QDir::Files); }

    // Waits, without a fixed delay, until `count` outputs are there.
    bool WaitForOutputs(int count) const
    {
        // A count of 0 is met at once, without a wait. The minute's limit turns a run that writes
        // nothing into a failure instead of a test that hangs.
        QDeadlineTimer limit(60000);
        while (Outputs().size() < count) {
            if (limit.hasExpired())
                return false;
            QThread::msleep(2);
        }
        return true;
    }

    // Every output is a whole PNG of the image's size, and no temporary file is left.
    void ExpectOnlyCompleteOutputs() const
    {
        // Hidden entries are asked for, to see the temporaries; the folder's own "." and ".." are
        // left out, as they too start with a point.
        for (const QString& name : QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            EXPECT_FALSE(name.startsWith('.')) << name.toStdString();
        for (const QString& output : Outputs()) {
            QImageReader reader(dir_.filePath(output));
            EXPECT_EQ(reader.format(), "png") << output.toStdString();
            // An image that cannot be read is null and has the size 0 x 0, so a file of the right
            // name with damaged contents fails here.
            EXPECT_EQ(reader.read().size(), QSize(1600, 1200)) << output.toStdString();
        }
    }

    QTemporaryDir dir_;
};

struct InterruptCase {
    const char* name;
    int signalNumber;
};

void PrintTo(const InterruptCase& c, std::ostream* out) { *out << c.name; }

// One run for each of the three signals, on the images the fixture prepared.
class InterruptTest : public InterruptedBatchTest, public ::testing::WithParamInterface<InterruptCase> {};

// Ctrl+C, the end of a session or a closed terminal: the pairs under way are
// finished, no other starts, and the run says how far it went, counting the
// images written, not those that failed (the first, missing).
TEST_P(InterruptTest, StopsAfterThePairsUnderWayAndSaysHowManyWereWritten)
{
    QFile list(dir_.filePath("list.txt"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QByteArray pairs = list.readAll();
    list.close();
    // The missing image goes first, so that it has failed by the time the signal comes: the count
    // printed must then leave it out, though it is one of the pairs dealt with.
    ASSERT_TRUE(WriteList(list.fileName(), dir_.filePath("absente.bmp").toStdString() + " Texte\n" + pairs.toStdString()));
    QProcess batch;
    Start(batch);
    // With an output there, the program is known to be at work on the pairs and not still
    // starting.
    ASSERT_TRUE(WaitForOutputs(1));
    ASSERT_EQ(::kill(static_cast<pid_t>(batch.processId()), GetParam().signalNumber), 0);
    ASSERT_TRUE(batch.waitForFinished(60000));
    EXPECT_EQ(batch.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(batch.exitCode(), 128 + GetParam().signalNumber);
    const int written = static_cast<int>(Outputs().size());
    // If all the outputs were there, the signal would have come too late and the test would show
    // nothing about stopping.
    EXPECT_LT(written, kPairs);
    // endsWith, because the missing image is named before. The total counts that pair too: with 3
    // images written, the line says 3 of 17.
    EXPECT_TRUE(QString::fromUtf8(batch.readAllStandardError())
                    .endsWith(QStringLiteral("glyphane-batch : interrompu : %1 images sur %2 incrustées\n").arg(written).arg(kPairs + 1)));
    ExpectOnlyCompleteOutputs();
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptTest,
                         ::testing::Values(InterruptCase{"Interrupt", SIGINT}, InterruptCase{"Terminate", SIGTERM},
                                           InterruptCase{"HangUp", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

// Where the outputs are written: unnamed files, or, where there is no /proc to
// name one through, named temporaries, which a run ended at once must remove.
struct TemporaryCase {
    const char* name;
    // True to run the program under WithoutProc, which takes root and a mount namespace.
    bool withoutProc;
};

void PrintTo(const TemporaryCase& c, std::ostream* out) { *out << c.name; }

// Run once for each way of writing the outputs, since they differ in what a sudden end could leave
// in the folder.
class SecondInterruptTest : public InterruptedBatchTest, public ::testing::WithParamInterface<TemporaryCase> {};

// A second interrupt, sent while the process is stopped (or not), so that it
// comes right after the first: the run ends at once, before it can say how far it
// went.
void InterruptTwice(QProcess& batch, pid_t pid)
{
    // Two different signals: two of the same kind sent at once may arrive as one.
    ASSERT_EQ(::kill(pid, SIGINT), 0);
    // On a stopped process both signals wait, and Linux hands over the lowest number first:
    // SIGINT, 2, then SIGTERM, 15. The status expected below, 128 + 15 = 143, is that of the
    // second.
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    // Lets a stopped process go on and take the two signals; on one that was not stopped it
    // changes nothing.
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    ASSERT_TRUE(batch.waitForFinished(60000));
    EXPECT_EQ(batch.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(batch.exitCode(), 128 + SIGTERM);
    EXPECT_FALSE(QString::fromUtf8(batch.readAllStandardError()).contains("interrompu"));
}

// With unnamed files one run is enough, as there is no temporary to catch. With named ones the
// process has to be stopped at the right moment, and the test goes on only where a mount namespace
// can be made.
TEST_P(SecondInterruptTest, EndsAtOnceLeavingNoTemporaryFile)
{
    if (!GetParam().withoutProc) {
        QProcess batch;
        Start(batch);
        ASSERT_TRUE(WaitForOutputs(1));
        InterruptTwice(batch, static_cast<pid_t>(batch.processId()));
        ExpectOnlyCompleteOutputs();
        return;
    }
    if (const std::optional<std::string> why = WhyNoProcCannotBeMade())
        GTEST_SKIP() << *why;
    // Signalled while a named temporary is there. The one seen may still become
    // its output before the run ends, which shows nothing: the run is made again
    // until the temporary seen did not.
    for (int attempt = 0; attempt < 10; ++attempt) {
        // Outputs of the attempt before must go: the search for the temporary's number among the
        // outputs has to concern this run's files.
        for (const QString& output : Outputs())
            ASSERT_TRUE(QFile::remove(dir_.filePath(output)));
        QProcess batch;
        Start(batch, true);
        const auto pid = static_cast<pid_t>(batch.processId());
        const std::optional<ino_t> temporary = StopWithATemporaryThere(pid);
        ASSERT_TRUE(temporary) << "no temporary file was seen";
        InterruptTwice(batch, pid);
        // The temporary was finished and renamed before the run ended, so this attempt says
        // nothing about removing one.
        if (IsAnOutput(*temporary))
            continue;
        ExpectOnlyCompleteOutputs();
        return;
    }
    FAIL() << "each temporary file seen became its output before the run ended";
}

INSTANTIATE_TEST_SUITE_P(Outputs, SecondInterruptTest,
                         ::testing::Values(TemporaryCase{"UnnamedFiles", false}, TemporaryCase{"NamedTemporaries", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Killed at any moment, with no chance to clean up, a run leaves no temporary file.
TEST_F(InterruptedBatchTest, KilledAtAnyMomentLeavesNoTemporaryFile)
{
    // Killed at the very start, after the first output, and well into the list.
    for (const int outputsBeforeKill : {0, 1, 5}) {
        SCOPED_TRACE(outputsBeforeKill);
        for (const QString& output : Outputs())
            ASSERT_TRUE(QFile::remove(dir_.filePath(output)));
        QProcess batch;
        Start(batch);
        ASSERT_TRUE(WaitForOutputs(outputsBeforeKill));
        // On Unix this sends SIGKILL, which a program cannot catch, hence CrashExit below. What
        // keeps the folder free of leftovers is that an unnamed file has no entry in it, and the
        // system drops the file with the process.
        batch.kill();
        ASSERT_TRUE(batch.waitForFinished(60000));
        EXPECT_EQ(batch.exitStatus(), QProcess::CrashExit);
        ExpectOnlyCompleteOutputs();
    }
}

// Two runs over one list at once: every output is whole, from one run or the other.
TEST_F(InterruptedBatchTest, TwoRunsAtOnceBothSucceed)
{
    QProcess first, second;
    // Both are started before either is waited for, so that they write the same outputs at the
    // same time.
    Start(first);
    Start(second);
    ASSERT_TRUE(first.waitForFinished(120000));
    ASSERT_TRUE(second.waitForFinished(120000));
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    // Both runs give the outputs the same names, so there are as many files as pairs, not twice as
    // many.
    EXPECT_EQ(Outputs().size(), kPairs);
    ExpectOnlyCompleteOutputs();
}

} // namespace
