#include "mt/mt_result_cache.h"

#include <algorithm>

namespace qelt::mt {

MT_RESULT_CACHE::MT_RESULT_CACHE() : entries_(capacity) {
    index_.reserve(capacity);
    for (std::uint16_t entry = 0; entry < capacity; ++entry) make_newest(entry);
}

std::vector<std::uint16_t>::iterator MT_RESULT_CACHE::lower_bound(std::string_view text) {
    return std::lower_bound(index_.begin(), index_.end(), text,
                            [this](std::uint16_t entry, std::string_view key) { return entries_[entry].text < key; });
}

void MT_RESULT_CACHE::unlink(std::uint16_t entry) {
    ENTRY& e = entries_[entry];
    (e.older == none ? oldest_ : entries_[e.older].newer) = e.newer;
    (e.newer == none ? newest_ : entries_[e.newer].older) = e.older;
    e.older = e.newer = none;
}

void MT_RESULT_CACHE::make_newest(std::uint16_t entry) {
    ENTRY& e = entries_[entry];
    e.older = newest_;
    e.newer = none;
    (newest_ == none ? oldest_ : entries_[newest_].newer) = entry;
    newest_ = entry;
}

const std::string* MT_RESULT_CACHE::find(std::string_view text) {
    const auto found = lower_bound(text);
    if (found == index_.end() || entries_[*found].text != text) return nullptr;
    const std::uint16_t entry = *found;
    unlink(entry);
    make_newest(entry);
    return &entries_[entry].translation;
}

void MT_RESULT_CACHE::put(std::string_view text, std::string_view translation) {
    const auto found = lower_bound(text);
    if (found != index_.end() && entries_[*found].text == text) {
        entries_[*found].translation = translation;
        unlink(*found);
        make_newest(*found);
        return;
    }
    const std::uint16_t entry = oldest_;
    ENTRY& e = entries_[entry];
    if (e.indexed) index_.erase(std::find(lower_bound(e.text), index_.end(), entry));
    e.text = text;
    e.translation = translation;
    e.indexed = true;
    index_.insert(lower_bound(text), entry);
    unlink(entry);
    make_newest(entry);
}

std::optional<std::string> CMTResultCaches::find_cached_translation(std::string_view source, std::string_view target,
                                                                    std::string_view text) {
    const std::string direction = std::string(source) + ":" + std::string(target);
    const std::lock_guard guard(lock_);
    const auto cache = caches_.find(direction);
    if (cache == caches_.end()) return std::nullopt;
    const std::string* translation = cache->second->find(text);
    return translation ? std::optional<std::string>(*translation) : std::nullopt;
}

void CMTResultCaches::store_mt_result(std::string_view source, std::string_view target, std::string_view text,
                                     std::string_view translation) {
    const std::string direction = std::string(source) + ":" + std::string(target);
    const std::lock_guard guard(lock_);
    auto& cache = caches_[direction];
    if (!cache) cache = std::make_unique<MT_RESULT_CACHE>();
    cache->put(text, translation);
}

void CMTResultCaches::clear() {
    const std::lock_guard guard(lock_);
    caches_.clear();
}

}  // namespace qelt::mt
