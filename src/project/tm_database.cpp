#include "project/tm_database.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "base/worker_pool.h"
#include "project/image_io.h"
#include "project/ordering_prefix.h"
#include "project/sentence_encoder.h"
#include "project/tm_search_index_file.h"

namespace qelt {
namespace {

using CSentenceRecord = CDynamicTMDatabase::CSentenceRecord;

// Key, source count, target count and note length: the least a record takes in an image.
constexpr std::size_t kMinRecordSize = 16;

// Pairs encoded between two looks for duplicates: large enough to keep every thread busy,
// small enough that the words new to a batch stay few once the common words are known.
constexpr std::size_t kBatchPairs = 16384;

// Records copied under the lock at a time by the build to the side: about a millisecond.
constexpr std::size_t kAsideCopyRecords = 8192;

// One side's codes of records [0, count), copied out of the memory a step of records at a time;
// each step's buffer is sized before it is filled, so no buffer grows while the lock is held.
class CSideCodesCopy {
public:
    void add_step(const std::vector<CSentenceRecord>& records, std::size_t first, std::size_t end,
                  std::vector<WORD_CODE> CSentenceRecord::*side) {
        STEP& step = steps_.emplace_back();
        std::size_t codes = 0;
        for (std::size_t i = first; i < end; ++i) codes += (records[i].*side).size();
        step.codes.reserve(codes);
        step.starts.reserve(end - first + 1);
        step.starts.push_back(0);
        for (std::size_t i = first; i < end; ++i) {
            const std::vector<WORD_CODE>& record = records[i].*side;
            step.codes.insert(step.codes.end(), record.begin(), record.end());
            step.starts.push_back(step.codes.size());
        }
    }
    CRecordCodes operator[](std::size_t record) const {
        const STEP& step = steps_[record / kAsideCopyRecords];
        const std::size_t k = record % kAsideCopyRecords;
        return {step.codes.data() + step.starts[k], step.starts[k + 1] - step.starts[k]};
    }

private:
    struct STEP {
        std::vector<WORD_CODE> codes;
        std::vector<std::size_t> starts;
    };
    std::vector<STEP> steps_;
};

struct RECORD_CODES_COPY {
    CSideCodesCopy source;
    CSideCodesCopy target;
    std::size_t count = 0;
    std::size_t source_ids = 0;
    std::size_t target_ids = 0;
};

// Copies the records' codes for the build to the side; false when it is to give up.
bool copy_record_codes(const CDynamicTMDatabase& memory, std::uint64_t ticket, std::shared_mutex& guard,
                       const std::stop_token& stop, RECORD_CODES_COPY& copy) {
    for (std::size_t first = 0;; first += kAsideCopyRecords) {
        if (stop.stop_requested()) return false;
        const std::shared_lock lock(guard);
        if (!memory.word_index.holds_ticket(ticket)) return false;
        if (first == 0) {
            // Records added after this are not in the copy; the index lags behind by them.
            copy.count = memory.records.size();
            copy.source_ids = memory.source_words.size();
            copy.target_ids = memory.target_words.size();
            if (copy.count < TM_INDEX_MIN_RECORDS) return false;
        }
        const std::size_t end = std::min(copy.count, first + kAsideCopyRecords);
        copy.source.add_step(memory.records, first, end, &CSentenceRecord::source);
        copy.target.add_step(memory.records, first, end, &CSentenceRecord::target);
        if (end == copy.count) return true;
    }
}

std::uint32_t hash_record_codes(const std::vector<WORD_CODE>& source, const std::vector<WORD_CODE>& target) {
    std::uint64_t hash = 0xCBF29CE484222325u ^ source.size();
    for (const std::vector<WORD_CODE>* codes : {&source, &target}) {
        for (const WORD_CODE code : *codes) hash = (hash ^ code) * 0x100000001B3u;
        hash = (hash ^ codes->size()) * 0x100000001B3u;
    }
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

// The records of a memory by their codes, so that an added pair finds its duplicate in one probe.
// Indexes records by position: the vector may grow, but records must not move to other places.
class CRecordCodeSet {
public:
    CRecordCodeSet(const std::vector<CSentenceRecord>& records, std::size_t capacity) : records_(records) {
        std::size_t slot_count = 16;
        while (slot_count < capacity * 2) slot_count *= 2;
        slots_.assign(slot_count, 0);
        hashes_.reserve(capacity);
        for (std::size_t record = 0; record < records.size(); ++record) {
            insert(find(records[record].source, records[record].target), record);
        }
    }

    // Where codes are: the slot of the record with the same codes, or the empty one where such a
    // record would go.
    struct PLACE {
        std::size_t slot;
        std::uint32_t hash;
        bool found;
    };
    PLACE find(const std::vector<WORD_CODE>& source, const std::vector<WORD_CODE>& target) const {
        const std::uint32_t hash = hash_record_codes(source, target);
        const std::size_t slot = find_slot(source, target, hash);
        return {slot, hash, slots_[slot] != 0};
    }
    // Puts records[record] at the place found for its codes; at most `capacity` records in all.
    void insert(const PLACE& place, std::size_t record) {
        hashes_.push_back(place.hash);
        slots_[place.slot] = static_cast<std::uint32_t>(record + 1);
    }

private:
    std::size_t find_slot(const std::vector<WORD_CODE>& source, const std::vector<WORD_CODE>& target,
                          std::uint32_t hash) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            const std::uint32_t entry = slots_[slot];
            if (entry == 0) return slot;
            const CSentenceRecord& record = records_[entry - 1];
            if (hashes_[entry - 1] == hash && record.source == source && record.target == target) return slot;
        }
    }

