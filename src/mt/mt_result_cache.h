#pragma once
// The recent translations of one engine: per language direction a fixed block of 3000 (text,
// translation) pairs, the least recently used replaced first. The slot worker and pre-translation
// share them, so every access goes through the set's lock.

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

class MT_RESULT_CACHE {
public:
    static constexpr std::size_t capacity = 3000;

    MT_RESULT_CACHE();

    // The translation of exactly this text (bytes compared), which becomes the most recently used.
    const std::string* find(std::string_view text);
    // Replaces the text's translation, or the least recently used pair when the text is new.
    void put(std::string_view text, std::string_view translation);

private:
    static constexpr std::uint16_t none = UINT16_MAX;

    struct ENTRY {
        std::string text;
        std::string translation;
        std::uint16_t older = none;  // toward the least recently used
        std::uint16_t newer = none;
        bool indexed = false;
    };

    // Position in the sorted index of the first entry whose text is not less than `text`.
    std::vector<std::uint16_t>::iterator lower_bound(std::string_view text);
    void unlink(std::uint16_t entry);
    void make_newest(std::uint16_t entry);

    std::vector<ENTRY> entries_;
    std::vector<std::uint16_t> index_;  // the filled entries, sorted by text
    std::uint16_t oldest_ = none;
    std::uint16_t newest_ = none;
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
