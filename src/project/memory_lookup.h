#pragma once
// What the memory lookups share: the stores a sentence is looked up in with the priority (origin)
// of their matches, the prepared query, the match record handed to the receivers, and the exact
// and fuzzy passes over one memory.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "project/data_file.h"
#include "project/reference_project.h"
#include "project/tm_database.h"
#include "project/tm_search_engine.h"
#include "project/tm_search_index.h"
#include "project/word_codes.h"
#include "textcore/vocabulary_table.h"
#include "textcore/word_ids.h"

namespace qelt {

class CProjectFile;

// What a STORE_DESCRIPTOR points to.
enum STORE_KIND : std::uint32_t {
    STORE_FILE_MEMORY = 1,       // a CDataFile of the project, searched through its memory
    STORE_REFERENCE_FILE = 2,    // a REFERENCE_DATA_FILE of a reference project
    STORE_PROJECT_MEMORY = 3,    // the project's own CDynamicTMDatabase
    STORE_STATIC_MEMORY = 4,     // a referenced CStaticTMDatabase
    STORE_UNORDERED_MEMORY = 5,  // the CUnorderedStaticTMDatabase of a reference project
};

struct STORE_DESCRIPTOR {
    std::uint32_t kind = 0;
    const void* store = nullptr;
};

// Priorities of matches by the distance of their store from the sentence.
inline constexpr std::uint32_t ORIGIN_OWN_FILE = 1000000;
inline constexpr std::uint32_t ORIGIN_SAME_FOLDER = 500000;
inline constexpr std::uint32_t ORIGIN_SUB_FOLDER = 100000;
inline constexpr std::uint32_t ORIGIN_ELSEWHERE = 10000;
inline constexpr std::uint32_t ORIGIN_PROJECT_MEMORY = 1000;
inline constexpr std::uint32_t ORIGIN_REFERENCED_MEMORY = 100;
inline constexpr std::uint32_t ORIGIN_REFERENCE_FILE = 100;
inline constexpr std::uint32_t ORIGIN_REFERENCE_MEMORY = 10;

// Added to an exact match's origin when its unit's neighbours agree with the sentence's, or when it is locked.
inline constexpr std::uint32_t BONUS_SAME_PREVIOUS = 4;
inline constexpr std::uint32_t BONUS_SAME_NEXT = 2;
inline constexpr std::uint32_t BONUS_LOCKED = 1;

// One memory match. The descriptor belongs to the lookup that produced the match.
struct CReferenceSentenceRecord {
    std::uint32_t value = 0;
    std::uint32_t key = 0;  // the record's key for dynamic memories and exact reference-file matches
    std::string source;
    std::string target;
    std::string note;
    double similarity = 0.0;
    int origin = 0;
    const STORE_DESCRIPTOR* store = nullptr;
};

using MATCH_CALLBACK = std::function<void(const CReferenceSentenceRecord&)>;

// One store to look a sentence up in, in the order of the lookups.
struct LOOKUP_STORE {
    STORE_KIND kind = STORE_PROJECT_MEMORY;
    const void* store = nullptr;  // as in STORE_DESCRIPTOR
    std::uint32_t origin = 0;
};

// The stores the project reaches from a data file: the file itself (when its memory holds
// records), its folder's other files and sub-folders, the rest of the tree, the project memory,
// the referenced memories and the reference projects' files and memories.
std::vector<LOOKUP_STORE> collect_lookup_stores(const CProjectFile& project, const CDataFile& file);

// The sentence of one unit, folded, tokenized into a vocabulary of its own, with its trimmed neighbours.
struct LOOKUP_QUERY {
    std::string text;
    CDynamicVocabulyTable vocabulary;
    std::vector<WORD_CODE_PAIR> tokens;
    std::string previous;  // empty when there is none
    std::string next;

