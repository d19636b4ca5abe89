#include "cli/caption_pairs.h"

PairList CaptionPairs(const QString& caption, const QStringList& images)
{
    PairList pairs;
    pairs.reserve(static_cast<std::size_t>(images.size()));
    const std::string text = caption.toStdString();
    for (const QString& image : images)
        pairs.push_back({image.toStdString(), text});
    return pairs;
}