    const std::vector<CSentenceRecord>& records_;
    std::vector<std::uint32_t> slots_;   // record + 1, 0 for an empty slot
    std::vector<std::uint32_t> hashes_;  // by record
};

struct RecordPointerLess {
    bool operator()(const CSentenceRecord* a, const CSentenceRecord* b) const { return compare_tm_records(*a, *b); }
};

bool same_codes(const CSentenceRecord& a, const CSentenceRecord& b) {
    return a.source == b.source && a.target == b.target;
}

std::string_view note_of(const CDynamicTMDatabase::TEXT_PAIR&) { return {}; }
std::string_view note_of(const CDynamicTMDatabase::TEXT_TRIPLE& item) { return std::get<2>(item); }
std::string_view source_of(const CDynamicTMDatabase::TEXT_PAIR& item) { return item.first; }
std::string_view source_of(const CDynamicTMDatabase::TEXT_TRIPLE& item) { return std::get<0>(item); }
std::string_view target_of(const CDynamicTMDatabase::TEXT_PAIR& item) { return item.second; }
std::string_view target_of(const CDynamicTMDatabase::TEXT_TRIPLE& item) { return std::get<1>(item); }

// The ordering prefix of the eight bytes after the first; empty beyond the text.
std::uint64_t second_ordering_prefix(std::string_view text) { return ordering_prefix(text.size() > 8 ? text.substr(8) : ""); }

// Parts of a sort smaller than this are not worth a thread.
constexpr std::size_t kMinSortPart = 50'000;

// Sorts the items into the order std::sort gives them. Most comparisons are settled by the first
// sixteen bytes of the source, held beside the item's index, so they touch no text (sentences
// often share their first word or two); the rest compare the items. Large lists are sorted in
// parts on several threads and merged.
template <typename Item>
void sort_items(std::vector<Item>& items, CWorkerPool& pool, std::size_t threads) {
    struct SORT_KEY {
        std::uint64_t prefix;
        std::uint64_t second_prefix;
        std::uint32_t index;
    };
    std::vector<SORT_KEY> keys(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string_view source = source_of(items[i]);
        keys[i] = {ordering_prefix(source), second_ordering_prefix(source), static_cast<std::uint32_t>(i)};
    }
    const auto less = [&items](const SORT_KEY& a, const SORT_KEY& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        if (a.second_prefix != b.second_prefix) return a.second_prefix < b.second_prefix;
        return items[a.index] < items[b.index];
    };
    const std::size_t parts = std::clamp<std::size_t>(items.size() / kMinSortPart, 1, threads);
    const auto part_start = [&keys, parts](std::size_t part) {
        return keys.begin() + static_cast<std::ptrdiff_t>(keys.size() * part / parts);
    };
    pool.run_parallel(parts, parts - 1, [&](std::size_t part) { std::sort(part_start(part), part_start(part + 1), less); });
    for (std::size_t width = 1; width < parts; width *= 2) {
        for (std::size_t part = 0; part + width < parts; part += 2 * width) {
            std::inplace_merge(part_start(part), part_start(part + width), part_start(std::min(parts, part + 2 * width)), less);
        }
    }
    std::vector<Item> sorted;
    sorted.reserve(items.size());
    for (const SORT_KEY& key : keys) sorted.push_back(std::move(items[key.index]));
    items = std::move(sorted);
}

// Rewrites the word ids of codes from one vocabulary to another, adding the words to the
// destination; each old id is looked up once (remembered in old_to_new, kNotMapped until then).
constexpr std::uint32_t kNotMapped = 0xFFFFFFFF;

void translate_codes(std::vector<WORD_CODE>& codes, const CDynamicVocabulyTable& from, CDynamicVocabulyTable& to,
                     std::vector<std::uint32_t>& old_to_new) {
    for (WORD_CODE& code : codes) {
        const std::uint32_t old_id = code & WORD_CODE_ID_MASK;
        std::uint32_t new_id = 0;
        if (old_id != 0 && old_id < old_to_new.size()) {
            if (old_to_new[old_id] == kNotMapped) old_to_new[old_id] = to.get_word_id(from.get_word(old_id), true);
            new_id = old_to_new[old_id];
        }
        code = (code & ~WORD_CODE_ID_MASK) | new_id;
    }
}

void renumber_codes(std::vector<WORD_CODE>& codes, const std::vector<std::uint32_t>& old_to_new) {
    for (WORD_CODE& code : codes) {
        const std::uint32_t id = code & WORD_CODE_ID_MASK;
        if (id != 0 && id < old_to_new.size()) code = (code & ~WORD_CODE_ID_MASK) | old_to_new[id];
    }
}

bool write_codes(std::FILE* stream, const std::vector<WORD_CODE>& codes) {
    return write_field(stream, static_cast<std::uint32_t>(codes.size())) &&
           write_bytes(stream, codes.data(), codes.size() * sizeof(WORD_CODE));
}

bool read_header(CImageReader& reader, std::uint16_t& source_language, std::uint16_t& target_language) {
    std::uint16_t version = 0;
    return reader.match(std::string_view(TM_IMAGE_MAGIC, sizeof TM_IMAGE_MAGIC)) && reader.read(version) &&
           version == TM_IMAGE_VERSION && reader.read(source_language) && reader.read(target_language);
}

// Reads one record's fields, pointing into the image.
bool read_mapped_record(CImageReader& reader, MAPPED_TM_RECORD& record) {
    std::uint32_t note_length = 0;
    if (!reader.read(record.key) || !reader.read(record.source_count) ||
        !reader.take(record.source_count, sizeof(WORD_CODE), record.source_codes) ||
        !reader.read(record.target_count) ||
        !reader.take(record.target_count, sizeof(WORD_CODE), record.target_codes) || !reader.read(note_length) ||
        !reader.take(note_length, 1, record.note))
        return false;
    record.note_length = note_length;
    if (note_length == 0) record.note = nullptr;
    return true;
}

// Reads a record and copies its codes and note.
bool read_owned_record(CImageReader& reader, CSentenceRecord& record) {
    MAPPED_TM_RECORD mapped;
    if (!read_mapped_record(reader, mapped)) return false;
    record.key = mapped.key;
    record.source = mapped.source().to_vector();
    record.target = mapped.target().to_vector();
    record.note.assign(mapped.note_text());
    return true;
}

template <typename Vocabulary>
bool read_vocabulary(Vocabulary& words, const char* image, std::size_t size, std::size_t& position) {
    return words.read(reinterpret_cast<const std::uint8_t*>(image), size, position);
}

// The header and both vocabularies, the same for every kind of memory.
template <typename Database>
bool read_header_and_words(CImageReader& reader, Database& database, const char* image, std::size_t size) {
    std::size_t& position = reader.position();
    return read_header(reader, database.source_language, database.target_language) &&
           read_vocabulary(database.source_words, image, size, position) &&
           read_vocabulary(database.target_words, image, size, position);
}

}  // namespace

