#pragma once

#include <QIODevice>
#include <QImage>

#include <span>
#include <string_view>

// Writes an image to a device in one file format; false if it could not. An image
// moved in may have its pixels overwritten on the way.
using ImageEncoder = bool (*)(QImage image, QIODevice& out);

struct ImageCodecInfo {
    std::string_view mimeType;
    ImageEncoder encode;
};

// The encoders this program can save with.
std::span<const ImageCodecInfo> ImageEncoders();

// The first encoder whose MIME type is exactly "image/png", or nullptr.
ImageEncoder FindPngEncoder();
