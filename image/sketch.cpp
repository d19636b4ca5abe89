#include "image/sketch.h"

#include "image/cut_short.h"
#include "image/image_loader.h"
#include "image/jpeg_file.h"
#include "image/mapped_file.h"

#include <QFile>
#include <QImageReader>

namespace {

// The run refuses a file cut short, whose missing part Qt fills in grey: a sketch of
// it would show that made-up part as the image's.
bool EndsEarly(QFile& file)
{
    const MappedFile mapped = MapWholeFile(file);
    return !mapped || JpegEndsEarly({mapped.get(), static_cast<std::size_t>(file.size())});
}

}  // namespace

std::optional<QImage> LoadSketch(const QString& path, QSize box)
{
    QFile file(path);
    if (box.isEmpty() || !file.open(QIODevice::ReadOnly) || !IsJpeg(file, file.peek(kFileStartBytes))
        || EndsEarly(file))
        return std::nullopt;
    QImageReader reader(&file, "jpeg");
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (stored.isEmpty() || TooManyPixels(stored.width(), stored.height()))
        return std::nullopt;
    // The reduced size is asked for in the file's own orientation, turned after.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        box.transpose();
    // libjpeg reduces by 1/2, 1/4 or 1/8: the strongest reduction that keeps the box
    // filled. Qt picks it from the size asked for.
    int reduction = 8;
    while (reduction > 1 && (stored.width() / reduction < box.width() || stored.height() / reduction < box.height()))
        reduction /= 2;
    // Qt picks libjpeg's reduction as the whole number of times the size asked for
    // goes into the stored size: asked for rounded to nearest, a side whose remainder
    // by the reduction is half of it or more would get half the reduction.
    reader.setScaledSize(QSize(stored.width() / reduction, stored.height() / reduction));
    // Below Qt's threshold for high quality, libjpeg takes its fast inverse DCT and
    // upsampling: no matter in a picture shown for a moment.
    reader.setQuality(0);
    QImage sketch;
    if (!reader.read(&sketch) || sketch.isNull())
        return std::nullopt;
    return sketch;
}
