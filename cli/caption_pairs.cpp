#include "cli/caption_pairs.h"

namespace {

// A shell makes a line break in an argument awkward to type: « \n » written in the
// caption is one, and « \\ » a backslash, so that « \\n » stays as written. Any
// other backslash is kept.
QString WithLineBreaks(const QString& caption)
{
    QString text;
    text.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        const QChar next = i + 1 < caption.size() ? caption[i + 1] : QChar();
        if (caption[i] == QLatin1Char('\\') && (next == QLatin1Char('n') || next == QLatin1Char('\\'))) {
            text += next == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : next;
            ++i;
        } else {
            text += caption[i];
        }
    }
    return text;
}

} // namespace

PairList CaptionPairs(const QString& caption, const QStringList& images)
{
    PairList pairs;
    pairs.reserve(static_cast<std::size_t>(images.size()));
    const std::string text = WithLineBreaks(caption).toStdString();
    for (const QString& image : images)
        pairs.push_back({image.toStdString(), text});
    return pairs;
}
