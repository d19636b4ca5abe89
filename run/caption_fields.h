#pragma once

#include "glyphane/caption_fields.h"
#include "glyphane/image_text_pair.h"
#include "metadata/photo_fields.h"
#include "metadata/photo_metadata.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <string_view>

// Fills {n} and {total}, the pair's number in the whole list (from 1) and the
// list's pair count, before the list is shared; the other fields, and the braces
// doubled, are left as written for FillPhotoFields.
QString FillListFields(const QString& text, std::size_t number, std::size_t total);

// What a caption becomes on one photograph: the text to draw, and the fields the
// photograph lacks, drawn empty, as written (« {auteur} »).
struct FilledCaption {
    QString text;
    QStringList missing;
};

// Fills every field of `text` from the photograph's fields and its file's name
// ({fichier}), and makes {{ and }} single braces. {date} without a format is
// dd/MM/yyyy, {heure} HH:mm. Known fields only (UnknownField).
FilledCaption FillPhotoFields(const QString& text, const PhotoFields& photo, const QString& fileName);

// FillPhotoFields on the pair's text, from its image file's metadata, read as the
// `format` its decoder found (ImageFormat::name), and its name.
FilledCaption FillPairFields(const ImageTextPair& pair, std::string_view format);
// As above, from the file's metadata already read.
FilledCaption FillPairFields(const ImageTextPair& pair, const PhotoMetadata& metadata);