    // False when the unit does not exist or its source is blank.
    bool prepare(const CDataFile& file, std::size_t index);
};

// The query's codes in a memory's source vocabulary; false when the memory lacks one of its words.
template <typename Vocabulary>
bool encode_query_codes(const Vocabulary& store, const LOOKUP_QUERY& query, std::vector<WORD_CODE>& codes) {
    codes.clear();
    for (const WORD_CODE_PAIR& token : query.tokens) {
        if (token.word_id == 0) {
            if (!codes.empty()) codes.back() |= WORD_CODE_SEPARATOR;
            continue;
        }
        const std::uint32_t id = store_word_id(store, query.vocabulary.get_word(token.word_id));
        if (id == 0) return false;
        codes.push_back(id | (token_class_of_kind(token.kind) << WORD_CODE_CLASS_SHIFT));
    }
    return !codes.empty();
}

inline CRecordCodes source_codes(const CDynamicTMDatabase::CSentenceRecord& record) { return record.source; }
inline CRecordCodes source_codes(const MAPPED_TM_RECORD& record) { return record.source(); }
inline CRecordCodes target_codes(const CDynamicTMDatabase::CSentenceRecord& record) { return record.target; }
inline CRecordCodes target_codes(const MAPPED_TM_RECORD& record) { return record.target(); }

inline bool same_codes(const CDynamicTMDatabase::CSentenceRecord& record, const std::vector<WORD_CODE>& codes) {
    return record.source == codes;
}
inline bool same_codes(const MAPPED_TM_RECORD& record, const std::vector<WORD_CODE>& codes) {
    return record.source_count == codes.size() &&
           std::memcmp(record.source_codes, codes.data(), codes.size() * sizeof(WORD_CODE)) == 0;
}

// Whether a record's source has the codes' word ids, one for one; classes and separators aside.
inline bool same_word_ids(CRecordCodes record, const std::vector<WORD_CODE>& codes) {
    if (record.size() != codes.size()) return false;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (((record[i] ^ codes[i]) & WORD_CODE_ID_MASK) != 0) return false;
    }
    return true;
}

// The memory's search index when the memory is large enough to have one, else null. The caller
// holds the memory's lock as for reading its records.
template <typename Memory>
std::shared_ptr<const CTMSearchIndex> search_index_of(const Memory& memory) {
    if (memory.records.size() < TM_INDEX_MIN_RECORDS) return nullptr;
    return memory.search_index.get(memory.records.size(), memory.source_words.size(),
                                   [&memory](std::size_t i) { return source_codes(memory.records[i]); });
}

// Source, target and note of a record rebuilt through its memory's word arrays; the key only for
// editable memories.
void fill_match(CReferenceSentenceRecord& match, const CDynamicTMDatabase& memory,
                const CDynamicTMDatabase::CSentenceRecord& record);
void fill_match(CReferenceSentenceRecord& match, const CStaticTMDatabase& memory, const MAPPED_TM_RECORD& record);
void fill_match(CReferenceSentenceRecord& match, const CUnorderedStaticTMDatabase& memory,
                const MAPPED_TM_RECORD& record);

// The units whose neighbours give an exact match its context bonus: a data file's records or a
// reference file's stored records.
class CBonusUnits {
public:
    CBonusUnits() = default;
    explicit CBonusUnits(const CDataFile* file) : file_(file) {}
    explicit CBonusUnits(const REFERENCE_DATA_FILE* file) : reference_(file) {}

    // The bonus of the first unit whose id is the key: 0 when there is none.
    std::uint32_t bonus(std::uint32_t key, const LOOKUP_QUERY& query) const;

private:
    std::size_t size() const;
    std::uint32_t id(std::size_t unit) const;
    std::uint32_t flags(std::size_t unit) const;
    std::string_view source(std::size_t unit) const;

    const CDataFile* file_ = nullptr;
    const REFERENCE_DATA_FILE* reference_ = nullptr;
};

// Reports every record whose source codes are the query's, in record order, with similarity 1.0
// and the origin plus the context bonus. With an index only the records it names are compared.
template <typename Memory>
void exact_pass(const Memory& memory, const CTMSearchIndex* index, const std::vector<WORD_CODE>& codes,
                const LOOKUP_QUERY& query, std::uint32_t origin, const CBonusUnits& units,
                const STORE_DESCRIPTOR* store, const MATCH_CALLBACK& report) {
    CReferenceSentenceRecord match;
    const auto report_same = [&](const auto& record) {
        if (!same_codes(record, codes)) return;
        fill_match(match, memory, record);
        match.key = record.key;
        match.similarity = 1.0;
        match.origin = static_cast<int>(origin + units.bonus(record.key, query));
        match.store = store;
        report(match);
    };
    if (index == nullptr) {
        for (const auto& record : memory.records) report_same(record);
        return;
    }
    std::vector<std::uint32_t> found;
    index->find_same_source(codes, found);
    for (const std::uint32_t i : found) report_same(memory.records[i]);
}

