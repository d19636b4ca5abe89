#include "app/dialog_units.h"

#include <QFontMetrics>

namespace {

// Windows measures the 52 letters and rounds their mean width to the nearest pixel.
int AverageLetterWidth(const QFontMetrics& metrics)
{
    const int allLetters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return (allLetters / 26 + 1) / 2;
}

// Windows's MulDiv: value * numerator / denominator, rounded half away from zero.
int MulDiv(int value, int numerator, int denominator)
{
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : (product - half) / denominator);
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font)
    : DialogUnits(AverageLetterWidth(QFontMetrics(font)), QFontMetrics(font).height())
{
}

DialogUnits::DialogUnits(int baseX, int baseY) : baseX_(baseX), baseY_(baseY) {}

QSize DialogUnits::ToPixels(int width, int height) const
{
    return {MulDiv(width, baseX_, 4), MulDiv(height, baseY_, 8)};
}

QRect DialogUnits::ToPixels(int x, int y, int width, int height) const
{
    return {QPoint(MulDiv(x, baseX_, 4), MulDiv(y, baseY_, 8)), ToPixels(width, height)};
}
