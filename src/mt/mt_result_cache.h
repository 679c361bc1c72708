#pragma once
// The recent translations of one engine: per language direction a fixed block of 3000 (text,
// translation) pairs, the least recently used replaced first. The slot worker and pre-translation
// share them, so every access goes through the set's lock.

#include "base/recent_result_cache.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qelt::mt {

class MT_RESULT_CACHE : public CRecentResultCache {
public:
    static constexpr std::size_t capacity = 3000;

    MT_RESULT_CACHE() : CRecentResultCache(capacity) {}
};

// The caches of one engine, one per direction ("source:target").
class CMTResultCaches {
public:
    std::optional<std::string> find_cached_translation(std::string_view source, std::string_view target,
                                                       std::string_view text);
    void store_mt_result(std::string_view source, std::string_view target, std::string_view text,
                         std::string_view translation);
    // Every direction; after a change that alters the engine's translations.
    void clear();

private:
    std::mutex lock_;
    std::map<std::string, std::unique_ptr<MT_RESULT_CACHE>, std::less<>> caches_;
};

}  // namespace qelt::mt