bool compare_tm_records(const CSentenceRecord& a, const CSentenceRecord& b) {
    if (a.source != b.source) return a.source < b.source;
    if (a.target != b.target) return a.target < b.target;
    return a.note < b.note;
}

bool CDynamicTMDatabase::load_image(const char* image, std::size_t size, std::size_t& position) {
    reset_indexes();
    CImageReader reader(image, size, position);
    return read_header_and_words(reader, *this, image, size) &&
           read_counted_items(reader, records, kMinRecordSize, read_owned_record);
}

bool CDynamicTMDatabase::write(std::FILE* stream) const {
    if (!write_bytes(stream, TM_IMAGE_MAGIC, sizeof TM_IMAGE_MAGIC) || !write_field(stream, TM_IMAGE_VERSION) ||
        !write_field(stream, source_language) || !write_field(stream, target_language) ||
        !source_words.write(stream) || !target_words.write(stream) ||
        !write_field(stream, static_cast<std::uint32_t>(records.size())))
        return false;
    for (const CSentenceRecord& record : records) {
        if (!write_field(stream, record.key) || !write_codes(stream, record.source) ||
            !write_codes(stream, record.target) || !write_field(stream, static_cast<std::uint32_t>(record.note.size())) ||
            !write_bytes(stream, record.note.data(), record.note.size()))
            return false;
    }
    return true;
}

