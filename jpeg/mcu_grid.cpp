/*
 * Converts between pixel rectangles and spans of MCUs. Spans exclude their right and bottom ends,
 * while QRect's right() and bottom() are the last pixels inside, hence the ones added and taken
 * away.
 */
#include "jpeg/mcu_grid.h"

#include <algorithm>

McuGrid GridOf(QSize mcu, QSize picture)
{
    McuGrid grid;
    grid.mcu = mcu;
    grid.picture = picture;
    // Rounded up, so a part MCU counts: 100 pixels in MCUs of 16 make 7 columns.
    grid.columns = (picture.width() + mcu.width() - 1) / mcu.width();
    grid.rows = (picture.height() + mcu.height() - 1) / mcu.height();
    return grid;
}

McuGrid GridOf(const jpeg_decompress_struct& info)
{
    return GridOf(QSize(DCTSIZE * info.max_h_samp_factor, DCTSIZE * info.max_v_samp_factor),
                  QSize(static_cast<int>(info.image_width), static_cast<int>(info.image_height)));
}

McuSpan McusTouching(const McuGrid& grid, QRect pixels)
{
    const QRect within = pixels & QRect(QPoint(), grid.picture);
    if (within.isEmpty())
        return {};
    // With MCUs of 16, pixels 10 to 33 give left 0 and right 3.
    return {within.left() / grid.mcu.width(), within.top() / grid.mcu.height(),
            within.right() / grid.mcu.width() + 1, within.bottom() / grid.mcu.height() + 1};
}

McuSpan WithMargin(const McuGrid& grid, McuSpan span)
{
    // `span` must not be empty: 0, 0, 0, 0 would grow to the first MCU.
    return {std::max(0, span.left - 1), std::max(0, span.top - 1), std::min(grid.columns, span.right + 1),
            std::min(grid.rows, span.bottom + 1)};
}

QRect PixelsOf(const McuGrid& grid, McuSpan span)
{
    const QRect whole(QPoint(span.left * grid.mcu.width(), span.top * grid.mcu.height()),
                      QPoint(span.right * grid.mcu.width() - 1, span.bottom * grid.mcu.height() - 1));
    return whole & QRect(QPoint(), grid.picture);
}
