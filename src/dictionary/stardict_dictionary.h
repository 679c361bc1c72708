#pragma once
// The reference dictionary behind every StarDict archive of the list: loaded on first use, it
// answers a word with one HTML page of the word's entry and the entries of its other forms.

#include "dictionary/reference_dictionary.h"
#include "dictionary/stardict_archive.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace qelt {

class CLanguageSupport;

class CStarDictDictionary final : public CReferenceDictionary {
public:
    explicit CStarDictDictionary(REFERENCE_DICTIONARY_INFO info) : CReferenceDictionary(std::move(info)) {}

    // Reads the archive on the first call only; a failed archive is never read again.
    bool open() override;
    std::optional<REFERENCE_DICTIONARY_REQUEST> make_request(std::string_view url_prefix,
                                                             std::uint16_t target_language,
                                                             std::string_view word) override;
    // The page of "index/<escaped word>".
    std::optional<REFERENCE_DICTIONARY_RESOURCE> get_resource(std::uint16_t target_language,
                                                              std::string_view path) override;
    bool is_load_failed() const override { return load_state_.load() == load_failed; }

private:
    static constexpr int not_loaded = 0;
    static constexpr int loaded = 1;
    static constexpr int load_failed = -1;

    std::vector<const STARDICT_ENTRY*> find_entries(std::string_view word) const;
    std::string render_page(const std::vector<const STARDICT_ENTRY*>& entries) const;
    std::string render_entry_body(std::string_view data) const;

    CStarDict_Bz2Format archive_;
    const CLanguageSupport* language_support_ = nullptr;
    // Set once by open(), on a lookup's worker, before any page of the dictionary is requested.
    std::atomic<int> load_state_ = not_loaded;
    std::mutex open_lock_;
};

std::shared_ptr<CStarDictDictionary> make_stardict_dictionary(const REFERENCE_DICTIONARY_INFO& info);

// A StarDict entry of type "g": its bytes with each line break (CR LF and LF CR once) as "<br>".
std::string render_stardict_line_breaks(std::string_view data);

}  // namespace qelt