bool CDynamicTMDatabase::add_record(std::uint32_t key, std::string_view source, std::string_view target,
                                    std::string_view note) {
    CSentenceEncoder encoder(source_words, target_words, true);
    std::vector<WORD_CODE> source_codes;
    std::vector<WORD_CODE> target_codes;
    const bool encoded = encoder.encode(source, target, source_codes, target_codes);
    const auto found =
        std::find_if(records.begin(), records.end(), [key](const CSentenceRecord& r) { return r.key == key; });
    if (!encoded) {
        if (found == records.end()) return false;
        records.erase(found);
        modified = true;
        reset_indexes();
        return true;
    }
    if (found != records.end()) {
        if (found->source == source_codes && found->target == target_codes && found->note == note) return false;
        found->source = std::move(source_codes);
        found->target = std::move(target_codes);
        found->note.assign(note);
    } else {
        records.push_back({key, std::move(source_codes), std::move(target_codes), std::string(note)});
    }
    modified = true;
    reset_indexes();
    return true;
}

bool CDynamicTMDatabase::delete_record(std::uint32_t key) {
    const auto found =
        std::find_if(records.begin(), records.end(), [key](const CSentenceRecord& r) { return r.key == key; });
    if (found == records.end()) return false;
    records.erase(found);
    modified = true;
    reset_indexes();
    return true;
}

std::size_t CDynamicTMDatabase::delete_records(std::vector<std::size_t> indexes) {
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    indexes.erase(std::lower_bound(indexes.begin(), indexes.end(), records.size()), indexes.end());
    if (indexes.empty()) return 0;
    // Each kept record moves once, to the first free place before it.
    std::size_t kept = indexes.front();
    auto next_deleted = indexes.begin();
    for (std::size_t i = indexes.front(); i < records.size(); ++i) {
        if (next_deleted != indexes.end() && *next_deleted == i) {
            ++next_deleted;
            continue;
        }
        records[kept++] = std::move(records[i]);
    }
    records.resize(kept);
    modified = true;
    reset_indexes();
    return indexes.size();
}

bool CDynamicTMDatabase::replace_records(const RECORD_EDITS& edits) {
    CSentenceEncoder encoder(source_words, target_words, true);
    std::vector<WORD_CODE> source_codes;
    std::vector<WORD_CODE> target_codes;
    bool changed = false;
    // From the largest index down, so that a removal never moves a record still to be edited.
    for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit) {
        const std::size_t index = edit->first;
        if (index >= records.size()) continue;
        const auto& [source, target] = edit->second;
        CSentenceRecord& record = records[index];
        if (!source.empty() && !target.empty() && encoder.encode(source, target, source_codes, target_codes)) {
            if (record.source == source_codes && record.target == target_codes) continue;
            record.source = source_codes;
            record.target = target_codes;
        } else {
            records.erase(records.begin() + static_cast<std::ptrdiff_t>(index));
        }
        changed = true;
    }
    if (changed) reset_indexes();
    return changed;
}