// Calls visit(record) for every record whose source has the codes' word ids, in record order,
// until it returns false. With an index only the records it names are compared.
template <typename Memory, typename Visit>
void visit_same_word_ids(const Memory& memory, const CTMSearchIndex* index, const std::vector<WORD_CODE>& codes,
                         const Visit& visit) {
    if (index == nullptr) {
        for (const auto& record : memory.records) {
            if (same_word_ids(source_codes(record), codes) && !visit(record)) return;
        }
        return;
    }
    std::vector<std::uint32_t> found;
    index->find_same_source(codes, found);
    for (const std::uint32_t i : found) {
        if (same_word_ids(source_codes(memory.records[i]), codes) && !visit(memory.records[i])) return;
    }
}

// Records read from an index at once: a bar raised while a scan runs prunes the candidates of
// the ranges after it.
inline constexpr std::size_t FUZZY_SCAN_CHUNK = 65536;

// Scores the records [first, end) and reports those reaching the threshold, in record order;
// returns early once stop is set. Records that cannot reach the threshold are not scored, and
// with an index only the records that may pass the engine's candidate filter are read. A caller
// that keeps only the best match may raise `minimum` while the scan runs (from the report, say):
// records below it are then neither scored nor reported.
template <typename Memory>
void fuzzy_scan(const Memory& memory, const CTMSearchIndex* index, const std::vector<WORD_CODE_PAIR>& tokens,
                const CDynamicVocabulyTable& query_vocabulary, const WORD_FORMS_CALLBACK& forms, double threshold,
                std::size_t first, std::size_t end, std::uint32_t origin, const STORE_DESCRIPTOR* store,
                const std::atomic<bool>& stop, const MATCH_CALLBACK& report,
                const std::atomic<double>* minimum = nullptr) {
    if (stop.load(std::memory_order_relaxed)) return;
    CTMSearchEngine engine;
    engine.word_forms = forms;
    if (!engine.convert_query(memory.source_words, query_vocabulary, tokens)) return;
    engine.prepare_similarity(memory.source_words, query_vocabulary, tokens);
    const auto bar = [&] {
        return minimum == nullptr ? threshold : std::max(threshold, minimum->load(std::memory_order_relaxed));
    };
    CReferenceSentenceRecord match;
    // False once the stop flag is set. A record the index settled at `settled_bar` needs no
    // filter of the engine while the bar stays there.
    const auto score = [&](std::size_t i, bool settled, double settled_bar) {
        const auto& record = memory.records[i];
        const CRecordCodes codes = source_codes(record);
        const double needed = bar();
        if ((settled && needed <= settled_bar) || (engine.is_candidate(codes) && engine.similarity_limit(codes) >= needed)) {
            const double similarity = engine.calc_similarity(codes);
            if (similarity >= needed) {
                fill_match(match, memory, record);
                match.similarity = similarity;
                match.origin = static_cast<int>(origin);
                match.store = store;
                report(match);
            }
        }
        return !stop.load(std::memory_order_relaxed);
    };
    if (index == nullptr) {
        for (std::size_t i = first; i < end; ++i) {
            if (!score(i, false, 0.0)) return;
        }
        return;
    }
    std::vector<std::uint32_t> candidates;
    std::vector<bool> settled;
    for (std::size_t chunk = first; chunk < end; chunk += FUZZY_SCAN_CHUNK) {
        const double chunk_bar = bar();
        index->find_candidates(engine, chunk_bar, chunk, std::min(end, chunk + FUZZY_SCAN_CHUNK), candidates, &settled);
        for (std::size_t k = 0; k < candidates.size(); ++k) {
            if (!score(candidates[k], settled[k], chunk_bar)) return;
        }
    }
}

}  // namespace qelt
