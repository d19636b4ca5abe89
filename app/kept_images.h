#pragma once

#include "glyphane/failure_reason.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The preview's decoded images, kept so that going back to one is instant: the most
// recently used first, as many as fit in kKeptImagesBytes together with their clean
// pictures, and always the last one used, whatever its size. A pair whose image
// cannot be read is kept as such, for nothing.
class KeptImages {
public:
    // 1.5 GiB: three 100-megapixel photographs (400 MB each as decoded), or seven of
    // 48 megapixels, so that the previous and the next image stay at the largest sizes
    // a camera makes.
    static constexpr std::uint64_t kKeptImagesBytes = 1536ull * 1024 * 1024;

    struct Kept {
        std::size_t pair = 0;
        std::optional<QImage> image;  // none: the pair's image cannot be read
        FailureReason refusal;        // without an image: why
        QImage clean;                 // the image scaled to the picture, without text, once made
    };

    // The pair's kept image, now the most recently used; null where none is kept.
    const Kept* Use(std::size_t pair);
    bool Has(std::size_t pair) const;
    // Keeps the pair's image as the most recently used where it is the one shown; an
    // image decoded for a pair the user has left goes last, the first to make room.
    void Keep(std::size_t pair, std::optional<QImage> image, FailureReason refusal, bool shown);
    // Keeps `clean` with the pair's image, if that is still kept.
    void KeepClean(std::size_t pair, QImage clean);
    void Clear() { kept_.clear(); }

    std::uint64_t Bytes() const;

private:
    std::vector<Kept>::iterator Find(std::size_t pair);
    void DropLeastUsed();

    std::vector<Kept> kept_;  // the most recently used first
};
