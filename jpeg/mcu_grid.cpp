#include "jpeg/mcu_grid.h"

#include <algorithm>

McuGrid GridOf(const jpeg_decompress_struct& info)
{
    McuGrid grid;
    grid.mcu = QSize(DCTSIZE * info.max_h_samp_factor, DCTSIZE * info.max_v_samp_factor);
    grid.picture = QSize(static_cast<int>(info.image_width), static_cast<int>(info.image_height));
    grid.columns = (grid.picture.width() + grid.mcu.width() - 1) / grid.mcu.width();
    grid.rows = (grid.picture.height() + grid.mcu.height() - 1) / grid.mcu.height();
    return grid;
}

McuSpan McusTouching(const McuGrid& grid, QRect pixels)
{
    const QRect within = pixels & QRect(QPoint(), grid.picture);
    if (within.isEmpty())
        return {};
    return {within.left() / grid.mcu.width(), within.top() / grid.mcu.height(),
            within.right() / grid.mcu.width() + 1, within.bottom() / grid.mcu.height() + 1};
}

McuSpan WithMargin(const McuGrid& grid, McuSpan span)
{
    return {std::max(0, span.left - 1), std::max(0, span.top - 1), std::min(grid.columns, span.right + 1),
            std::min(grid.rows, span.bottom + 1)};
}

QRect PixelsOf(const McuGrid& grid, McuSpan span)
{
    const QRect whole(QPoint(span.left * grid.mcu.width(), span.top * grid.mcu.height()),
                      QPoint(span.right * grid.mcu.width() - 1, span.bottom * grid.mcu.height() - 1));
    return whole & QRect(QPoint(), grid.picture);
}
