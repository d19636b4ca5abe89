#include "run/caption_fields.h"

#include "glyphane/utf8_text.h"
#include "run/pair_metadata.h"

#include <QFileInfo>
#include <QLocale>

#include <array>
#include <functional>

namespace {

constexpr std::array<const char*, 11> kFieldNames = {"date",     "heure",  "appareil", "objectif",
                                                     "auteur",   "copyright", "titre", "lieu",
                                                     "fichier",  "n",      "total"};

// One field as written: its name, its format after a colon, and its whole text.
struct Field {
    QString name;
    std::optional<QString> format;
    QString written;
    bool closed = true;  // false: its brace is never closed
};

bool IsKnown(const Field& field)
{
    for (const char* name : kFieldNames) {
        if (field.name == QLatin1String(name))
            return field.closed && (!field.format || field.name == QLatin1String("date"));
    }
    return false;
}

// Walks `text`: each run of plain text, its doubled braces made single, goes to
// `plain`, each field to `field`. A brace never closed is a field, which no name
// matches. Hand-written because Qt has no template of this kind, and the format
// after a colon is Qt's own date format.
void Walk(const QString& text, const std::function<void(QStringView)>& plain,
          const std::function<void(const Field&)>& field)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('{') && c != QLatin1Char('}'))
            continue;
        plain(QStringView(text).mid(start, i - start));
        if (i + 1 < text.size() && text[i + 1] == c) {
            plain(QStringView(text).mid(i, 1));
            start = ++i + 1;
            continue;
        }
        if (c == QLatin1Char('}')) {  // a lone closing brace is drawn as it stands
            plain(QStringView(text).mid(i, 1));
            start = i + 1;
            continue;
        }
        const qsizetype end = text.indexOf(QLatin1Char('}'), i);
        const QString written = end < 0 ? text.mid(i) : text.mid(i, end - i + 1);
        const QString inside = end < 0 ? text.mid(i + 1) : text.mid(i + 1, end - i - 1);
        const qsizetype colon = inside.indexOf(QLatin1Char(':'));
        field({colon < 0 ? inside : inside.left(colon),
               colon < 0 ? std::nullopt : std::optional<QString>(inside.mid(colon + 1)), written, end >= 0});
        i = end < 0 ? text.size() : end;
        start = i + 1;
    }
    if (start < text.size())
        plain(QStringView(text).mid(start));
}

QString Doubled(QStringView plain)
{
    QString text = plain.toString();
    text.replace(QLatin1Char('{'), QLatin1String("{{"));
    text.replace(QLatin1Char('}'), QLatin1String("}}"));
    return text;
}

// In French, as every text of this program: « {date:d MMMM} » is « 4 juillet ».
QString DateText(const PhotoFields& photo, const QString& format)
{
    return photo.taken ? QLocale(QLocale::French, QLocale::France).toString(*photo.taken, format) : QString();
}

QString PhotoValue(const Field& field, const PhotoFields& photo, const QString& fileName)
{
    if (field.name == QLatin1String("date"))
        return DateText(photo, field.format.value_or(QStringLiteral("dd/MM/yyyy")));
    if (field.name == QLatin1String("heure"))
        return DateText(photo, QStringLiteral("HH:mm"));
    if (field.name == QLatin1String("appareil"))
        return photo.camera;
    if (field.name == QLatin1String("objectif"))
        return photo.lens;
    if (field.name == QLatin1String("auteur"))
        return photo.author;
    if (field.name == QLatin1String("copyright"))
        return photo.copyright;
    if (field.name == QLatin1String("titre"))
        return photo.title;
    if (field.name == QLatin1String("lieu"))
        return photo.place;
    if (field.name == QLatin1String("fichier"))
        return fileName;
    return {};  // {n} and {total} are the list's, filled before (FillListFields)
}

} // namespace

std::optional<QString> UnknownField(const QString& text)
{
    std::optional<QString> unknown;
    Walk(text, [](QStringView) {}, [&](const Field& field) {
        if (!unknown && !IsKnown(field))
            unknown = field.written;
    });
    return unknown;
}

QString FillListFields(const QString& text, std::size_t number, std::size_t total)
{
    QString filled;
    Walk(text, [&](QStringView plain) { filled += Doubled(plain); }, [&](const Field& field) {
        if (field.name == QLatin1String("n"))
            filled += QString::number(number);
        else if (field.name == QLatin1String("total"))
            filled += QString::number(total);
        else
            filled += field.written;
    });
    return filled;
}

FilledCaption FillPhotoFields(const QString& text, const PhotoFields& photo, const QString& fileName)
{
    FilledCaption caption;
    Walk(text, [&](QStringView plain) { caption.text += plain; }, [&](const Field& field) {
        // A value keeps to the line its field stands in: a list's text stays one line,
        // and a caption has the lines its writer gave it.
        QString value = PhotoValue(field, photo, fileName);
        value.replace(QLatin1String("\r\n"), QLatin1String(" "));
        value.replace(QLatin1Char('\n'), QLatin1Char(' '));
        value.replace(QLatin1Char('\r'), QLatin1Char(' '));
        if (value.isEmpty() && !caption.missing.contains(field.written))
            caption.missing.append(field.written);
        caption.text += value;
    });
    return caption;
}

FilledCaption FillPairFields(const ImageTextPair& pair, std::string_view format)
{
    return FillPairFields(pair, ReadImageFileMetadata(pair.imagePath, format));
}

FilledCaption FillPairFields(const ImageTextPair& pair, const PhotoMetadata& metadata)
{
    const PhotoFields photo = ReadPhotoFields(metadata);
    return FillPhotoFields(TextFromUtf8(pair.text), photo, QFileInfo(TextFromUtf8(pair.imagePath)).fileName());
}

QString DescribeUnknownField(const QString& field)
{
    return QStringLiteral("champ inconnu « %1 » : attendu {date}, {date:FORMAT}, {heure}, {appareil}, {objectif}, "
                          "{auteur}, {copyright}, {titre}, {lieu}, {fichier}, {n} ou {total}, et {{ ou }} pour "
                          "une accolade").arg(field);
}
