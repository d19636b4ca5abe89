#include "glyphane/run_outcome.h"

#include "glyphane/output_name.h"
#include "glyphane/utf8_text.h"
#include "image/image_loader.h"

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
    case FailureCause::kSystemMessage:
        break;
    }
    return reason.systemMessage;
}

QString DescribeFailure(const FailedPair& failed)
{
    if (failed.failure == PairFailure::kImageNotReadable) {
        return QStringLiteral("image illisible (%1) : « %2 »")
            .arg(DescribeReason(failed.reason), TextFromUtf8(failed.pair.imagePath));
    }
    return QStringLiteral("fichier non écrit (%1) : « %2 »")
        .arg(DescribeReason(failed.reason), OutputNameOf(failed.pair));
}

QString DescribeWarning(const WarnedPair& warned)
{
    if (warned.warning == PairWarning::kFieldMissing) {
        return QStringLiteral("champ %1 absent de la photo, laissé vide : « %2 »")
            .arg(warned.field, TextFromUtf8(warned.pair.imagePath));
    }
    if (warned.warning == PairWarning::kMetadataLeftOut)
        return QStringLiteral("métadonnées illisibles ignorées : « %1 »").arg(TextFromUtf8(warned.pair.imagePath));
    return QStringLiteral("fichier écrit, dossier non synchronisé : « %1 »").arg(OutputNameOf(warned.pair));
}
