/*
 * Words a failed or warned pair as a French message naming one file, the image or the output made
 * from its path.
 */
#include "glyphane/run_outcome.h"

#include "glyphane/output_name.h"
#include "glyphane/utf8_text.h"

QString DescribeFailure(const FailedPair& failed)
{
    if (failed.failure == PairFailure::kImageNotReadable)
        return QStringLiteral("image illisible : « %1 »").arg(TextFromUtf8(failed.pair.imagePath));
    // Any failure other than kImageNotReadable lands here and names the output file instead.
    return QStringLiteral("fichier non écrit : « %1 »").arg(MakeOutputName(failed.pair.imagePath));
}

QString DescribeWarning(const WarnedPair& warned)
{
    if (warned.warning == PairWarning::kMetadataLeftOut)
        return QStringLiteral("métadonnées illisibles ignorées : « %1 »").arg(TextFromUtf8(warned.pair.imagePath));
    return QStringLiteral("fichier écrit, dossier non synchronisé : « %1 »").arg(MakeOutputName(warned.pair.imagePath));
}
