#pragma once
// Translation memories: sentence pairs kept as word codes over one vocabulary per side, the
// editable memory, the read-only memories over a loaded "QTTM" image and the holder of a
// referenced ".qpm" file.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <shared_mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/mapped_file.h"
#include "project/image_load_progress.h"
#include "project/tm_search_index.h"
#include "project/tm_word_index.h"
#include "project/word_codes.h"
#include "textcore/vocabulary_table.h"

namespace qelt {

inline constexpr char TM_IMAGE_MAGIC[4] = {'Q', 'T', 'T', 'M'};
inline constexpr std::uint16_t TM_IMAGE_VERSION = 0x0200;

// The editable memory: the project's memory, the memory of every data file and alignment file.
class CDynamicTMDatabase {
public:
    struct CSentenceRecord {
        std::uint32_t key = 0;  // the unit id in data-file memories, 0 for imported records
        std::vector<WORD_CODE> source;
        std::vector<WORD_CODE> target;
        std::string note;
    };
    using TEXT_PAIR = std::pair<std::string_view, std::string_view>;
    using TEXT_TRIPLE = std::tuple<std::string_view, std::string_view, std::string_view>;
    using RECORD_EDITS = std::map<std::size_t, std::pair<std::string, std::string>>;
    // Told how many of the items a bulk add has gone through, out of all of them.
    using ITEMS_DONE = std::function<void(std::size_t done, std::size_t total)>;

    CDynamicVocabulyTable source_words;
    CDynamicVocabulyTable target_words;
    // Code that changes the records other than through the operations below calls reset_indexes.
    std::vector<CSentenceRecord> records;
    std::uint16_t source_language = 0;
    std::uint16_t target_language = 0;
    bool modified = false;  // set by the changing operations, cleared by the owner
    mutable CTMSearchIndexCache search_index;
    // The memory search's index of both sides; adding records at the end keeps it.
    mutable CTMWordIndexCache word_index;

    // Drops the lookups' and the memory search's indexes, built over records that changed.
    void reset_indexes();
    // The memory search's index of the records, null below TM_INDEX_MIN_RECORDS records; built
    // now when it is missing or lags behind. The caller holds the memory's lock as for reading.
    std::shared_ptr<const CTMWordIndex> current_word_index() const;
    // The build to the side of the memory search's index, for the ticket of
    // word_index.start_build_aside: the records are copied in short steps under `guard` held
    // shared, so that a writer waiting for it waits for one step at most; the index is built from
    // the copy without the lock and then taken, with the lookups' index of the sources while no
    // record has been added since. Gives up, taking nothing, once `stop` is requested or the
    // records change. `copied` (may be empty) is called once the copy is made, without the lock.
    void build_word_index_aside(std::uint64_t ticket, std::shared_mutex& guard, std::stop_token stop,
                                const std::function<void(std::stop_token)>& copied = {}) const;

    // Reads a TM image at the position; on failure the memory holds what was read and must be
    // dropped by the caller.
    bool load_image(const char* image, std::size_t size, std::size_t& position);
    // Writes the TM image field by field; false at the first failed write.
    bool write(std::FILE* stream) const;

    // Sets the record of a key from its texts (trimmed and folded); a side that gives no word
    // removes the key's record. True when the memory changed.
    bool add_record(std::uint32_t key, std::string_view source, std::string_view target, std::string_view note);
    bool delete_record(std::uint32_t key);
    // Deletes the records at the indexes (out-of-range and repeated ones are skipped) in one pass
    // that keeps the order of the others; returns how many went.
    std::size_t delete_records(std::vector<std::size_t> indexes);
    // Re-encodes or removes records by index (empty texts remove); the modified flag is left alone.
    bool replace_records(const RECORD_EDITS& edits);

    // Fills another memory with a copy whose vocabularies hold only the words in use, in byte
    // order, as ".qpm" files need; records in code order, duplicates dropped.
    void export_to(CDynamicTMDatabase& destination) const;
    bool assign(const CDynamicTMDatabase& other);
    // Empties both vocabularies and drops every record; the languages stay and so does the
    // modified flag, which the caller sets.
    void clear();

