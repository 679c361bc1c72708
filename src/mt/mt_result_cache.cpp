/*
 * Keeps one MT_RESULT_CACHE per language direction, made at the first store, while a lookup never
 * makes one. The key joins both codes, so a translation stored under "en:de" is not found for
 * "de:en".
 */
#include "mt/mt_result_cache.h"

namespace qelt::mt {

std::optional<std::string> CMTResultCaches::find_cached_translation(std::string_view source, std::string_view target,
                                                                    std::string_view text) {
    const std::string direction = std::string(source) + ":" + std::string(target);
    const std::lock_guard guard(lock_);
    const auto cache = caches_.find(direction);
    if (cache == caches_.end()) return std::nullopt;
    const std::string* translation = cache->second->find(text);
    // Copied while the lock is still held, as a later store or clear could overwrite the text
    // behind the pointer.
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
