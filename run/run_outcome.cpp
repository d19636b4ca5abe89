#include "glyphane/run_outcome.h"

#include "glyphane/output_name.h"
#include "glyphane/utf8_text.h"

QString DescribeFailure(const FailedPair& failed)
{
    if (failed.failure == PairFailure::kImageNotReadable)
        return QStringLiteral("image illisible : « %1 »").arg(TextFromUtf8(failed.pair.imagePath));
    return QStringLiteral("fichier non écrit : « %1 »").arg(MakeOutputName(failed.pair.imagePath));
}

QString DescribeUnsynced(const UnsyncedPair& unsynced)
{
    return QStringLiteral("fichier écrit, dossier non synchronisé : « %1 »").arg(MakeOutputName(unsynced.pair.imagePath));
}
