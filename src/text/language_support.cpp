/*
 * Provides the default behaviour of a language support and creates the shared support objects on
 * demand. get_language_support first looks for a published pointer without locking; only when
 * there is none does it take the lock, build the object, compile its stored segmentation rules and
 * publish it. Created objects stay in a static cache, so callers do not own the pointers they get.
 * Ids outside the table share slot 0, which holds the default support.
 */
#include "text/language_support.h"

#include "text/chinese_support.h"
#include "text/english_support.h"
#include "text/european_supports.h"
#include "text/japanese_support.h"
#include "text/korean_support.h"

#include <algorithm>
#include <atomic>
#include <cctype>

namespace qelt {

const std::array<LANGUAGE_TABLE_ROW, 9> language_table = {{
    {u"简体中文", 1},
    {u"英语", 2},
    {u"日语", 4},
    {u"俄语", 3},
    {u"西班牙语", 6},
    {u"法语", 7},
    {u"韩语", 5},
    {u"德语", 8},
    {nullptr, 0},
}};

const char16_t* get_language_name(int id) {
    for (const LANGUAGE_TABLE_ROW& row : language_table) {
        // The closing row has a null name, so id 0 falls through to null.
        if (row.name && static_cast<int>(row.id) == id)
            return row.name;
    }
    return nullptr;
}

CLanguageSupport::~CLanguageSupport() = default;

void CLanguageSupport::get_case_variants(std::set<std::string>& forms, std::string_view word) const {
    // The caller's set is emptied first, so the result is the word itself and nothing else.
    forms.clear();
    forms.emplace(word);
}

void CLanguageSupport::get_word_forms(std::set<std::string>& forms, std::string_view word) const {
    forms.clear();
    forms.emplace(word);
}

void CLanguageSupport::get_word_forms_with_kinds(std::set<std::pair<std::string, int>>& forms,
                                                 std::string_view word) const {
    forms.clear();
    forms.emplace(std::string(word), 0);
}

const char16_t* CLanguageSupport::get_word_char_class() const { return nullptr; }

bool CLanguageSupport::is_word_char(char16_t) const { return false; }

bool is_language_code_in(std::span<const std::string_view> codes, std::string_view code) {
    const auto same_ignoring_case = [code](std::string_view known) {
        // The four-iterator form of std::equal also compares lengths, so "en" does not match
        // "en-us".
        return std::equal(known.begin(), known.end(), code.begin(), code.end(), [](char a, char b) {
            // std::tolower is undefined for negative values other than EOF, which a plain char can
            // hold for non-ASCII bytes, hence the casts.
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
    };
    return std::any_of(codes.begin(), codes.end(), same_ignoring_case);
}

bool CLanguageSupport::matches_language_code(std::string_view) const { return false; }

int CLanguageSupport::wraps_at_word_boundaries() const { return 1; }

const void* CLanguageSupport::get_lexicon() const { return nullptr; }

size_t CLanguageSupport::get_lexicon_entry_classes(std::vector<std::uint32_t>&, const void*) const { return 0; }

bool CLanguageSupport::uses_spaces_between_words() const { return true; }

const CMorphologyDictionary* CLanguageSupport::get_morphology_dictionary() const { return nullptr; }

size_t CDefaultLanguageSupport::split_sentences(std::vector<size_t>& starts, std::string_view text,
                                                bool) const {
    starts.clear();
    // An empty text has no sentences; any other gives the single start 0.
    if (!text.empty())
        starts.push_back(0);
    return starts.size();
}

namespace {

constexpr size_t language_count = 9;

struct SUPPORT_CACHE {
    std::mutex lock;
    // Published entries are read without the lock; the owners below keep them alive until exit.
    std::array<std::atomic<CLanguageSupport*>, language_count> entries{};
    std::array<std::unique_ptr<CLanguageSupport>, language_count> owners;
};

SUPPORT_CACHE& support_cache() {
    static SUPPORT_CACHE cache;
    return cache;
}

std::unique_ptr<CLanguageSupport> make_language_support(LANGUAGE_ID id) {
    switch (id) {
    case 1: return std::make_unique<CChineseSupport>();
    case 2: return std::make_unique<CEnglishSupport>();
    case 3: return std::make_unique<CRussianSupport>();
    case 4: return std::make_unique<CJapaneseSupport>();
    case 5: return std::make_unique<CKoreanSupport>();
    case 6: return std::make_unique<CSpanishSupport>();
    case 7: return std::make_unique<CFrenchSupport>();
    case 8: return std::make_unique<CGermanSupport>();
    default:  // language 0, no language
        return std::make_unique<CDefaultLanguageSupport>();
    }
}

}  // namespace

std::mutex& language_support_lock() { return support_cache().lock; }

CLanguageSupport* find_created_language_support(LANGUAGE_ID id) {
    if (id >= language_count)
        id = 0;
    // The acquire load pairs with the release store in get_language_support, so a non-null pointer
    // leads to a fully built object.
    return support_cache().entries[id].load(std::memory_order_acquire);
}

CLanguageSupport* get_language_support(LANGUAGE_ID id) {
    if (id >= language_count)
        id = 0;
    SUPPORT_CACHE& cache = support_cache();
    if (CLanguageSupport* support = cache.entries[id].load(std::memory_order_acquire))
        return support;
    std::lock_guard guard(cache.lock);
    // Another thread may have created the support while this one waited for the lock. The relaxed
    // load is enough because the lock already orders it after that thread's store.
    if (CLanguageSupport* support = cache.entries[id].load(std::memory_order_relaxed))
        return support;
    // This runs with the lock held and std::mutex is not recursive, so no constructor of a support
    // may call get_language_support for an id not yet created.
    std::unique_ptr<CLanguageSupport> created = make_language_support(id);
    std::vector<SEGMENT_RULE> rules = stored_segment_rules_locked(id);
    // Rules are compiled before the object is published, since readers on the fast path do not
    // take the lock and would otherwise see a support without them.
    if (!rules.empty())
        created->compile_segment_rules(rules);
    // The owner is stored before the pointer is published. If anything above throws, the slot
    // stays null and the next request tries again.
    cache.owners[id] = std::move(created);
    cache.entries[id].store(cache.owners[id].get(), std::memory_order_release);
    return cache.owners[id].get();
}

}  // namespace qelt
