#pragma once

#include <QRect>
#include <QSize>

#include <jpeglib.h>

// The MCUs of a stored JPEG picture: the units of blocks that every component's
// blocks tile evenly (8 × the largest sampling factor pixels each way; each
// component has its sampling factors' blocks in each). Only whole MCUs are coded
// again: a block of one component cannot change without the others under it.
struct McuGrid {
    QSize mcu;           // in pixels
    int columns = 0;     // MCUs across the picture, the last one possibly part outside
    int rows = 0;
    QSize picture;       // the stored picture's size
};

// The grid of MCUs of `mcu` pixels over a picture of `picture` pixels.
McuGrid GridOf(QSize mcu, QSize picture);
McuGrid GridOf(const jpeg_decompress_struct& info);

// MCUs [left, right) across and [top, bottom) down.
struct McuSpan {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool IsEmpty() const { return left >= right || top >= bottom; }
};

// The MCUs that hold a pixel of `pixels`, a rectangle of the stored picture.
McuSpan McusTouching(const McuGrid& grid, QRect pixels);

// `span` grown by one MCU on each side, within the picture.
McuSpan WithMargin(const McuGrid& grid, McuSpan span);

// The picture's pixels that `span` covers, cut to the picture.
QRect PixelsOf(const McuGrid& grid, McuSpan span);
