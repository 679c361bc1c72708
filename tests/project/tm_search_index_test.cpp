#include "project/tm_search_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include "project/image_io.h"
#include "project/memory_lookup.h"
#include "project/tm_database.h"
#include "project/tm_search_index_file.h"
#include "project/tm_word_index.h"
#include "testing/held_workers.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

// Tokens of every class the engine tells apart: words (frequent ones far more likely), CJK
// characters, digit runs, numbers, punctuation, codes and addresses.
const char* const kTokens[] = {"the", "of", "sat", "on", "mat", "dog", "runs", "fast", "blue", "red", "green",
                               "house", "tree", "sky", "sun", "moon", "中", "文", "7", "42", "3.5", ",", ".",
                               "!", "A4", "x86", "www.example.com", "cats", "cat"};
constexpr std::size_t kTokenCount = std::size(kTokens);

// One word a query may hold that no record holds.
constexpr const char* kUnknownWord = "nowhere";

std::string random_text(std::mt19937& random, std::size_t words) {
    std::string text;
    for (std::size_t i = 0; i < words; ++i) {
        // Squaring a uniform pick favours the first tokens, as running text favours frequent words.
        const double u = std::uniform_real_distribution<double>(0.0, 1.0)(random);
        const auto token = static_cast<std::size_t>(u * u * kTokenCount);
        if (i != 0 && random() % 4 != 0) text += ' ';
        text += random() % 40 == 0 ? kUnknownWord : kTokens[std::min(token, kTokenCount - 1)];
    }
    return text;
}

struct RANDOM_MEMORY {
    CDynamicTMDatabase memory;
    std::vector<std::string> sources;
};

// Records of 0 to `longest` tokens, keys from 1, with copies of some earlier sources.
void fill_random_memory(RANDOM_MEMORY& data, std::mt19937& random, std::size_t records, std::size_t longest) {
    std::vector<WORD_CODE_PAIR> scratch;
    std::vector<WORD_CODE> target;
    encode_words(data.memory.target_words, scratch, target, "t");
    for (std::size_t i = 0; i < records; ++i) {
        std::string source = !data.sources.empty() && random() % 10 == 0
                                 ? data.sources[random() % data.sources.size()]
                                 : random_text(random, random() % (longest + 1));
        std::vector<WORD_CODE> codes;
        encode_words(data.memory.source_words, scratch, codes, source);
        data.memory.records.push_back({static_cast<std::uint32_t>(i + 1), std::move(codes), target, {}});
        data.sources.push_back(std::move(source));
    }
}

struct QUERY {
    CDynamicVocabulyTable vocabulary;
    std::vector<WORD_CODE_PAIR> tokens;
};

// "cat" may stand as "cats" in a memory, and "of" as "sat".
void some_forms(std::set<std::string>& forms, const char* word) {
    forms = {word};
    if (std::string_view(word) == "cat") forms.insert("cats");
    if (std::string_view(word) == "of") forms.insert("sat");
}

using REPORTED = std::vector<std::pair<std::uint32_t, double>>;  // (key, similarity) in report order

// What reading every record through the engine's filter and score gives.
REPORTED expected_matches(const CDynamicTMDatabase& memory, const QUERY& query, const WORD_FORMS_CALLBACK& forms,
                          double threshold, std::size_t first, std::size_t end) {
    CTMSearchEngine engine;
    engine.word_forms = forms;
    REPORTED found;
    if (!engine.convert_query(memory.source_words, query.vocabulary, query.tokens)) return found;
    engine.prepare_similarity(memory.source_words, query.vocabulary, query.tokens);
    for (std::size_t i = first; i < end; ++i) {
        const CRecordCodes codes = source_codes(memory.records[i]);
        if (!engine.is_candidate(codes)) continue;
        const double similarity = engine.calc_similarity(codes);
        if (engine.plain_scores_need_query_words()) {
            EXPECT_GE(engine.similarity_limit(codes), similarity);
        }
        if (similarity >= threshold) found.emplace_back(memory.records[i].key, similarity);
    }
    return found;
}

// The best similarity of a scan whose report raises the bar to each match, as callers keeping
// only the best match do: the records below the bar are skipped.
template <typename Memory>
double best_with_raised_minimum(const Memory& memory, const CTMSearchIndex* index, const QUERY& query,
                                const WORD_FORMS_CALLBACK& forms, double threshold) {
    const STORE_DESCRIPTOR store{STORE_PROJECT_MEMORY, &memory};
    const std::atomic<bool> stop = false;
    std::atomic<double> minimum = 0.0;
    double best = 0.0;
    fuzzy_scan(
        memory, index, query.tokens, query.vocabulary, forms, threshold, 0, memory.records.size(), 0, &store, stop,
        [&](const CReferenceSentenceRecord& match) {
            EXPECT_GE(match.similarity, minimum.load());
            best = std::max(best, match.similarity);
            minimum = best;
        },
        &minimum);
    return best;
}

double best_of(const REPORTED& found) {
    double best = 0.0;
    for (const auto& [key, similarity] : found) best = std::max(best, similarity);
    return best;
}

