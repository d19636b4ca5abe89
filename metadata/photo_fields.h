#pragma once

#include "metadata/photo_metadata.h"

#include <QDateTime>
#include <QString>

#include <optional>

// What a caption may take from a photograph's own metadata (its fields, such as
// « © {auteur} {date:yyyy} »). Each is empty, or without a date, where the
// photograph does not say.
struct PhotoFields {
    // When it was taken: EXIF DateTimeOriginal, else the EXIF or XMP creation date.
    std::optional<QDateTime> taken;
    QString camera;     // maker and model, the maker once
    QString lens;
    QString author;     // EXIF Artist, XMP dc:creator, IPTC By-line
    QString copyright;  // EXIF Copyright, XMP dc:rights, IPTC CopyrightNotice
    QString title;      // XMP dc:title, IPTC ObjectName
    QString place;      // the city and the country, IPTC's or XMP's
};

// The fields of the blocks `metadata` holds (EXIF, XMP, IPTC), read by exiv2, and
// where they say nothing, of a PNG's own text chunks (Author, Title...); a block
// exiv2 cannot read gives none.
PhotoFields ReadPhotoFields(const PhotoMetadata& metadata);
