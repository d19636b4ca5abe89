/*
 * Keeps a short list of decoded images, ordered by use, and bounds it by pair count and decoded
 * bytes. Use moves a pair to the front, while Has and Decoded leave the order alone. Keep and
 * KeepClean both end in DropLeastUsed, which trims from the back.
 */
#include "app/kept_images.h"

#include <algorithm>

namespace {

std::uint64_t BytesOf(const QImage& image)
{
    return static_cast<std::uint64_t>(image.sizeInBytes());
}

}  // namespace

std::vector<KeptImages::Kept>::iterator KeptImages::Find(std::size_t pair)
{
    return std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.pair == pair; });
}

std::vector<KeptImages::Kept>::const_iterator KeptImages::Find(std::size_t pair) const
{
    return std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.pair == pair; });
}

const KeptImages::Kept* KeptImages::Use(std::size_t pair)
{
    const auto found = Find(pair);
    if (found == kept_.end())
        return nullptr;
    // The pairs ahead of the found one shift back by one and keep their order. The pointer
    // returned holds only until the list next changes.
    std::rotate(kept_.begin(), found, found + 1);
    return &kept_.front();
}

bool KeptImages::Has(std::size_t pair) const
{
    return Find(pair) != kept_.end();
}

bool KeptImages::Decoded(std::size_t pair) const
{
    const auto found = Find(pair);
    return found != kept_.end() && (!found->readable || !found->image.isNull());
}

void KeptImages::Keep(std::size_t pair, QImage image, FailureReason refusal, bool shown)
{
    // Braces evaluate left to right, so the null test and size are read before the image is moved
    // from.
    Kept kept{pair, !image.isNull(), std::move(refusal), image.size(), std::move(image), QImage()};
    const auto found = Find(pair);
    if (found != kept_.end()) {
        if (found->imageSize == kept.imageSize)
            kept.clean = std::move(found->clean);
        kept_.erase(found);
    }
    // With eight other pairs already kept, one added at the end is dropped again at once.
    kept_.insert(shown ? kept_.begin() : kept_.end(), std::move(kept));
    DropLeastUsed();
}

void KeptImages::KeepClean(std::size_t pair, QImage clean)
{
    const auto found = Find(pair);
    if (found == kept_.end())
        return;
    found->clean = std::move(clean);
    DropLeastUsed();
}

std::uint64_t KeptImages::Bytes() const
{
    std::uint64_t bytes = 0;
    for (const Kept& kept : kept_)
        bytes += BytesOf(kept.image) + BytesOf(kept.clean);
    return bytes;
}

// Pixels go from the least recently used on, and a readable pair left with neither
// pixels nor a clean picture goes with them: it has nothing to show.
void KeptImages::DropLeastUsed()
{
    if (kept_.size() > kKeptPairs)
        kept_.erase(kept_.begin() + kKeptPairs, kept_.end());
    std::uint64_t decoded = 0;
    for (const Kept& kept : kept_)
        decoded += BytesOf(kept.image);
    // Stops short of the front pair. Three images of 200 MiB make 600, over 512, so the last loses
    // its pixels and 400 stay.
    for (auto kept = kept_.end(); decoded > kDecodedBytes && kept - kept_.begin() > 1;) {
        --kept;
        decoded -= BytesOf(kept->image);
        kept->image = QImage();
    }
    std::erase_if(kept_, [](const Kept& k) { return k.readable && k.image.isNull() && k.clean.isNull(); });
}
