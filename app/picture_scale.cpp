#include "app/picture_scale.h"

#include <QRgba64>
#include <QThread>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>

// Weighted sums of premultiplied channels.
struct PictureScale::Sums {
    std::uint64_t red = 0, green = 0, blue = 0, alpha = 0;

    void Add(QRgb pixel, std::uint64_t weight)
    {
        red += weight * qRed(pixel);
        green += weight * qGreen(pixel);
        blue += weight * qBlue(pixel);
        alpha += weight * qAlpha(pixel);
    }

    void AddScaled(const Sums& row, std::uint64_t weight)
    {
        red += weight * row.red;
        green += weight * row.green;
        blue += weight * row.blue;
        alpha += weight * row.alpha;
    }
};

namespace {

// A few milliseconds' work: a small text's part is scaled on one core, with no
// thread to wait for.
constexpr qint64 kImagePixelsPerBand = 1 << 20;

bool IsOpaque(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_RGBX64;
}

QImage::Format PictureFormat(QImage::Format imageFormat)
{
    return IsOpaque(imageFormat) ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
}

// The formats whose rows are read as they stand or converted a row at a time; any
// other is converted whole first.
bool ReadByRows(QImage::Format format)
{
    switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
        return true;
    default:
        return false;
    }
}

QImage ReadablePixels(const QImage& image)
{
    return ReadByRows(image.format()) ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Row `y` of `image` from column `from` to `to`, premultiplied, in `buffer` unless it
// can be read where it is; an opaque image's alpha byte is not looked at. The 16-bit
// formats are premultiplied after their narrowing to 8 bits, by hand: Qt's
// premultiplying conversion of RGBA64 multiplies twice.
const QRgb* PremultipliedRow(const QImage& image, int y, int from, int to, std::vector<QRgb>& buffer)
{
    const uchar* line = image.constScanLine(y);
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return reinterpret_cast<const QRgb*>(line);
    case QImage::Format_ARGB32: {
        const auto* pixels = reinterpret_cast<const QRgb*>(line);
        for (int x = from; x <= to; ++x)
            buffer[x] = qPremultiply(pixels[x]);
        return buffer.data();
    }
    default: {
        const auto* pixels = reinterpret_cast<const QRgba64*>(line);
        const bool premultiplied = image.format() == QImage::Format_RGBA64_Premultiplied;
        for (int x = from; x <= to; ++x)
            buffer[x] = premultiplied ? pixels[x].toArgb32() : qPremultiply(pixels[x].toArgb32());
        return buffer.data();
    }
    }
}

}  // namespace

PictureScale::PictureScale(QSize imageSize, QSize pictureSize)
    : imageSize_(imageSize),
      pictureSize_(pictureSize),
      columns_(Spans(imageSize.width(), pictureSize.width())),
      rows_(Spans(imageSize.height(), pictureSize.height()))
{
}

// Picture pixel i covers [i × n, (i + 1) × n) and image pixel j covers
// [j × m, (j + 1) × m), both in units of 1 / m image pixel: every weight is a whole
// number and the weights of a picture pixel add up to n.
std::vector<PictureScale::Span> PictureScale::Spans(int imageLength, int pictureLength)
{
    std::vector<Span> spans;
    if (imageLength <= 0 || pictureLength <= 0)
        return spans;
    const std::int64_t n = imageLength;
    const std::int64_t m = pictureLength;
    spans.reserve(static_cast<std::size_t>(pictureLength));
    for (std::int64_t i = 0; i < m; ++i) {
        const std::int64_t start = i * n;
        const std::int64_t end = start + n;
        Span span;
        span.first = static_cast<int>(start / m);
        span.last = static_cast<int>((end - 1) / m);
        span.firstWeight = std::min((span.first + 1) * m, end) - start;
        span.lastWeight = end - std::max(span.last * m, start);
        spans.push_back(span);
    }
    return spans;
}