    // The bulk path of imports and merges: folds and encodes the items, skips duplicates of
    // records already present, and returns the number of records added. The items are consumed.
    std::size_t add_pairs(std::vector<TEXT_PAIR>&& items, const ITEMS_DONE& done = {});
    std::size_t add_triples(std::vector<TEXT_TRIPLE>&& items, const ITEMS_DONE& done = {});
    std::size_t merge_from(const CDynamicTMDatabase& other);
    std::size_t merge_from_all(std::vector<const CDynamicTMDatabase*>&& others);

    // Pointers to all records ordered by compare_tm_records.
    std::vector<const CSentenceRecord*> sorted_record_index() const;

private:
    template <typename Item>
    std::size_t add_items(std::vector<Item>& items, const ITEMS_DONE& done);
};

// Source codes, then target codes (both as unsigned values, a prefix first), then notes.
bool compare_tm_records(const CDynamicTMDatabase::CSentenceRecord& a, const CDynamicTMDatabase::CSentenceRecord& b);

std::size_t add_imported_units(CDynamicTMDatabase& database,
                               const std::vector<std::pair<std::string, std::string>>& units,
                               const CDynamicTMDatabase::ITEMS_DONE& done = {});
std::size_t add_imported_records(CDynamicTMDatabase& database,
                                 const std::vector<std::tuple<std::string, std::string, std::string>>& records,
                                 const CDynamicTMDatabase::ITEMS_DONE& done = {});

// One record of a loaded image; every pointer points into the image.
struct MAPPED_TM_RECORD {
    std::uint32_t key = 0;
    std::uint32_t source_count = 0;
    std::uint32_t target_count = 0;
    const char* source_codes = nullptr;
    const char* target_codes = nullptr;
    const char* note = nullptr;  // null for an empty note
    std::uint64_t note_length = 0;

    CPackedU32View source() const { return {source_codes, source_count}; }
    CPackedU32View target() const { return {target_codes, target_count}; }
    std::string_view note_text() const { return {note, note_length}; }
};

// A read-only memory over a loaded image; nothing is copied, so the image must stay loaded.
template <typename Vocabulary>
class CStaticTMDatabaseImpl {
public:
    Vocabulary source_words;
    Vocabulary target_words;
    std::vector<MAPPED_TM_RECORD> records;
    std::uint16_t source_language = 0;
    std::uint16_t target_language = 0;
    mutable CTMSearchIndexCache search_index;

    bool load_image(const char* image, std::size_t size, std::size_t& position,
                    const CImageLoadProgress* progress = nullptr);
    // Exchanges the two sides: languages, vocabularies and every record's codes; notes stay.
    void swap_direction();
};

// Over a ".qpm" image, whose vocabularies are in byte order.
class CStaticTMDatabase : public CStaticTMDatabaseImpl<CStaticVocabulyTable> {};
// Over the memory inside another project file, whose vocabularies are in id order.
class CUnorderedStaticTMDatabase : public CStaticTMDatabaseImpl<CUnorderedStaticVocabulyTable> {};

// A referenced ".qpm" file, held in memory for as long as the reference lives (a copy, so that
// another program changing the file cannot pull the bytes away during lookups). A large one reads
// its search index from beside the file when one was stored for these records, or starts building
// it as soon as it is loaded and stores it then.
class CTranslationMemoryDatabase {
public:
    // A task that loads the file follows it through `step`; a load the step stops ends unloaded.
    explicit CTranslationMemoryDatabase(const std::filesystem::path& path, const READ_STEP& step = {});
    CTranslationMemoryDatabase(const CTranslationMemoryDatabase&) = delete;
    CTranslationMemoryDatabase& operator=(const CTranslationMemoryDatabase&) = delete;

    bool is_loaded() const { return loaded_; }
    CStaticTMDatabase& database() { return database_; }
    const CStaticTMDatabase& database() const { return database_; }

private:
    void prepare_search_index(const std::filesystem::path& stored);

    platform::CMappedFile file_;
    CStaticTMDatabase database_;
    bool loaded_ = false;
};

// The two languages of a TM image at the offset; false unless the magic and version 512 are there.
bool read_tm_image_languages(const char* image, std::size_t size, std::size_t offset, std::uint16_t& source_language,
                             std::uint16_t& target_language);

}  // namespace qelt
