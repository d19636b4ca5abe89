#include "app/dialog_units.h"

#include <gtest/gtest.h>

namespace {

struct UnitsCase {
    int baseX, baseY;
    QRect units;
    QRect pixels;
};

// Windows rounds each coordinate and each size on its own, halves away from zero.
// Base units 6 x 13 are those of the Windows dialog font at 96 dpi.
const UnitsCase kUnitsCases[] = {
    {6, 13, {0, 0, 321, 219}, {0, 0, 482, 356}},
    {6, 13, {7, 17, 307, 24}, {11, 28, 461, 39}},
    {6, 13, {127, 92, 16, 12}, {191, 150, 24, 20}},
    {7, 14, {0, 0, 321, 219}, {0, 0, 562, 383}},
    {7, 14, {71, 175, 243, 14}, {124, 306, 425, 25}},
};

TEST(DialogUnitsTest, ConvertsLikeWindows)
{
    for (const UnitsCase& row : kUnitsCases) {
        const DialogUnits units(row.baseX, row.baseY);
        EXPECT_EQ(units.ToPixels(row.units.x(), row.units.y(), row.units.width(),
                                 row.units.height()),
                  row.pixels)
            << row.baseX << "x" << row.baseY << " " << row.units.x() << "," << row.units.y();
    }
}

}  // namespace