void CDynamicTMDatabase::export_to(CDynamicTMDatabase& destination) const {
    destination.source_words.clear();
    destination.target_words.clear();
    destination.records.clear();
    destination.reset_indexes();
    destination.source_language = source_language;
    destination.target_language = target_language;

    const std::vector<const CSentenceRecord*> index = sorted_record_index();
    destination.records.reserve(index.size());
    for (const CSentenceRecord* record : index) {
        // Of records with the same codes only the first, the one with the smallest note, stays.
        if (!destination.records.empty() && same_codes(destination.records.back(), *record)) continue;
        destination.records.push_back(*record);
    }

    std::vector<std::uint32_t> source_map(source_words.size(), kNotMapped);
    std::vector<std::uint32_t> target_map(target_words.size(), kNotMapped);
    for (CSentenceRecord& record : destination.records) {
        translate_codes(record.source, source_words, destination.source_words, source_map);
        translate_codes(record.target, target_words, destination.target_words, target_map);
    }
    destination.source_words.renumber(source_map);
    destination.target_words.renumber(target_map);
    for (CSentenceRecord& record : destination.records) {
        renumber_codes(record.source, source_map);
        renumber_codes(record.target, target_map);
    }
}

bool CDynamicTMDatabase::assign(const CDynamicTMDatabase& other) {
    if (!source_words.assign(other.source_words) || !target_words.assign(other.target_words)) return false;
    if (&other != this) records = other.records;
    reset_indexes();
    source_language = other.source_language;
    target_language = other.target_language;
    return true;
}

void CDynamicTMDatabase::clear() {
    source_words.clear();
    target_words.clear();
    records.clear();
    reset_indexes();
}

std::size_t CDynamicTMDatabase::add_pairs(std::vector<TEXT_PAIR>&& items, const ITEMS_DONE& done) {
    return add_items(items, done);
}

std::size_t CDynamicTMDatabase::add_triples(std::vector<TEXT_TRIPLE>&& items, const ITEMS_DONE& done) {
    return add_items(items, done);
}

template <typename Item>
std::size_t CDynamicTMDatabase::add_items(std::vector<Item>& items, const ITEMS_DONE& done) {
    // The reservation keeps record addresses fixed while the set points at them.
    records.reserve(records.size() + items.size());
    CRecordCodeSet index(records, records.size() + items.size());
    const std::size_t threads = usable_processor_count();
    sort_items(items, CWorkerPool::shared(), threads);

    CPairBatchEncoder encoder(source_words, target_words, CWorkerPool::shared(), threads);
    std::size_t added = 0;
    const auto add_batch = [&](std::vector<ENCODED_PAIR>& batch, std::size_t first) {
        for (std::size_t i = 0; i < batch.size(); ++i) {
            ENCODED_PAIR& pair = batch[i];
            // Only the first of the pairs with the same codes is kept, so its note stays.
            if (!pair.encoded) continue;
            const CRecordCodeSet::PLACE place = index.find(pair.source, pair.target);
            if (place.found) continue;
            records.push_back({0, std::move(pair.source), std::move(pair.target), std::string(note_of(items[first + i]))});
            index.insert(place, records.size() - 1);
            ++added;
        }
    };
    // The records of a batch are added while the next batch is read: adding touches neither the
    // vocabularies nor that batch, and keeps the batches' order.
    std::vector<ENCODED_PAIR> batches[2];
    std::size_t previous_first = 0;
    for (std::size_t first = 0; first < items.size(); first += kBatchPairs) {
        const std::size_t count = std::min(kBatchPairs, items.size() - first);
        std::vector<ENCODED_PAIR>& batch = batches[first / kBatchPairs % 2];
        std::vector<ENCODED_PAIR>& previous = batches[(first / kBatchPairs + 1) % 2];
        std::function<void()> add_previous;
        if (first != 0) add_previous = [&add_batch, &previous, previous_first] { add_batch(previous, previous_first); };
        encoder.encode(
            count,
            [&items, first](std::size_t i) { return std::pair(source_of(items[first + i]), target_of(items[first + i])); },
            batch, add_previous);
        // The batches before this one are in the memory now.
        if (done) done(first, items.size());
        previous_first = first;
    }
    if (!items.empty()) add_batch(batches[previous_first / kBatchPairs % 2], previous_first);
    if (done) done(items.size(), items.size());
    if (added != 0) {
        modified = true;
        // The records before the added ones stay where they were, so the memory search's index
        // still holds for them.
        search_index.reset();
    }
    items.clear();
    items.shrink_to_fit();
    return added;
}