template <typename Memory>
REPORTED scanned_matches(const Memory& memory, const CTMSearchIndex* index, const QUERY& query,
                         const WORD_FORMS_CALLBACK& forms, double threshold, std::size_t first, std::size_t end) {
    REPORTED found;
    const STORE_DESCRIPTOR store{STORE_PROJECT_MEMORY, &memory};
    const std::atomic<bool> stop = false;
    fuzzy_scan(memory, index, query.tokens, query.vocabulary, forms, threshold, first, end, 0, &store, stop,
               [&](const CReferenceSentenceRecord& match) { found.emplace_back(match.key, match.similarity); });
    return found;
}

// Every candidate the index settles passes the engine's own filter and bound at the threshold,
// so the scan may skip them; the number settled.
std::size_t check_settled_candidates(const CDynamicTMDatabase& memory, const CTMSearchIndex& index, const QUERY& query,
                                     const WORD_FORMS_CALLBACK& forms, double threshold) {
    CTMSearchEngine engine;
    engine.word_forms = forms;
    if (!engine.convert_query(memory.source_words, query.vocabulary, query.tokens)) return 0;
    engine.prepare_similarity(memory.source_words, query.vocabulary, query.tokens);
    std::vector<std::uint32_t> candidates;
    std::vector<bool> settled;
    index.find_candidates(engine, threshold, 0, memory.records.size(), candidates, &settled);
    EXPECT_EQ(settled.size(), candidates.size());
    std::size_t count = 0;
    for (std::size_t k = 0; k < std::min(settled.size(), candidates.size()); ++k) {
        if (!settled[k]) continue;
        ++count;
        const CRecordCodes codes = source_codes(memory.records[candidates[k]]);
        EXPECT_TRUE(engine.is_candidate(codes)) << "record " << candidates[k];
        EXPECT_GE(engine.similarity_limit(codes), threshold) << "record " << candidates[k];
    }
    return count;
}

std::vector<std::uint32_t> exact_keys(const CDynamicTMDatabase& memory, const CTMSearchIndex* index,
                                      const std::vector<WORD_CODE>& codes) {
    std::vector<std::uint32_t> keys;
    const LOOKUP_QUERY no_neighbours;
    exact_pass(memory, index, codes, no_neighbours, 0, CBonusUnits(), nullptr,
               [&](const CReferenceSentenceRecord& match) { keys.push_back(match.key); });
    return keys;
}

// The index must give exactly the matches, in the same order, that reading every record gives:
// random memories and queries, with and without word forms, at several thresholds, over whole
// memories and over task ranges.
TEST(SearchIndex, SameMatchesAsReadingEveryRecord) {
    struct Case {
        std::size_t records;
        std::size_t longest_record;
        std::size_t longest_query;
        int seeds;
    };
    const Case cases[] = {
        {0, 0, 4, 3},          // an empty memory
        {1, 1, 2, 40},         // one record of one token or none
        {12, 3, 3, 200},       // one- and two-word queries and records, where the filter passes unshared records
        {150, 12, 12, 120},    // short sentences
        {800, 40, 30, 25},     // typical sentences
        {20000, 30, 30, 2},    // records counted in several blocks and read in several chunks
        {20, 520, 520, 1},     // more query words in a record than a count of 255 can tell
    };
    const double thresholds[] = {0.0, 0.3, 0.5, 0.75, 1.0};
    const WORD_FORMS_CALLBACK no_forms;
    std::size_t settled = 0;
    for (const Case& c : cases) {
        for (int seed = 0; seed < c.seeds; ++seed) {
            SCOPED_TRACE(::testing::Message() << c.records << " records, seed " << seed);
            std::mt19937 random(static_cast<unsigned>(seed));
            RANDOM_MEMORY data;
            fill_random_memory(data, random, c.records, c.longest_record);
            const CDynamicTMDatabase& memory = data.memory;
            const RECORD_CODES_FUNCTION source_of = [&](std::size_t i) { return source_codes(memory.records[i]); };
            const CTMSearchIndex index(memory.records.size(), source_of);
            // Built in parts at once, ranges of records down to none, the index is the same. Once
            // per case: each part of a build starts a thread, slow to come on a busy machine.
            for (const std::size_t parts : {2, 3, 8}) {
                if (seed != 0) break;
                EXPECT_TRUE(CTMSearchIndex(memory.records.size(), source_of, parts) == index) << parts << " parts";
            }
            // Stored and read back, it is the same as well.
            if (seed == 0) {
                const auto identity = tm_index_identity(memory.records.size(), memory.source_words.size(), source_of);
                ASSERT_TRUE(identity.has_value());
                const auto read = read_stored_index(stored_index_bytes(index, *identity), *identity);
                EXPECT_TRUE(read != nullptr && *read == index) << "read back";
            }
            QUERY query;
            const std::string text = !data.sources.empty() && random() % 4 == 0
                                         ? data.sources[random() % data.sources.size()]
                                         : random_text(random, 1 + random() % c.longest_query);
            SCOPED_TRACE(text);
            tokenize_to_word_codes(text, query.tokens, query.vocabulary, true);
            const std::size_t first = memory.records.empty() ? 0 : random() % memory.records.size();
            const std::size_t end = first + random() % (memory.records.size() - first + 1);
            for (const WORD_FORMS_CALLBACK& forms : {no_forms, WORD_FORMS_CALLBACK(some_forms)}) {
                for (const double threshold : thresholds) {
                    SCOPED_TRACE(threshold);
                    const std::size_t all = memory.records.size();
                    const REPORTED whole = expected_matches(memory, query, forms, threshold, 0, all);
                    EXPECT_EQ(scanned_matches(memory, &index, query, forms, threshold, 0, all), whole);
                    EXPECT_EQ(scanned_matches(memory, nullptr, query, forms, threshold, 0, all), whole);
                    EXPECT_EQ(best_with_raised_minimum(memory, &index, query, forms, threshold), best_of(whole));
                    EXPECT_EQ(best_with_raised_minimum(memory, nullptr, query, forms, threshold), best_of(whole));
                    const REPORTED range = expected_matches(memory, query, forms, threshold, first, end);
                    EXPECT_EQ(scanned_matches(memory, &index, query, forms, threshold, first, end), range);
                    settled += check_settled_candidates(memory, index, query, forms, threshold);
                }
            }
            std::vector<WORD_CODE> codes;
            LOOKUP_QUERY lookup;
            lookup.text = text;
            tokenize_to_word_codes(text, lookup.tokens, lookup.vocabulary, true);
            if (encode_query_codes(memory.source_words, lookup, codes)) {
                EXPECT_EQ(exact_keys(memory, &index, codes), exact_keys(memory, nullptr, codes));
            }
        }
    }
    EXPECT_GT(settled, 0u);
}

