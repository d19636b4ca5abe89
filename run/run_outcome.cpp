/*
 * Puts a run's failures and warnings into French for the user. PairsOfNote walks the two lists of
 * a finished run and gives one line for each entry, through DescribeFailure or DescribeWarning,
 * which in turn take their words from DescribeReason, CaptionWarningText and BlocksLeftOut. The
 * functions hold no state. The switches have no default, so that a compiler checking them can
 * point out an enumerator added without its words.
 */
#include "glyphane/run_outcome.h"

#include "glyphane/list_file.h"
#include "glyphane/output_name.h"
#include "glyphane/utf8_text.h"
#include "image/image_loader.h"

#include <QStringList>

// A kSystemMessage leaves the switch and gives the system's own text as it stands; the other
// causes have fixed words, and kTooLarge adds the image's size and the limit.
QString DescribeReason(const FailureReason& reason)
{
    switch (reason.cause) {
    case FailureCause::kNotFound:
        return QStringLiteral("introuvable");
    case FailureCause::kAccessDenied:
        return QStringLiteral("accès refusé");
    case FailureCause::kDamaged:
        return QStringLiteral("endommagée ou tronquée");
    case FailureCause::kUnknownFormat:
        return QStringLiteral("format non reconnu");
    case FailureCause::kUnsupportedKind:
        return QStringLiteral("format non pris en charge");
    case FailureCause::kTooLarge:
        return QStringLiteral("trop grande (%1 mégapixels, au plus %2)")
            .arg(reason.megapixels)
            .arg(kLargestImagePixels / kPixelsPerMegapixel);
    case FailureCause::kOutOfMemory:
        return QStringLiteral("mémoire insuffisante");
    case FailureCause::kDiscFull:
        return QStringLiteral("disque plein");
    case FailureCause::kFolderNotFound:
        return QStringLiteral("dossier introuvable");
    case FailureCause::kNameTooLong:
        return QStringLiteral("nom trop long");
    case FailureCause::kNoFileName:
        return QStringLiteral("aucun nom de fichier");
    case FailureCause::kNotARegularFile:
        return QStringLiteral("pas un fichier ordinaire");
    case FailureCause::kSystemMessage:
        break;
    }
    return reason.systemMessage;
}

QString DescribeListFailure(const QString& listFilePath, const FailureReason& reason)
{
    // The three texts go in with a single arg call, which replaces the markers in one pass: a path
    // that itself holds « %1 » stays as it is. Chained calls would put the next text inside it.
    return QStringLiteral("%1 « %2 » (%3)").arg(ListNotReadText(), listFilePath, DescribeReason(reason));
}

QString DescribeFailure(const FailedPair& failed)
{
    // An unreadable image is named by its source path. The other failures concern writing, so they
    // name the output, whose name depends on whether it was to be a JPEG.
    if (failed.failure == PairFailure::kImageNotReadable) {
        return QStringLiteral("image illisible (%1) : « %2 »")
            .arg(DescribeReason(failed.reason), TextFromUtf8(failed.pair.imagePath));
    }
    return QStringLiteral("fichier non écrit (%1) : « %2 »")
        .arg(DescribeReason(failed.reason), OutputNameOf(failed.pair, failed.jpegOutput));
}

namespace {

// « EXIF laissé de côté », « EXIF et XMP laissés de côté », « EXIF, XMP et IPTC
// laissés de côté ».
QString BlocksLeftOut(MetadataBlocks blocks)
{
    // The order of this table is the order of the names in the message. A bit with no entry here
    // is passed over in silence.
    const std::pair<MetadataBlock, const char*> kNames[] = {
        {kExifBlock, "EXIF"}, {kXmpBlock, "XMP"}, {kIptcBlock, "IPTC"}, {kTextChunkBlock, "texte PNG"},
        {kIccProfileBlock, "profil ICC"}, {kPhotoshopBlock, "Photoshop"},
        {kTimeBlock, "tIME"}};
    QStringList names;
    for (const auto& [block, name] : kNames) {
        if ((blocks & block) != 0)
            names.append(QString::fromUtf8(name));
    }
    // Nothing to name: the caller's sentence then ends after the path, with no stray comma.
    if (names.isEmpty())
        return {};
    // Taken off before the test, so that an empty list now means there was exactly one name, which
    // needs the singular. With EXIF, XMP and IPTC, last is IPTC and the rest joins as « EXIF, XMP
    // ».
    const QString last = names.takeLast();
    if (names.isEmpty())
        return QStringLiteral(", %1 laissé de côté").arg(last);
    return QStringLiteral(", %1 et %2 laissés de côté").arg(names.join(QStringLiteral(", ")), last);
}

} // namespace