QRect PictureScale::PictureRectOver(QRect imageRect) const
{
    imageRect &= QRect(QPoint(), imageSize_);
    if (imageRect.isEmpty() || columns_.empty() || rows_.empty())
        return {};
    const auto over = [](const std::vector<Span>& spans, int from, int to) {
        const auto first = std::partition_point(spans.begin(), spans.end(), [&](const Span& s) { return s.last < from; });
        const auto end = std::partition_point(first, spans.end(), [&](const Span& s) { return s.first <= to; });
        return std::pair(static_cast<int>(first - spans.begin()), static_cast<int>(end - spans.begin()) - 1);
    };
    const auto [left, right] = over(columns_, imageRect.left(), imageRect.right());
    const auto [top, bottom] = over(rows_, imageRect.top(), imageRect.bottom());
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

QRect PictureScale::ImageRectUnder(QRect pictureRect) const
{
    pictureRect &= QRect(QPoint(), pictureSize_);
    if (pictureRect.isEmpty())
        return {};
    return QRect(QPoint(columns_[pictureRect.left()].first, rows_[pictureRect.top()].first),
                 QPoint(columns_[pictureRect.right()].last, rows_[pictureRect.bottom()].last));
}

// Adds, for each picture column of `pictureRect`, `rowWeight` times the weighted sum
// of the image row's pixels under it; `row` starts at image column `firstColumn`.
void PictureScale::AddRow(const QRgb* pixels, int firstColumn, QRect pictureRect, std::int64_t rowWeight,
                          std::vector<Sums>& sums) const
{
    const auto row = [&](int x) { return pixels[x - firstColumn]; };
    const auto m = static_cast<std::uint64_t>(pictureSize_.width());
    for (int i = pictureRect.left(); i <= pictureRect.right(); ++i) {
        const Span& span = columns_[i];
        Sums column;
        if (span.first == span.last) {
            column.Add(row(span.first), static_cast<std::uint64_t>(imageSize_.width()));
        } else {
            Sums whole;
            for (int x = span.first + 1; x < span.last; ++x)
                whole.Add(row(x), 1);
            column.AddScaled(whole, m);
            column.Add(row(span.first), static_cast<std::uint64_t>(span.firstWeight));
            column.Add(row(span.last), static_cast<std::uint64_t>(span.lastWeight));
        }
        sums[static_cast<std::size_t>(i - pictureRect.left())].AddScaled(column, static_cast<std::uint64_t>(rowWeight));
    }
}

// The picture is made in bands of rows side by side, up to one per core, each band
// reaching at least kImagePixelsPerBand image pixels: a new image's whole picture,
// or the part a large text reaches, reads tens of millions of them.
QImage PictureScale::Scale(const QImage& part, QPoint partOrigin, QRect pictureRect) const
{
    pictureRect &= QRect(QPoint(), pictureSize_);
    if (pictureRect.isEmpty() || part.isNull())
        return {};
    const QImage pixels = ReadablePixels(part);
    QImage picture(pictureRect.size(), PictureFormat(pixels.format()));
    if (picture.isNull())
        return {};
    const QRect under = ImageRectUnder(pictureRect);
    const qint64 wanted = qint64(under.width()) * under.height() / kImagePixelsPerBand;
    const int bandCount =
        static_cast<int>(std::clamp<qint64>(wanted, 1, std::min(QThread::idealThreadCount(), pictureRect.height())));
    std::vector<QRect> bands;
    for (int band = 0; band < bandCount; ++band) {
        const int top = pictureRect.height() * band / bandCount;
        const int bottom = pictureRect.height() * (band + 1) / bandCount;
        bands.emplace_back(pictureRect.left(), pictureRect.top() + top, pictureRect.width(), bottom - top);
    }
    uchar* const bits = picture.bits();
    const qsizetype bytesPerLine = picture.bytesPerLine();
    QtConcurrent::blockingMap(bands, [&](const QRect& band) {
        ScaleInto(pixels, partOrigin, band, bits + (band.top() - pictureRect.top()) * bytesPerLine, bytesPerLine);
    });
    return picture;
}

QImage PictureScale::ScaleWhole(const QImage& image) const
{
    return Scale(image, QPoint(), QRect(QPoint(), pictureSize_));
}

// Picture pixels of `pictureRect`, written as rows of `bytesPerLine` bytes from
// `firstLine` on.
void PictureScale::ScaleInto(const QImage& pixels, QPoint partOrigin, QRect pictureRect, uchar* firstLine,
                             qsizetype bytesPerLine) const
{
    const bool opaque = IsOpaque(pixels.format());
    const QRect under = ImageRectUnder(pictureRect);
    // Spans index image columns; the part's rows are shifted to match.
    std::vector<QRgb> buffer(static_cast<std::size_t>(imageSize_.width()));
    std::vector<Sums> sums(static_cast<std::size_t>(pictureRect.width()));
    const auto total = static_cast<std::uint64_t>(imageSize_.width()) * static_cast<std::uint64_t>(imageSize_.height());
    const std::int64_t m = pictureSize_.height();
    for (int j = pictureRect.top(); j <= pictureRect.bottom(); ++j) {
        std::fill(sums.begin(), sums.end(), Sums());
        const Span& span = rows_[j];
        for (int y = span.first; y <= span.last; ++y) {
            const std::int64_t weight = span.first == span.last ? imageSize_.height()
                                        : y == span.first       ? span.firstWeight
                                        : y == span.last        ? span.lastWeight
                                                                : m;
            const int partX = under.left() - partOrigin.x();
            const QRgb* row = PremultipliedRow(pixels, y - partOrigin.y(), partX, partX + under.width() - 1, buffer);
            AddRow(row, partOrigin.x(), pictureRect, weight, sums);
        }
        auto* out = reinterpret_cast<QRgb*>(firstLine + (j - pictureRect.top()) * bytesPerLine);
        for (int i = 0; i < pictureRect.width(); ++i) {
            const Sums& s = sums[static_cast<std::size_t>(i)];
            const auto average = [&](std::uint64_t sum) { return static_cast<int>((sum + total / 2) / total); };
            out[i] = qRgba(average(s.red), average(s.green), average(s.blue), opaque ? 255 : average(s.alpha));
        }
    }
}
