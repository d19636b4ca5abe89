#include "app/kept_images.h"

#include <algorithm>

namespace {

std::uint64_t BytesOf(const KeptImages::Kept& kept)
{
    const auto image = kept.image ? static_cast<std::uint64_t>(kept.image->sizeInBytes()) : 0;
    return image + static_cast<std::uint64_t>(kept.clean.sizeInBytes());
}

}  // namespace

std::vector<KeptImages::Kept>::iterator KeptImages::Find(std::size_t pair)
{
    return std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.pair == pair; });
}

const KeptImages::Kept* KeptImages::Use(std::size_t pair)
{
    const auto found = Find(pair);
    if (found == kept_.end())
        return nullptr;
    std::rotate(kept_.begin(), found, found + 1);
    return &kept_.front();
}

bool KeptImages::Has(std::size_t pair) const
{
    return std::any_of(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.pair == pair; });
}

void KeptImages::Keep(std::size_t pair, std::optional<QImage> image, FailureReason refusal, bool shown)
{
    std::erase_if(kept_, [&](const Kept& k) { return k.pair == pair; });
    kept_.insert(shown ? kept_.begin() : kept_.end(), Kept{pair, std::move(image), std::move(refusal), QImage()});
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
        bytes += BytesOf(kept);
    return bytes;
}

void KeptImages::DropLeastUsed()
{
    while (kept_.size() > 1 && Bytes() > kKeptImagesBytes)
        kept_.pop_back();
}
