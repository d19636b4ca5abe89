#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <vector>

// How the preview turns an image into a picture of another size: each picture pixel
// is the average of the image area it covers, every image pixel weighted by the part
// of it inside that area, in premultiplied 8-bit colour, rounded once at the end.
//
// Each picture pixel depends on nothing but the image pixels under it, so any
// rectangle of the picture can be made again on its own and comes out as it does in
// the whole picture: the preview redraws only the surroundings of the text when a
// setting changes. Qt's smooth scaling cannot serve here: a part of an image scaled
// apart does not give the pixels it has in the whole.
class PictureScale {
public:
    PictureScale(QSize imageSize, QSize pictureSize);

    QSize PictureSize() const { return pictureSize_; }

    // The picture pixels whose areas take something from `imageRect`.
    QRect PictureRectOver(QRect imageRect) const;

    // The image pixels that the picture pixels of `pictureRect` are made from.
    QRect ImageRectUnder(QRect pictureRect) const;

    // `pictureRect` of the picture, in Format_RGB32 for an opaque format (RGB32,
    // RGBX64), Format_ARGB32_Premultiplied otherwise, made from `part`:
    // image pixels holding at least ImageRectUnder(pictureRect), `part`'s top-left
    // being the image pixel `partOrigin`. Any format of image that Qt converts.
    QImage Scale(const QImage& part, QPoint partOrigin, QRect pictureRect) const;

    // The whole picture of `image`.
    QImage ScaleWhole(const QImage& image) const;

private:
    // The image pixels one picture pixel covers along an axis, and the parts of the
    // first and last inside it, in units of 1 / (the picture's length) of a pixel;
    // the pixels between are covered whole.
    struct Span {
        int first;
        int last;
        std::int64_t firstWeight;
        std::int64_t lastWeight;
    };
    struct Sums;
    static std::vector<Span> Spans(int imageLength, int pictureLength);
    void ScaleInto(const QImage& pixels, QPoint partOrigin, QRect pictureRect, uchar* firstLine,
                   qsizetype bytesPerLine) const;
    void AddRow(const QRgb* pixels, int firstColumn, QRect pictureRect, std::int64_t rowWeight,
                std::vector<Sums>& sums) const;

    QSize imageSize_;
    QSize pictureSize_;
    std::vector<Span> columns_;
    std::vector<Span> rows_;
};
