/*
 * Turns pairs and settings into lines of JSON. Both printers build a whole line as a QString, put
 * the strings they are given through the same quoting, and write the line as UTF-8 to the caller's
 * stream. They ignore the result of the write: the program checks standard output once, at its
 * end.
 */
#include "cli/dry_run.h"

#include "glyphane/output_name.h"
#include "glyphane/utf8_text.h"

namespace {

// Written by hand because QJsonObject sorts its keys, and the order path, text,
// output is the one people read the lines in (and the settings, that of the help).
QString JsonString(const QString& text)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': quoted += QLatin1String("\\\""); break;
        case '\\': quoted += QLatin1String("\\\\"); break;
        case '\n': quoted += QLatin1String("\\n"); break;
        case '\r': quoted += QLatin1String("\\r"); break;
        case '\t': quoted += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                quoted += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                quoted += c;
        }
    }
    return quoted + QLatin1Char('"');
}

QString JsonValue(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return QString::number(value.toDouble());
    case QJsonValue::String:
        return JsonString(value.toString());
    // Null is how a setting that is off arrives; an array or object would print as null too.
    default:
        return QStringLiteral("null");
    }
}

} // namespace

void PrintPairsAsJson(const PairList& pairs, const std::vector<std::size_t>& chosen, const OutputOptions& output,
                      std::FILE* out)
{
    for (const std::size_t index : chosen) {
        const ImageTextPair& pair = pairs[index];
        // One arg() call with three strings fills the places in a single pass, so a "%2" inside a
        // path or text stays as written.
        const QString line = QStringLiteral("{\"path\": %1, \"text\": %2, \"output\": %3}\n")
                                 .arg(JsonString(TextFromUtf8(pair.imagePath)),
                                      JsonString(TextFromUtf8(pair.text)),
                                      JsonString(PairOutputName(pair, output)));
        std::fputs(line.toUtf8().constData(), out);
    }
}

void PrintSettingsAsJson(const std::vector<ShownSetting>& settings, std::FILE* out)
{
    QStringList members;
    for (const ShownSetting& setting : settings)
        members.append(JsonString(setting.name) + QStringLiteral(": ") + JsonValue(setting.value));
    const QString line = QLatin1Char('{') + members.join(QStringLiteral(", ")) + QStringLiteral("}\n");
    std::fputs(line.toUtf8().constData(), out);
}
