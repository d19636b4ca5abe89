#include "image/sketch.h"

#include "image/jpeg_decoder.h"
#include "image/jpeg_file.h"
#include "image/mapped_file.h"

#include <QFile>

// The run refuses a file cut short or damaged, whose missing part a decoder makes
// up: a sketch of it would show that part as the image's. So the sketch is decoded
// as the run decodes (DecodeJpegFile), only reduced.
std::optional<QImage> LoadSketch(const QString& path, QSize box)
{
    QFile file(path);
    if (box.isEmpty() || !file.open(QIODevice::ReadOnly) || !IsJpeg(file, file.peek(kFileStartBytes)))
        return std::nullopt;
    const MappedFile mapped = MapWholeFile(file);
    if (!mapped)
        return std::nullopt;
    const std::span<const uchar> jpeg = MappedBytes(mapped, file);
    const std::optional<JpegFacts> facts = ReadJpegFacts(jpeg);
    if (!facts)
        return std::nullopt;
    // The reduction is chosen in the file's own orientation, turned after.
    if (JpegOrientation(file) & QImageIOHandler::TransformationRotate90)
        box.transpose();
    // libjpeg reduces by 1/2, 1/4 or 1/8: the strongest reduction that keeps the box
    // filled.
    unsigned reduction = 8;
    while (reduction > 1
           && (facts->width / static_cast<int>(reduction) < box.width()
               || facts->height / static_cast<int>(reduction) < box.height()))
        reduction /= 2;
    return DecodeJpegFile(file, jpeg, reduction).TakeValue();
}