// A damaged image may hold word ids its word table lacks. No query asks for them, so the index
// leaves them out rather than sizing its lists by them, and still finds what reading finds.
TEST(SearchIndex, StrayWordIdsDoNotSizeTheIndex) {
    std::mt19937 random(5);
    RANDOM_MEMORY data;
    fill_random_memory(data, random, 200, 12);
    CDynamicTMDatabase& memory = data.memory;
    for (std::size_t i = 0; i < memory.records.size(); i += 3) memory.records[i].source.push_back(WORD_CODE_ID_MASK - 1);
    const CTMSearchIndex index(
        memory.records.size(), [&](std::size_t i) { return source_codes(memory.records[i]); }, 2,
        memory.source_words.size());
    EXPECT_LT(index.memory_bytes(), std::size_t{1} << 20);
    QUERY query;
    tokenize_to_word_codes(data.sources[1], query.tokens, query.vocabulary, true);
    const WORD_FORMS_CALLBACK no_forms;
    const std::size_t all = memory.records.size();
    for (const double threshold : {0.3, 0.75}) {
        EXPECT_EQ(scanned_matches(memory, &index, query, no_forms, threshold, 0, all),
                  expected_matches(memory, query, no_forms, threshold, 0, all));
    }
}

TEST(SearchIndex, CandidatesOfOneWordQueriesIncludeRecordsSharingNoWord) {
    RANDOM_MEMORY data;
    std::vector<WORD_CODE_PAIR> scratch;
    for (const char* source : {"a", "b c", "b c d", "a b c d", ", ."}) {
        std::vector<WORD_CODE> codes;
        encode_words(data.memory.source_words, scratch, codes, source);
        data.memory.records.push_back({0, std::move(codes), {}, {}});
    }
    data.memory.records.push_back({0, {}, {}, {}});
    const CDynamicTMDatabase& memory = data.memory;
    const CTMSearchIndex index(memory.records.size(), [&](std::size_t i) { return source_codes(memory.records[i]); });
    struct Case {
        const char* query;
        std::vector<std::uint32_t> candidates;
    };
    const Case cases[] = {
        {"d", {0, 1}},        // one word: records of one or two words, shared or not
        {"d a", {0, 2, 3}},   // two words: any one-word record; longer ones must share a word
        {"d d d", {2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        QUERY query;
        tokenize_to_word_codes(c.query, query.tokens, query.vocabulary, true);
        CTMSearchEngine engine;
        ASSERT_TRUE(engine.convert_query(memory.source_words, query.vocabulary, query.tokens));
        engine.prepare_similarity(memory.source_words, query.vocabulary, query.tokens);
        std::vector<std::uint32_t> candidates;
        index.find_candidates(engine, 0.0, 0, memory.records.size(), candidates);
        EXPECT_EQ(candidates, c.candidates);
    }
}

// Just enough records for the memory to keep a search index.
void add_records_to_index_size(CDynamicTMDatabase& memory) {
    std::vector<std::string> sources;
    for (std::size_t i = 0; i < TM_INDEX_MIN_RECORDS; ++i) sources.push_back("sentence " + std::to_string(i));
    std::vector<CDynamicTMDatabase::TEXT_PAIR> items;
    for (const std::string& source : sources) items.emplace_back(source, "t");
    memory.add_pairs(std::move(items));
}

TEST(SearchIndex, LargeMemoriesKeepTheirIndexUntilTheyChange) {
    CDynamicTMDatabase memory;
    add_records_to_index_size(memory);
    const auto first = search_index_of(memory);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(search_index_of(memory), first);

    memory.add_record(7, "a new sentence", "t", "");
    const auto second = search_index_of(memory);
    ASSERT_NE(second, first);
    EXPECT_EQ(second->record_count(), memory.records.size());

    memory.delete_record(7);
    EXPECT_EQ(search_index_of(memory)->record_count(), memory.records.size());

    memory.records.resize(TM_INDEX_MIN_RECORDS - 1);
    EXPECT_EQ(search_index_of(memory), nullptr);
}

// Freeing the indexes of a large memory takes tens of milliseconds, and edits come from the window
// thread: a change leaves them to a worker. Held while every worker is busy, they outlive the change.
TEST(SearchIndex, AChangeLeavesFreeingTheOldIndexesToAWorker) {
    CDynamicTMDatabase memory;
    add_records_to_index_size(memory);
    const std::weak_ptr<const CTMWordIndex> word_index = memory.current_word_index();
    const std::weak_ptr<const CTMSearchIndex> search_index = search_index_of(memory);
    ASSERT_FALSE(search_index.expired());
    ASSERT_FALSE(word_index.expired());

    testing::CHeldWorkers workers;
    memory.delete_record(memory.records.front().key);
    EXPECT_FALSE(search_index.expired());
    EXPECT_FALSE(word_index.expired());

    workers.release();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((!search_index.expired() || !word_index.expired()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(search_index.expired());
    EXPECT_TRUE(word_index.expired());
}

// A random memory as the program exports it: sorted, duplicates dropped.
CDynamicTMDatabase exported_random_memory(unsigned seed, std::size_t records, std::size_t longest) {
    std::mt19937 random(seed);
    RANDOM_MEMORY data;
    fill_random_memory(data, random, records, longest);
    CDynamicTMDatabase exported;
    data.memory.export_to(exported);
    return exported;
}

// The memory's image as a ".qpm" file.
void write_qpm(const CDynamicTMDatabase& memory, const std::filesystem::path& file) {
    std::string bytes;
    ASSERT_TRUE(image_bytes(bytes, [&](std::FILE* stream) { return memory.write(stream); }));
    testing::write_file_bytes(file, bytes);
}

template <typename Memory>
RECORD_CODES_FUNCTION source_function(const Memory& memory) {
    return [&memory](std::size_t i) { return source_codes(memory.records[i]); };
}

template <typename Memory>
TM_INDEX_IDENTITY identity_of(const Memory& memory) {
    const auto identity = tm_index_identity(memory.records.size(), memory.source_words.size(), source_function(memory));
    EXPECT_TRUE(identity.has_value());
    return identity.value_or(TM_INDEX_IDENTITY{});
}

// The query of a record's own source text.
QUERY query_of(const CDynamicTMDatabase& memory, std::size_t record) {
    std::string text;
    join_word_ids(memory.source_words, text, memory.records[record].source);
    QUERY query;
    tokenize_to_word_codes(text, query.tokens, query.vocabulary, true);
    return query;
}

// Lookups through the memory's own index find what reading every record finds.
template <typename Memory>
void expect_lookups_as_scanned(const Memory& memory, const QUERY& query) {
    const auto index = search_index_of(memory);
    ASSERT_NE(index, nullptr);
    const WORD_FORMS_CALLBACK no_forms;
    const std::size_t all = memory.records.size();
    for (const double threshold : {0.3, 0.75}) {
        SCOPED_TRACE(threshold);
        const REPORTED scanned = scanned_matches(memory, nullptr, query, no_forms, threshold, 0, all);
        EXPECT_FALSE(scanned.empty());
        EXPECT_EQ(scanned_matches(memory, index.get(), query, no_forms, threshold, 0, all), scanned);
    }
}

// A stored index reads back as the index it was made of, the filler's presence included; records
// held as vectors have the identity of the same records read from an image.
TEST(SearchIndex, StoredIndexReadsBackAsBuilt) {
    std::mt19937 random(1);
    RANDOM_MEMORY data;
    fill_random_memory(data, random, TM_INDEX_MIN_RECORDS, 12);
    CDynamicTMDatabase& memory = data.memory;
    for (const bool filler : {false, true}) {
        SCOPED_TRACE(filler);
        if (filler) memory.records[0].source.push_back(FILLER_WORD_ID);
        const CTMSearchIndex index(memory.records.size(), source_function(memory), 2, memory.source_words.size());
        const TM_INDEX_IDENTITY identity = identity_of(memory);
        const auto read = read_stored_index(stored_index_bytes(index, identity), identity);
        ASSERT_NE(read, nullptr);
        EXPECT_TRUE(*read == index);
        testing::TempDir dir;
        write_qpm(memory, dir / "m.qpm");
        const CTranslationMemoryDatabase file(dir / "m.qpm");
        ASSERT_TRUE(file.is_loaded());
        EXPECT_EQ(identity_of(file.database()), identity);
    }
}

// Where the tables of a stored index start (at their 64-bit counts), found by walking its layout:
// each table padded to a multiple of 8 bytes.
struct STORED_LAYOUT {
    explicit STORED_LAYOUT(const std::string& bytes) : bytes_(bytes) {
        plain_words = after(codes, 2);
        posting_begin = after(plain_words, 2);
        postings = after(posting_begin, 8);
        column_of_word = after(postings, 4);
        columns = after(column_of_word, 4);
        source_hashes = after(columns, 1);
    }
    std::uint64_t count_at(std::size_t offset) const { return value_at<std::uint64_t>(offset); }
    template <typename T>
    T value_at(std::size_t offset) const {
        T value;
        std::memcpy(&value, bytes_.data() + offset, sizeof value);
        return value;
    }

    static constexpr std::size_t checksum = 56;
    static constexpr std::size_t has_filler = 60;
    static constexpr std::size_t column_count = 64;
    static constexpr std::size_t codes = 72;
    std::size_t plain_words, posting_begin, postings, column_of_word, columns, source_hashes;

private:
    std::size_t after(std::size_t table, std::size_t value_size) const {
        return (table + 8 + value_size * count_at(table) + 7) / 8 * 8;
    }
    const std::string& bytes_;
};

template <typename T>
void put_value(std::string& bytes, std::size_t offset, T value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// What a writer of crafted files does: the checksum made to fit the bytes.
void fit_checksum(std::string& bytes) {
    const std::size_t from = STORED_LAYOUT::has_filler;
    put_value(bytes, STORED_LAYOUT::checksum,
              static_cast<std::uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data() + from), bytes.size() - from)));
}

// The first posting of the first word with a list of at least two records.
std::size_t two_posting_list(const std::string& bytes, const STORED_LAYOUT& layout) {
    const std::size_t words = layout.count_at(layout.column_of_word);
    for (std::size_t id = 0; id < words; ++id) {
        const auto begin = layout.value_at<std::uint64_t>(layout.posting_begin + 8 + 8 * id);
        const auto end = layout.value_at<std::uint64_t>(layout.posting_begin + 8 + 8 * (id + 1));
        if (end >= begin + 2 && layout.value_at<std::uint32_t>(layout.postings + 8 + 4 * begin) + 1 <
                                    layout.value_at<std::uint32_t>(layout.postings + 8 + 4 * begin + 4))
            return layout.postings + 8 + 4 * begin;
    }
    ADD_FAILURE() << "no list of two records";
    return bytes.size() - 8;
}

std::size_t first_list_word(const STORED_LAYOUT& layout) {
    const std::size_t words = layout.count_at(layout.column_of_word);
    for (std::size_t id = 0; id < words; ++id) {
        if (layout.value_at<std::uint64_t>(layout.posting_begin + 8 + 8 * id) <
            layout.value_at<std::uint64_t>(layout.posting_begin + 16 + 8 * id))
            return id;
    }
    ADD_FAILURE() << "no word with a list";
    return 0;
}

using DAMAGE = std::function<void(std::string&, const STORED_LAYOUT&)>;

// Damaged files (their checksum left as it was) and crafted ones (checksum fitted, tables that
// do not hold together) are refused, never read into an index that lookups would trust.
TEST(SearchIndex, DamagedOrCraftedStoredIndexesAreRefused) {
    std::mt19937 random(3);
    RANDOM_MEMORY data;
    fill_random_memory(data, random, 300, 12);
    // The word of the highest id stands in every fourth record: it gets a column, and its empty
    // list lies past every other.
    const WORD_CODE last_word = data.memory.source_words.get_word_id("last", true);
    for (std::size_t i = 0; i < data.memory.records.size(); i += 4) data.memory.records[i].source.push_back(last_word);
    const CDynamicTMDatabase& memory = data.memory;
    const CTMSearchIndex index(memory.records.size(), source_function(memory), 1, memory.source_words.size());
    const TM_INDEX_IDENTITY identity = identity_of(memory);
    const std::string stored = stored_index_bytes(index, identity);
    ASSERT_NE(read_stored_index(stored, identity), nullptr);
    const STORED_LAYOUT layout(stored);
    ASSERT_EQ(layout.count_at(layout.codes), memory.records.size());
    ASSERT_GT(layout.count_at(layout.columns), 0u);
    ASSERT_EQ(layout.count_at(layout.source_hashes), memory.records.size());
    ASSERT_EQ(layout.source_hashes + 8 + 8 * memory.records.size(), stored.size());
    const std::size_t words = layout.count_at(layout.column_of_word);
    ASSERT_EQ(layout.value_at<std::uint64_t>(layout.posting_begin + 8 + 8 * (words - 1)), layout.count_at(layout.postings));
    const auto records = static_cast<std::uint32_t>(memory.records.size());

    struct Case {
        const char* what;
        DAMAGE damage;
        bool crafted;
    };
    const Case cases[] = {
        {"empty", [](std::string& b, const STORED_LAYOUT&) { b.clear(); }, false},
        {"cut inside the header", [](std::string& b, const STORED_LAYOUT&) { b.resize(30); }, false},
        {"cut after the header", [](std::string& b, const STORED_LAYOUT&) { b.resize(60); }, true},
        {"cut inside the tables", [](std::string& b, const STORED_LAYOUT&) { b.resize(b.size() / 2); }, true},
        {"last byte missing", [](std::string& b, const STORED_LAYOUT&) { b.pop_back(); }, true},
        {"a byte more", [](std::string& b, const STORED_LAYOUT&) { b.push_back('\0'); }, false},
        {"a byte more, checksum fitted", [](std::string& b, const STORED_LAYOUT&) { b.push_back('\0'); }, true},
        {"another magic", [](std::string& b, const STORED_LAYOUT&) { b[0] = 'X'; }, false},
        {"a later version", [](std::string& b, const STORED_LAYOUT&) { ++b[4]; }, false},
        {"another record count", [](std::string& b, const STORED_LAYOUT&) { b[8] ^= 1; }, false},
        {"another word table size", [](std::string& b, const STORED_LAYOUT&) { b[16] ^= 1; }, false},
        {"another image's digest", [](std::string& b, const STORED_LAYOUT&) { b[40] ^= 1; }, false},
        {"a flipped bit in a column", [](std::string& b, const STORED_LAYOUT& l) { b[l.columns + 8 + 5] ^= 4; }, false},
        {"a flipped bit in a posting", [](std::string& b, const STORED_LAYOUT& l) { b[l.postings + 8] ^= 1; }, false},
        {"a filler flag of 2", [](std::string& b, const STORED_LAYOUT& l) { b[l.has_filler] = 2; }, true},
        {"more plain words than codes",
         [](std::string& b, const STORED_LAYOUT& l) {
             put_value(b, l.plain_words + 8, static_cast<std::uint16_t>(l.value_at<std::uint16_t>(l.codes + 8) + 1));
         },
         true},
        {"a posting past the last record",
         [records](std::string& b, const STORED_LAYOUT& l) { put_value(b, l.postings + 8, records); }, true},
        {"postings out of order",
         [](std::string& b, const STORED_LAYOUT& l) {
             const std::size_t at = two_posting_list(b, l);
             put_value(b, at, l.value_at<std::uint32_t>(at + 4) + 1);
         },
         true},
        {"a list running past the postings",
         [](std::string& b, const STORED_LAYOUT& l) {
             put_value(b, l.posting_begin + 16, l.count_at(l.postings) + 1000);
         },
         true},
        {"a list running past the postings over ascending ones",
         [records](std::string& b, const STORED_LAYOUT& l) {
             for (std::uint32_t k = 0; k < l.count_at(l.postings); ++k) {
                 put_value(b, l.postings + 8 + 4 * k, std::min(k, records - 1));
             }
             const std::size_t word = first_list_word(l);
             put_value(b, l.posting_begin + 8 + 8 * word, l.count_at(l.postings) - 1);
             put_value(b, l.posting_begin + 8 + 8 * (word + 1), l.count_at(l.postings) + 1000);
         },
         true},
        {"offsets ending short of the postings",
         [](std::string& b, const STORED_LAYOUT& l) {
             const std::size_t last = l.posting_begin + 8 + 8 * (l.count_at(l.posting_begin) - 1);
             put_value(b, last, l.count_at(l.postings) - 1);
         },
         true},
        {"a column that is not there",
         [](std::string& b, const STORED_LAYOUT& l) {
             put_value(b, l.column_of_word + 8, static_cast<std::uint32_t>(l.count_at(l.column_count) + 1));
         },
         true},
        {"a column that is not there, for the last word",
         [](std::string& b, const STORED_LAYOUT& l) {
             const std::size_t last = l.count_at(l.column_of_word) - 1;
             put_value(b, l.column_of_word + 8 + 4 * last, static_cast<std::uint32_t>(l.count_at(l.column_count) + 1));
         },
         true},
        {"more columns counted than stored",
         [](std::string& b, const STORED_LAYOUT& l) { put_value(b, l.column_count, l.count_at(l.column_count) + 1); },
         true},
        {"a word with a column and a list",
         [](std::string& b, const STORED_LAYOUT& l) {
             put_value(b, l.column_of_word + 8 + 4 * first_list_word(l), std::uint32_t{1});
         },
         true},
        {"more columns than words",
         [](std::string& b, const STORED_LAYOUT& l) { put_value(b, l.column_count, l.count_at(l.column_of_word) + 1); },
         true},
        {"a table larger than the file",
         [](std::string& b, const STORED_LAYOUT& l) { put_value(b, l.postings, std::uint64_t{1} << 60); }, true},
        {"a record hashed twice",
         [](std::string& b, const STORED_LAYOUT& l) {
             put_value(b, l.source_hashes + 8 + 12, l.value_at<std::uint32_t>(l.source_hashes + 8 + 4));
         },
         true},
        {"hashes out of order",
         [](std::string& b, const STORED_LAYOUT& l) { put_value(b, l.source_hashes + 8, std::uint32_t{0xFFFFFFFF}); },
         true},
        {"a hash of a record past the last",
         [records](std::string& b, const STORED_LAYOUT& l) {
             put_value(b, l.source_hashes + 8 + 8 * (records - 1) + 4, records);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = stored;
        c.damage(bytes, layout);
        if (c.crafted && bytes.size() >= STORED_LAYOUT::has_filler) fit_checksum(bytes);
        EXPECT_EQ(read_stored_index(bytes, identity), nullptr);
    }
}

// A stored index of enough records is checked in parts at once: faults in the last records and
// in the last word's list, which the last part reads, are found as well.
TEST(SearchIndex, LargeStoredIndexesAreCheckedInParts) {
    std::mt19937 random(31);
    RANDOM_MEMORY data;
    fill_random_memory(data, random, 140000, 12);
    const CDynamicTMDatabase& memory = data.memory;
    const auto records = static_cast<std::uint32_t>(memory.records.size());
    const CTMSearchIndex index(records, source_function(memory), 2, memory.source_words.size());
    const TM_INDEX_IDENTITY identity = identity_of(memory);
    const std::string stored = stored_index_bytes(index, identity);
    const auto read = read_stored_index(stored, identity);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(*read == index);
    const STORED_LAYOUT layout(stored);
    const DAMAGE damages[] = {
        [records](std::string& b, const STORED_LAYOUT& l) { put_value(b, l.plain_words + 8 + 2 * (records - 1), std::uint16_t{0xFFFF}); },
        [records](std::string& b, const STORED_LAYOUT& l) { put_value(b, l.postings + 8 + 4 * (l.count_at(l.postings) - 1), records); },
        [records](std::string& b, const STORED_LAYOUT& l) { put_value(b, l.source_hashes + 8 + 8 * (records - 1) + 4, records); },
    };
    for (const DAMAGE& damage : damages) {
        std::string bytes = stored;
        damage(bytes, layout);
        fit_checksum(bytes);
        EXPECT_EQ(read_stored_index(bytes, identity), nullptr);
    }
}

// A ".qpm" file keeps its index beside it, written once the build on opening is done and read
// back by later openings. An index of other records (the image edited in place, to the same size)
// or a damaged one is not used: the memory builds its own and stores it instead.
TEST(SearchIndex, QpmFilesKeepTheirIndexBesideThem) {
    CDynamicTMDatabase exported = exported_random_memory(17, 2 * TM_INDEX_MIN_RECORDS, 20);
    testing::TempDir dir;
    const auto qpm = dir / "large.qpm";
    const auto stored = stored_index_path(qpm);
    EXPECT_EQ(stored, dir / "large.qpm.index");
    write_qpm(exported, qpm);
    const auto long_record = std::find_if(exported.records.begin(), exported.records.end(),
                                          [](const auto& record) { return record.source.size() > 8; });
    ASSERT_NE(long_record, exported.records.end());
    const auto record = static_cast<std::size_t>(long_record - exported.records.begin());
    const auto inode = [&] {
        struct stat info {};
        return ::stat(stored.c_str(), &info) == 0 ? info.st_ino : ino_t{0};
    };
    // Opens the file, looks up, and closes it: the index is stored by then.
    const auto open_and_look_up = [&](const QUERY& query) {
        const CTranslationMemoryDatabase file(qpm);
        EXPECT_TRUE(file.is_loaded());
        expect_lookups_as_scanned(file.database(), query);
        return identity_of(file.database());
    };

    TM_INDEX_IDENTITY identity = open_and_look_up(query_of(exported, record));
    const auto read = read_stored_index(testing::read_file_bytes(stored), identity);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(*read == CTMSearchIndex(exported.records.size(), source_function(exported), 1,
                                        exported.source_words.size()));
    const ino_t first_inode = inode();
    open_and_look_up(query_of(exported, record));
    EXPECT_EQ(inode(), first_inode) << "a fitting index is read, not built and stored again";

    // Every word of one record becomes the word of another record, a word the query will hold many times.
    const WORD_CODE word = exported.records[record + 1].source.front() & WORD_CODE_ID_MASK;
    for (WORD_CODE& code : exported.records[record].source) code = (code & ~WORD_CODE_ID_MASK) | word;
    const auto size = std::filesystem::file_size(qpm);
    write_qpm(exported, qpm);
    ASSERT_EQ(std::filesystem::file_size(qpm), size);
    const TM_INDEX_IDENTITY edited = open_and_look_up(query_of(exported, record));
    EXPECT_FALSE(edited == identity);
    EXPECT_NE(inode(), first_inode);
    EXPECT_NE(read_stored_index(testing::read_file_bytes(stored), edited), nullptr);

    const std::string whole = testing::read_file_bytes(stored);
    const DAMAGE damages[] = {
        [](std::string& b, const STORED_LAYOUT&) { b.resize(b.size() / 2); },
        [](std::string& b, const STORED_LAYOUT& l) { b[l.columns + 8 + 100] ^= 1; },
        [](std::string& b, const STORED_LAYOUT& l) {
            put_value(b, l.postings + 8, std::uint32_t{0xFFFFFFF0});
            fit_checksum(b);
        },
    };
    for (const DAMAGE& damage : damages) {
        std::string bytes = whole;
        damage(bytes, STORED_LAYOUT(whole));
        testing::write_file_bytes(stored, bytes);
        open_and_look_up(query_of(exported, record));
        EXPECT_EQ(testing::read_file_bytes(stored), whole);
    }

    // Something else than a file at the index's name is neither read nor replaced: a named pipe,
    // which would hold up a reader waiting for a writer, and a link, which a write would follow.
    std::filesystem::remove(stored);
    ASSERT_EQ(::mkfifo(stored.c_str(), 0600), 0);
    open_and_look_up(query_of(exported, record));
    EXPECT_TRUE(std::filesystem::is_fifo(stored));
    std::filesystem::remove(stored);
    testing::write_file_bytes(dir / "elsewhere", "kept");
    std::filesystem::create_symlink(dir / "elsewhere", stored);
    open_and_look_up(query_of(exported, record));
    EXPECT_EQ(testing::read_file_bytes(dir / "elsewhere"), "kept");
}

// As root writes into any folder, the child that opens the memory gives up its rights first. It
// finds the folder closed to it: nothing is stored, and lookups find what reading finds. Exit
// codes: 0 as expected, 1 a lookup differs, 2 rights not given up, 3 an index was written.
TEST(SearchIndex, AReadOnlyFolderKeepsNoIndex) {
    const CDynamicTMDatabase exported = exported_random_memory(23, 2 * TM_INDEX_MIN_RECORDS, 20);
    testing::TempDir dir;
    const auto qpm = dir / "large.qpm";
    write_qpm(exported, qpm);
    using std::filesystem::perms;
    std::filesystem::permissions(qpm, perms::owner_read | perms::owner_write | perms::others_read);
    std::filesystem::permissions(dir.path(), perms::owner_read | perms::owner_exec | perms::others_read | perms::others_exec);
    const QUERY query = query_of(exported, 1);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        bool same = true;
        {
            const CTranslationMemoryDatabase file(qpm);
            const CStaticTMDatabase& memory = file.database();
            const auto index = search_index_of(memory);
            const WORD_FORMS_CALLBACK no_forms;
            for (const double threshold : {0.3, 0.75}) {
                same = same && index != nullptr &&
                       scanned_matches(memory, index.get(), query, no_forms, threshold, 0, memory.records.size()) ==
                           scanned_matches(memory, nullptr, query, no_forms, threshold, 0, memory.records.size());
            }
        }
        ::_exit(!same ? 1 : std::filesystem::exists(stored_index_path(qpm)) ? 3 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    std::filesystem::permissions(dir.path(), perms::owner_all);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(std::filesystem::exists(stored_index_path(qpm)));
}

// A memory large enough to be built in several parts at once: lookups that come while the build
// runs, from several threads, wait for it and find what reading every record finds.
TEST(SearchIndex, LookupsWhileTheBuildRunsFindWhatReadingFinds) {
    const CDynamicTMDatabase exported = exported_random_memory(29, 140000, 16);
    ASSERT_GE(exported.records.size(), 100000u);
    EXPECT_GE(index_build_parts(exported.records.size()), std::min<std::size_t>(2, usable_processor_count()));
    testing::TempDir dir;
    write_qpm(exported, dir / "large.qpm");
    const QUERY queries[] = {query_of(exported, 7), query_of(exported, exported.records.size() / 2)};
    const WORD_FORMS_CALLBACK no_forms;
    REPORTED expected[2];
    {
        const CTranslationMemoryDatabase file(dir / "large.qpm");
        for (int k = 0; k < 2; ++k) {
            expected[k] = scanned_matches(file.database(), nullptr, queries[k], no_forms, 0.5, 0, exported.records.size());
            EXPECT_FALSE(expected[k].empty());
        }
    }
    // Without a stored index the opening starts the build.
    std::filesystem::remove(stored_index_path(dir / "large.qpm"));
    const CTranslationMemoryDatabase file(dir / "large.qpm");
    const CStaticTMDatabase& memory = file.database();
    REPORTED found[2];
    std::vector<std::jthread> lookups;
    for (int k = 0; k < 2; ++k) {
        lookups.emplace_back([&, k] {
            found[k] = scanned_matches(memory, search_index_of(memory).get(), queries[k], no_forms, 0.5, 0, memory.records.size());
        });
    }
    lookups.clear();
    EXPECT_EQ(found[0], expected[0]);
    EXPECT_EQ(found[1], expected[1]);
}

// A large ".qpm" builds its index as it opens. Lookups at once after opening wait for that build
// and find what reading every record finds; turning the memory round, or dropping it, while the
// build runs waits for it too.
TEST(SearchIndex, LargeQpmFilesBuildTheirIndexAsTheyOpen) {
    std::mt19937 random(11);
    RANDOM_MEMORY data;
    fill_random_memory(data, random, 2 * TM_INDEX_MIN_RECORDS, 20);
    CDynamicTMDatabase exported;
    data.memory.export_to(exported);
    ASSERT_GE(exported.records.size(), TM_INDEX_MIN_RECORDS);
    testing::TempDir dir;
    write_qpm(exported, dir / "large.qpm");
    { const CTranslationMemoryDatabase dropped_at_once(dir / "large.qpm"); }
    std::filesystem::remove(stored_index_path(dir / "large.qpm"));

    QUERY query;
    const auto long_source = std::find_if(data.sources.begin(), data.sources.end(),
                                          [](const std::string& source) { return source.size() > 30; });
    ASSERT_NE(long_source, data.sources.end());
    tokenize_to_word_codes(*long_source, query.tokens, query.vocabulary, true);
    const WORD_FORMS_CALLBACK no_forms;
    for (const bool turned : {false, true}) {
        SCOPED_TRACE(turned);
        CTranslationMemoryDatabase file(dir / "large.qpm");
        ASSERT_TRUE(file.is_loaded());
        CStaticTMDatabase& memory = file.database();
        if (turned) {
            memory.swap_direction();
            memory.swap_direction();
        }
        const auto index = search_index_of(memory);
        ASSERT_NE(index, nullptr);
        EXPECT_EQ(index->record_count(), memory.records.size());
        EXPECT_EQ(search_index_of(memory), index);
        const std::size_t all = memory.records.size();
        for (const double threshold : {0.3, 0.75}) {
            const REPORTED scanned = scanned_matches(memory, nullptr, query, no_forms, threshold, 0, all);
            EXPECT_FALSE(scanned.empty());
            EXPECT_EQ(scanned_matches(memory, index.get(), query, no_forms, threshold, 0, all), scanned);
        }
    }
}

}  // namespace
}  // namespace qelt
