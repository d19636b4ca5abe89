/*
 * Holds the fixed table of image encoders and looks one up by MIME type.
 */
#include "overlay/image_encoders.h"

#include "overlay/png_writer.h"

#include <array>

std::span<const ImageCodecInfo> ImageEncoders()
{
    // Static, so the returned span stays valid after the call.
    static constexpr std::array kEncoders{ImageCodecInfo{"image/png", &WritePng}};
    return kEncoders;
}

ImageEncoder FindPngEncoder()
{
    for (const ImageCodecInfo& codec : ImageEncoders()) {
        if (codec.mimeType == "image/png")
            return codec.encode;
    }
    return nullptr;
}
