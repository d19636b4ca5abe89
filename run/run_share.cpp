/*
 * Picks the pairs that one share of a list works on, by whole groups so that pairs touching a
 * common file stay together, and words the counts.
 */
#include "glyphane/run_share.h"

#include "run/pair_dependencies.h"

std::vector<std::size_t> PairsOfShare(const PairList& pairs, RunShare share)
{
    std::vector<std::size_t> chosen;
    // A count of 0 also means the whole list, and never reaches DealGroups, which divides by it.
    if (share.count <= 1) {
        chosen.resize(pairs.size());
        for (std::size_t i = 0; i < pairs.size(); ++i)
            chosen[i] = i;
        return chosen;
    }
    return DealGroups(PairGroups(pairs), share);
}

QString PairCountText(std::size_t pairCount, std::size_t sharePairs, RunShare share)
{
    QString text = QStringLiteral("%1 paires image/texte trouvées").arg(pairCount);
    if (share.count > 1)
        text += QStringLiteral(", dont %1 pour la part %2/%3").arg(sharePairs).arg(share.number).arg(share.count);
    return text;
}
