// The installed SVG must show the picture the window draws: they are two
// drawings of one icon, and nothing else keeps them from drifting apart.
#include "app/res/app_icon.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cstdlib>

namespace {

struct Difference {
    int largest = 0;
    double mean = 0;
};

Difference ChannelDifference(const QImage& a, const QImage& b)
{
    Difference difference;
    long long sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            for (const int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q),
                                qAlpha(p) - qAlpha(q)}) {
                difference.largest = std::max(difference.largest, std::abs(d));
                sum += std::abs(d);
            }
        }
    }
    difference.mean = static_cast<double>(sum) / (4.0 * a.width() * a.height());
    return difference;
}

TEST(IconSvg, DrawsTheWindowIcon)
{
    const QImage drawn = AppIconImage().convertToFormat(QImage::Format_ARGB32);

    QSvgRenderer svg(QStringLiteral(GLYPHANE_ICON_SVG));
    ASSERT_TRUE(svg.isValid());
    EXPECT_EQ(svg.defaultSize(), drawn.size());
    QImage rendered(drawn.size(), QImage::Format_ARGB32_Premultiplied);
    rendered.fill(Qt::transparent);
    QPainter painter(&rendered);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter);
    painter.end();

    // SVG's rounded corners are true arcs where QPainter draws Bézier curves, so
    // a few edge pixels differ slightly. A shape moved by a pixel differs by far
    // more than the largest bound somewhere; a colour changed over a whole area
    // raises the mean above its bound.
    const Difference difference = ChannelDifference(drawn, rendered.convertToFormat(QImage::Format_ARGB32));
    EXPECT_LE(difference.largest, 24);
    EXPECT_LE(difference.mean, 0.25);
}

} // namespace