std::size_t CDynamicTMDatabase::merge_from(const CDynamicTMDatabase& other) {
    return merge_from_all({&other});
}

std::size_t CDynamicTMDatabase::merge_from_all(std::vector<const CDynamicTMDatabase*>&& others) {
    std::vector<std::pair<std::string, std::string>> texts;
    std::string source;
    std::string target;
    for (const CDynamicTMDatabase* other : others) {
        for (const CSentenceRecord& record : other->records) {
            join_word_ids(other->source_words, source, record.source);
            join_word_ids(other->target_words, target, record.target);
            if (!source.empty() && !target.empty()) texts.emplace_back(source, target);
        }
    }
    others.clear();
    others.shrink_to_fit();
    return add_imported_units(*this, texts);
}

void CDynamicTMDatabase::reset_indexes() {
    search_index.reset();
    word_index.reset();
}

std::shared_ptr<const CTMWordIndex> CDynamicTMDatabase::current_word_index() const {
    if (records.size() < TM_INDEX_MIN_RECORDS) return nullptr;
    return word_index.get(records.size(), [this] {
        const TM_SIDE_CODES source{[this](std::size_t i) { return CRecordCodes(records[i].source); },
                                   source_words.size()};
        const TM_SIDE_CODES target{[this](std::size_t i) { return CRecordCodes(records[i].target); },
                                   target_words.size()};
        // The lookups' index of the sources, made now if they have none, serves both.
        return std::make_shared<const CTMWordIndex>(
            search_index.get(records.size(), source.word_ids, source.codes_of), source, target);
    });
}

void CDynamicTMDatabase::build_word_index_aside(std::uint64_t ticket, std::shared_mutex& guard, std::stop_token stop,
                                                const std::function<void(std::stop_token)>& copied) const {
    RECORD_CODES_COPY copy;
    std::shared_ptr<const CTMSearchIndex> source_index;
    std::shared_ptr<const CTMWordIndex> index;
    try {
        if (copy_record_codes(*this, ticket, guard, stop, copy)) {
            if (copied) copied(stop);
            // Once stopped, the records read as empty: the rest of the build then runs out within
            // moments, so that closing the memory does not wait for it; what it made is dropped.
            static constexpr WORD_CODE kNoCodes[1] = {};
            const auto codes_of = [&stop](const CSideCodesCopy& side) {
                return [&stop, &side](std::size_t i) {
                    return stop.stop_requested() ? CRecordCodes(kNoCodes, 0) : side[i];
                };
            };
            const TM_SIDE_CODES source{codes_of(copy.source), copy.source_ids};
            const TM_SIDE_CODES target{codes_of(copy.target), copy.target_ids};
            source_index = std::make_shared<const CTMSearchIndex>(copy.count, source.codes_of,
                                                                  index_build_parts(copy.count), source.word_ids);
            index = std::make_shared<const CTMWordIndex>(source_index, source, target);
            if (stop.stop_requested()) index.reset();
        }
    } catch (const std::bad_alloc&) {
        // The first search after it builds the index itself, and reads every record if that fails too.
        index.reset();
    }
    const std::size_t copy_count = copy.count;
    copy = {};
    const std::shared_lock lock(guard);
    if (!word_index.finish_build_aside(ticket, std::move(index))) return;
    // The lookups' index holds for the records only while none has been added since the copy.
    if (records.size() == copy_count) search_index.set(std::move(source_index));
}

