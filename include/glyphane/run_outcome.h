#pragma once

#include "glyphane/failure_reason.h"
#include "glyphane/image_text_pair.h"
#include "glyphane/metadata_block.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

// Why a pair's work was given up. The run goes on with the next pair either way.
enum class PairFailure {
    kImageNotReadable,   // no image could be decoded from the pair's path
    kOutputNotWritten,   // the PNG could not be saved; any earlier output is untouched
};

struct FailedPair {
    std::size_t pairNumber;  // counts from 1 in list order
    ImageTextPair pair;
    PairFailure failure;
    FailureReason reason;
    bool jpegOutput = false;  // the output was to be a JPEG (MakeJpegOutputName)

    bool operator==(const FailedPair&) const = default;
};

// What the user should know of a pair whose output is written all the same.
enum class PairWarning {
    // The output is in place, but its folder could not be synced to the disc: a
    // power cut soon after may lose the output's new name.
    kFolderNotSynced,
    // A block of the image's metadata (EXIF, XMP, IPTC) was damaged and is not in
    // the output; the rest is.
    kMetadataLeftOut,
    // The pair's text asks for something to be seen, and the output shows none of
    // it, or only part: drawn too small or too large for anything to show, wholly
    // off the image, or cut by one of its edges (one warning for each edge).
    kTextTooSmall,
    kTextTooLarge,
    kTextOutside,
    kTextCutLeft,
    kTextCutTop,
    kTextCutRight,
    kTextCutBottom,
    // The JPEG source could not be kept as JPEG (OutputOptions::keepJpeg) and was
    // written as PNG: CMYK or YCCK, whose PNG holds its colours converted to RGB...
    kJpegAsPngCmyk,
    // ...or a kind libjpeg reads but that is not written again as JPEG (sampling
    // factors that do not divide the largest, an unknown colour space, coefficients
    // beyond what baseline's Huffman coding writes, as a damaged file may hold).
    kJpegAsPngNotTranscoded,
    // A field of the caption ({auteur}) names what the photograph's metadata does
    // not hold: it is drawn empty.
    kFieldMissing,
};

struct WarnedPair {
    std::size_t pairNumber;  // counts from 1 in list order
    ImageTextPair pair;
    PairWarning warning;
    MetadataBlocks blocksLeftOut = 0;  // with kMetadataLeftOut, the blocks that went
    bool jpegOutput = false;  // the output is a JPEG (MakeJpegOutputName)
    QString field;  // kFieldMissing: the field as written, « {auteur} »

    bool operator==(const WarnedPair&) const = default;
};

// What a run did, for the front end to tell the user and to choose an exit status.
// Pair numbers are those of the whole list, whichever share the run did.
struct RunOutcome {
    bool listRead = false;        // false: the list file could not be read, nothing was done
    FailureReason listRefusal;    // without listRead: why (ReadPairList's refusal)
    // A text names a field that does not exist, as written (« {auteurs} »), with
    // textFields on: nothing was done.
    QString unknownField;
    std::size_t pairCount = 0;    // pairs the list gave
    std::size_t pairsToDo = 0;    // pairs of the run's share: all of them, unless shared
    std::size_t pairsDone = 0;    // pairs whose work is over, written or given up
    std::vector<FailedPair> failedPairs;      // in list order
    std::vector<WarnedPair> warnedPairs;  // written all the same; in list order
    // The threads the pairs were worked on: the jobs asked for, or fewer where the
    // system would not start that many (a limit on processes), at least one.
    unsigned jobsRun = 0;

    bool AllWritten() const
    {
        return listRead && unknownField.isEmpty() && pairsDone == pairsToDo && failedPairs.empty();
    }
};

// A list file that cannot be read, as glyphane-batch tells it: the window's words
// (ListNotReadText), the file's name and why, in parentheses (DescribeReason):
// « Erreur à l'ouverture du fichier « liste.txt » (introuvable) ».
QString DescribeListFailure(const QString& listFilePath, const FailureReason& reason);

// A failed pair as the user reads it, its reason in parentheses (DescribeReason):
// « image illisible (introuvable) : « <image path> » » or
// « fichier non écrit (disque plein) : « <output name> » ».
QString DescribeFailure(const FailedPair& failed);

// A warned pair as the user reads it:
// « fichier écrit, dossier non synchronisé : « <output name> » » or
// « métadonnées illisibles ignorées : « <image path> », EXIF laissé de côté »
// (« EXIF et XMP laissés de côté » where two went…), « JPEG écrit en PNG (CMJN) »,
// « champ {auteur} absent de la photo, laissé vide : « <image path> » »,
// or for a text that cannot all be seen « texte hors de l'image : « <image path> » »
// and the like (CaptionWarningText).
QString DescribeWarning(const WarnedPair& warned);

// Every failed and warned pair as the user reads it, « paire N : » and its
// description, in list order; a pair's failure before its warnings.
QStringList PairsOfNote(const RunOutcome& outcome);

// What a warning of the text says, without the image: « texte hors de l'image »,
// « texte coupé par le bord droit », « texte trop petit pour être dessiné »...
// Empty for the other warnings.
QString CaptionWarningText(PairWarning warning);
