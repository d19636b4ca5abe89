#pragma once

#include "glyphane/failure_reason.h"

#include <QImage>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <vector>

// What the preview keeps of the images seen, so that going back to one is instant:
// the last kKeptPairs pairs used, the most recently used first, each with its clean
// picture (the image scaled to the picture box, without text) once made. Decoded
// pixels are what cost: they are kept within kDecodedBytes, the most recently used
// first, and always those of the most recently used pair, whatever their size; a
// pair whose pixels were dropped is shown from its clean picture until it is decoded
// again. A pair whose image cannot be read is kept as such, for nothing.
//
// So the bytes kept are at most the larger of kDecodedBytes and one image, plus
// kKeptPairs clean pictures, each of them as large as the picture box.
class KeptImages {
public:
    static constexpr std::size_t kKeptPairs = 8;
    // 512 MiB: one 100-megapixel photograph (400 MB as decoded) and none beside it,
    // or two of 48 megapixels.
    static constexpr std::uint64_t kDecodedBytes = 512ull * 1024 * 1024;

    struct Kept {
        std::size_t pair = 0;
        bool readable = false;  // false: the pair's image cannot be read
        FailureReason refusal;  // where it cannot: why
        QSize imageSize;
        QImage image;  // the decoded pixels; null once dropped to make room
        QImage clean;  // ScaleToFit of the image without text, once made
    };

    // The pair's kept image, now the most recently used; null where none is kept.
    const Kept* Use(std::size_t pair);
    bool Has(std::size_t pair) const;
    // Whether the pair's image is decoded: kept with its pixels, or known to be
    // unreadable. Not where its pixels were dropped.
    bool Decoded(std::size_t pair) const;
    // Keeps the pair's image, or that it cannot be read and why where `image` is
    // null, with the clean picture already kept for it. As the most recently used where it is
    // the one shown; an image decoded for a pair the user has left goes last, the
    // first to make room.
    void Keep(std::size_t pair, QImage image, FailureReason refusal, bool shown);
    // Keeps `clean` with the pair's image, if that is still kept.
    void KeepClean(std::size_t pair, QImage clean);
    void Clear() { kept_.clear(); }

    // All the bytes of pixels kept, decoded and clean.
    std::uint64_t Bytes() const;

private:
    std::vector<Kept>::iterator Find(std::size_t pair);
    std::vector<Kept>::const_iterator Find(std::size_t pair) const;
    void DropLeastUsed();

    std::vector<Kept> kept_;  // the most recently used first
};