std::vector<const CSentenceRecord*> CDynamicTMDatabase::sorted_record_index() const {
    std::vector<const CSentenceRecord*> index;
    index.reserve(records.size());
    for (const CSentenceRecord& record : records) index.push_back(&record);
    std::sort(index.begin(), index.end(), RecordPointerLess{});
    return index;
}

std::size_t add_imported_units(CDynamicTMDatabase& database,
                               const std::vector<std::pair<std::string, std::string>>& units,
                               const CDynamicTMDatabase::ITEMS_DONE& done) {
    std::vector<CDynamicTMDatabase::TEXT_PAIR> items;
    items.reserve(units.size());
    for (const auto& [source, target] : units) items.emplace_back(source, target);
    return database.add_pairs(std::move(items), done);
}

std::size_t add_imported_records(CDynamicTMDatabase& database,
                                 const std::vector<std::tuple<std::string, std::string, std::string>>& records,
                                 const CDynamicTMDatabase::ITEMS_DONE& done) {
    std::vector<CDynamicTMDatabase::TEXT_TRIPLE> items;
    items.reserve(records.size());
    for (const auto& [source, target, note] : records) items.emplace_back(source, target, note);
    return database.add_triples(std::move(items), done);
}

template <typename Vocabulary>
bool CStaticTMDatabaseImpl<Vocabulary>::load_image(const char* image, std::size_t size, std::size_t& position,
                                                    const CImageLoadProgress* progress) {
    search_index.reset();
    CImageReader reader(image, size, position, progress);
    return read_header_and_words(reader, *this, image, size) &&
           read_counted_items(reader, records, kMinRecordSize, read_mapped_record);
}

template <typename Vocabulary>
void CStaticTMDatabaseImpl<Vocabulary>::swap_direction() {
    search_index.reset();
    std::swap(source_language, target_language);
    std::swap(source_words, target_words);
    for (MAPPED_TM_RECORD& record : records) {
        std::swap(record.source_count, record.target_count);
        std::swap(record.source_codes, record.target_codes);
    }
}

template class CStaticTMDatabaseImpl<CStaticVocabulyTable>;
template class CStaticTMDatabaseImpl<CUnorderedStaticVocabulyTable>;

CTranslationMemoryDatabase::CTranslationMemoryDatabase(const std::filesystem::path& path, const READ_STEP& step) {
    const CImageLoadProgress progress(step);
    file_.open(path, platform::FILE_HOLD::copied, progress.copy_step());
    if (!file_.is_open()) return;
    std::size_t position = 0;
    // The search index below takes a while on a big memory, so a stop is looked for once more.
    loaded_ = database_.load_image(file_.text().data(), file_.size(), position, &progress) &&
              progress.reached(file_.size(), file_.size());
    if (!loaded_ || database_.records.size() < TM_INDEX_MIN_RECORDS) return;
    prepare_search_index(stored_index_path(path));
}

// The index stored beside the image is taken when it was built from these records. Otherwise,
// as the image never changes while it is held, the index is built at once in the background, so
// the first lookup pays for the rest of the build at most, and stored when it is done: opening is
// where every image is checked, whatever program wrote it, and the build is there anyway.
void CTranslationMemoryDatabase::prepare_search_index(const std::filesystem::path& stored) {
    const RECORD_CODES_FUNCTION source_of = [this](std::size_t record) {
        return CRecordCodes(database_.records[record].source());
    };
    const std::size_t record_count = database_.records.size();
    const std::size_t word_ids = database_.source_words.size();
    const std::optional<TM_INDEX_IDENTITY> identity = tm_index_identity(record_count, word_ids, source_of);
    if (identity) {
        if (auto index = load_stored_index(stored, *identity)) {
            database_.search_index.set(std::move(index));
            return;
        }
    }
    database_.search_index.build_ahead(record_count, word_ids, source_of, [stored, identity](const CTMSearchIndex& index) {
        // A folder the user may not write to keeps no index; the memory is used all the same.
        if (identity) save_stored_index(stored, index, *identity);
    });
}

bool read_tm_image_languages(const char* image, std::size_t size, std::size_t offset, std::uint16_t& source_language,
                             std::uint16_t& target_language) {
    CImageReader reader(image, size, offset);
    return read_header(reader, source_language, target_language);
}

}  // namespace qelt
