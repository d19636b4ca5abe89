#include "app/captioned_view.h"

#include "app/picture_scale.h"
#include "app/preview_drawing.h"
#include "app/zoom_ladder.h"
#include "glyphane/pair_preview.h"


#include <vector>

namespace {

QImage ScreenFormat(const QImage& image)
{
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                          : QImage::Format_RGB32);
}

// The image pixels along an axis that the picture pixels from `first` on, `count` of
// them, repeat.
std::vector<int> PixelsAlong(int first, int count, int pictureLength, int imageLength)
{
    std::vector<int> pixels(count);
    for (int i = 0; i < count; ++i)
        pixels[i] = ImagePixelAlong(first + i + 0.5, pictureLength, imageLength);
    return pixels;
}

QImage Magnified(const CaptionedImage& captioned, QSize pictureSize, QRect pictureRect)
{
    const QSize imageSize = captioned.image.size();
    const std::vector<int> columns =
        PixelsAlong(pictureRect.left(), pictureRect.width(), pictureSize.width(), imageSize.width());
    const std::vector<int> rows =
        PixelsAlong(pictureRect.top(), pictureRect.height(), pictureSize.height(), imageSize.height());
    const QRect under(QPoint(columns.front(), rows.front()), QPoint(columns.back(), rows.back()));
    const QImage part = CaptionedPart(captioned, under);
    QImage picture(pictureRect.size(), part.format());
    for (int y = 0; y < pictureRect.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(part.constScanLine(rows[y] - under.top()));
        auto* to = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < pictureRect.width(); ++x)
            to[x] = from[columns[x] - under.left()];
    }
    return picture;
}

// As DrawPreview makes the fitted picture: the clean part scaled straight from the
// image, and only its pixels over the text made again from a captioned copy.
QImage Reduced(const CaptionedImage& captioned, QRect reach, QSize pictureSize, QRect pictureRect)
{
    const PictureScale scale(captioned.image.size(), pictureSize);
    // Read where it stands: LoadPairImage's formats are all ones PictureScale reads
    // a row at a time, so nothing of the image is copied or converted whole.
    QImage picture = scale.Scale(captioned.image, QPoint(), pictureRect);
    if (!captioned.textDrawn)
        RedrawTextOver(picture, pictureRect, scale, captioned.image, reach, captioned.text, captioned.fields);
    return picture;
}

}  // namespace

// Qt's rasteriser gives the pixels on a part's very edge, where large letters'
// paths are cut, a level off from those it gives them within the whole: the text
// is drawn on the part with a few pixels around it, and those are cut away.
QImage CaptionedPart(const CaptionedImage& captioned, QRect imageRect)
{
    if (captioned.textDrawn)
        return ScreenFormat(captioned.image.copy(imageRect));
    constexpr int kRoom = 4;
    const QRect drawn = imageRect.adjusted(-kRoom, -kRoom, kRoom, kRoom) & captioned.image.rect();
    const QImage part = CaptionImagePart(captioned.image.copy(drawn), drawn.topLeft(), captioned.image.size(),
                                         captioned.text, captioned.fields);
    return ScreenFormat(part.copy(imageRect.translated(-drawn.topLeft())));
}

QImage ZoomedPart(const CaptionedImage& captioned, QRect reach, QSize pictureSize, QRect pictureRect)
{
    if (pictureSize.width() < captioned.image.width())
        return Reduced(captioned, reach, pictureSize, pictureRect);
    return Magnified(captioned, pictureSize, pictureRect);
}
