#include "image/page_backed_image.h"

#include "platform/pages.h"

#include <QtNumeric>

#include <cstddef>
#include <memory>

namespace {

void DeleteBuffer(void* buffer)
{
    delete static_cast<PageBuffer*>(buffer);
}

} // namespace

QImage PageBackedImage(QSize size, QImage::Format format)
{
    if (size.isEmpty() || format == QImage::Format_Invalid)
        return {};
    // Rows padded to 32 bits, as QImage lays out its own.
    const qsizetype bitsPerPixel = QImage::toPixelFormat(format).bitsPerPixel();
    const qsizetype bytesPerLine = (size.width() * bitsPerPixel + 31) / 32 * 4;
    std::size_t bytes = 0;
    if (qMulOverflow(static_cast<std::size_t>(bytesPerLine), static_cast<std::size_t>(size.height()),
                     &bytes))
        return {};
    auto buffer = std::make_unique<PageBuffer>(bytes);
    QImage image(buffer->data(), size.width(), size.height(), bytesPerLine, format, &DeleteBuffer,
                 buffer.get());
    // A null image never calls DeleteBuffer: the buffer stays ours to free.
    if (!image.isNull())
        buffer.release();
    return image;
}