// An empty result means that the warning is not about the caption's drawing, and DescribeWarning
// relies on it. A new text warning needs its words here: left empty, it would reach the end of
// DescribeWarning and be told as a folder not synced.
QString CaptionWarningText(PairWarning warning)
{
    switch (warning) {
    case PairWarning::kTextTooSmall:
        return QStringLiteral("texte trop petit pour être dessiné");
    case PairWarning::kTextTooLarge:
        return QStringLiteral("texte trop grand pour être dessiné");
    case PairWarning::kTextOutside:
        return QStringLiteral("texte hors de l'image");
    case PairWarning::kTextCutLeft:
        return QStringLiteral("texte coupé par le bord gauche");
    case PairWarning::kTextCutTop:
        return QStringLiteral("texte coupé par le bord du haut");
    case PairWarning::kTextCutRight:
        return QStringLiteral("texte coupé par le bord droit");
    case PairWarning::kTextCutBottom:
        return QStringLiteral("texte coupé par le bord du bas");
    case PairWarning::kFolderNotSynced:
    case PairWarning::kMetadataLeftOut:
    case PairWarning::kJpegAsPngCmyk:
    case PairWarning::kJpegAsPngNotTranscoded:
    case PairWarning::kFieldMissing:
        break;
    }
    return {};
}

QString DescribeWarning(const WarnedPair& warned)
{
    const QString caption = CaptionWarningText(warned.warning);
    if (!caption.isEmpty())
        return QStringLiteral("%1 : « %2 »").arg(caption, TextFromUtf8(warned.pair.imagePath));
    switch (warned.warning) {
    case PairWarning::kMetadataLeftOut:
        return QStringLiteral("métadonnées illisibles ignorées : « %1 »%2")
            .arg(TextFromUtf8(warned.pair.imagePath), BlocksLeftOut(warned.blocksLeftOut));
    // These two messages name no file; the pair's number that PairsOfNote puts in front tells
    // which one is meant.
    case PairWarning::kJpegAsPngCmyk:
        return QStringLiteral("JPEG écrit en PNG (CMJN)");
    case PairWarning::kJpegAsPngNotTranscoded:
        return QStringLiteral("JPEG écrit en PNG (non transcodable)");
    case PairWarning::kFieldMissing:
        return QStringLiteral("champ %1 absent de la photo, laissé vide : « %2 »")
            .arg(warned.field, TextFromUtf8(warned.pair.imagePath));
    // The text warnings have returned above with their caption words, which leaves
    // kFolderNotSynced for the message below. It names the output, since that file was written.
    case PairWarning::kFolderNotSynced:
    case PairWarning::kTextTooSmall:
    case PairWarning::kTextTooLarge:
    case PairWarning::kTextOutside:
    case PairWarning::kTextCutLeft:
    case PairWarning::kTextCutTop:
    case PairWarning::kTextCutRight:
    case PairWarning::kTextCutBottom:
        break;
    }
    return QStringLiteral("fichier écrit, dossier non synchronisé : « %1 »")
        .arg(OutputNameOf(warned.pair, warned.jpegOutput));
}

QStringList PairsOfNote(const RunOutcome& outcome)
{
    // Both lists are in list order already: merged, pair by pair.
    QStringList lines;
    auto failed = outcome.failedPairs.begin();
    auto warned = outcome.warnedPairs.begin();
    // Runs until both lists are used up. Failures on pairs 2 and 5 with warnings on 2, 3 and 3
    // come out as failure 2, warning 2, warning 3, warning 3, failure 5.
    while (failed != outcome.failedPairs.end() || warned != outcome.warnedPairs.end()) {
        // The end tests come before the numbers are compared, so neither iterator is read past its
        // list. At equal numbers the failure goes first.
        const bool failureFirst = warned == outcome.warnedPairs.end()
                                  || (failed != outcome.failedPairs.end() && failed->pairNumber <= warned->pairNumber);
        if (failureFirst) {
            // The number is put in first and the description last, so that a percent sign in a
            // file's name is not taken for a marker.
            lines << QStringLiteral("paire %1 : %2").arg(failed->pairNumber).arg(DescribeFailure(*failed));
            ++failed;
        } else {
            lines << QStringLiteral("paire %1 : %2").arg(warned->pairNumber).arg(DescribeWarning(*warned));
            ++warned;
        }
    }
    return lines;
}
