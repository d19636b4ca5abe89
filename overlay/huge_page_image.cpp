#include "overlay/huge_page_image.h"

#include "overlay/huge_page_buffer.h"

#include <cstddef>
#include <memory>
#include <new>

namespace {

void DeleteBuffer(void* buffer)
{
    delete static_cast<HugePageBuffer*>(buffer);
}

} // namespace

QImage HugePageImage(QSize size, QImage::Format format)
{
    if (size.isEmpty() || format == QImage::Format_Invalid)
        return {};
    // Rows padded to 32 bits, as QImage lays out its own.
    const qsizetype bitsPerPixel = QImage::toPixelFormat(format).bitsPerPixel();
    const qsizetype bytesPerLine = (size.width() * bitsPerPixel + 31) / 32 * 4;
    std::size_t bytes = 0;
    if (__builtin_mul_overflow(static_cast<std::size_t>(bytesPerLine),
                               static_cast<std::size_t>(size.height()), &bytes))
        return {};
    try {
        auto buffer = std::make_unique<HugePageBuffer>(bytes);
        QImage image(buffer->data(), size.width(), size.height(), bytesPerLine, format,
                     &DeleteBuffer, buffer.get());
        // A null image never calls DeleteBuffer: the buffer stays ours to free.
        if (!image.isNull())
            buffer.release();
        return image;
    } catch (const std::bad_alloc&) {
        return {};
    }
}
