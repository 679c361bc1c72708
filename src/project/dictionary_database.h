#pragma once
// Term bases: entries keyed by the word-id string of their source over the dictionary's own
// vocabulary, the editable project dictionary, the read-only dictionaries over a loaded "DICT"
// image and the holder of a referenced ".qpd" file.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/mapped_file.h"
#include "project/image_load_progress.h"
#include "project/shared_records.h"
#include "project/shared_vocabulary.h"
#include "project/word_codes.h"
#include "textcore/vocabulary_table.h"

namespace qelt {

inline constexpr char DICTIONARY_IMAGE_MAGIC[4] = {'D', 'I', 'C', 'T'};
inline constexpr std::uint16_t DICTIONARY_IMAGE_VERSION = 0x0200;

// Entry flags: a term rather than an ordinary word, and the preferred translation of its source.
inline constexpr std::uint16_t DICTIONARY_TERM_FLAG = 0x8000;
inline constexpr std::uint16_t DICTIONARY_PREFERRED_FLAG = 0x2000;

// The source of an entry: word ids with a single 0 between two words.
using WORD_ID_STRING = std::u32string;
using WORD_ID_VIEW = std::u32string_view;

// One entry; the views point into a loaded image or at the owning record's values.
struct DICTIONARY_ENTRY {
    std::uint16_t flags = 0;
    std::uint16_t part_of_speech = 0;
    const char* word_ids = nullptr;  // little-endian u32 values, not necessarily aligned
    std::uint64_t word_count = 0;
    const char* translation = nullptr;
    std::uint64_t translation_length = 0;
    const char* note = nullptr;
    std::uint64_t note_length = 0;

    CPackedU32View ids() const { return {word_ids, static_cast<std::size_t>(word_count)}; }
    std::string_view translation_text() const { return {translation, static_cast<std::size_t>(translation_length)}; }
    std::string_view note_text() const { return {note, static_cast<std::size_t>(note_length)}; }
};

// An entry of the editable dictionary, owning the values its views point at. Copies and moves
// point the copy's views at its own values.
struct DYNAMIC_DICTIONARY_RECORD : DICTIONARY_ENTRY {
    WORD_ID_STRING source_ids;
    std::string translation_value;
    std::string note_value;

    DYNAMIC_DICTIONARY_RECORD() { update_views(); }
    DYNAMIC_DICTIONARY_RECORD(std::uint16_t flags, std::uint16_t part_of_speech, WORD_ID_STRING source_ids,
                              std::string translation, std::string note);
    DYNAMIC_DICTIONARY_RECORD(const DYNAMIC_DICTIONARY_RECORD& other);
    DYNAMIC_DICTIONARY_RECORD(DYNAMIC_DICTIONARY_RECORD&& other) noexcept;
    DYNAMIC_DICTIONARY_RECORD& operator=(const DYNAMIC_DICTIONARY_RECORD& other);
    DYNAMIC_DICTIONARY_RECORD& operator=(DYNAMIC_DICTIONARY_RECORD&& other) noexcept;

    // Points the three views at this record's own values again.
    void update_views();
};

// A record read from a dictionary file or typed in by an import, before it is encoded.
struct DICTIONARY_IMPORT_ITEM {
    std::uint16_t flags = 0;
    std::uint16_t part_of_speech = 0;
    std::string source;
    std::string translation;
    std::string note;
};

// What every dictionary answers. The destructor is virtual: the project dictionary is shared and
// destroyed through its own class, which other classes (test doubles) derive from.
class CDictionaryDatabase {
public:
    std::uint16_t reserved = 0;  // kept from the image, interpreted by nothing
    std::uint16_t source_language = 0;
    std::uint16_t target_language = 0;

    // The id of a word, 0 when the vocabulary does not hold it.
    virtual std::uint32_t get_word_id(const std::string& word) const = 0;
    // The word-id string of a text; true when it is not empty. Never adds a word, so a text with
    // a word the vocabulary lacks gives false.
    virtual bool encode(WORD_ID_STRING& ids, std::string_view text) const = 0;
    // The source text of an entry (a blank for a separator or an unknown id), held in text.
    virtual const char* source_text(std::string& text, const DICTIONARY_ENTRY& entry) const = 0;
    // The entries of exactly this source; longer tells whether a longer source begins with it.
    virtual std::size_t find_entries_ex(WORD_ID_VIEW ids, std::vector<const DICTIONARY_ENTRY*>& found,
                                        bool& longer) const = 0;
    virtual std::size_t find_entries(WORD_ID_VIEW ids, std::vector<const DICTIONARY_ENTRY*>& found) const = 0;
    // True when no entry has exactly this source but some entry's source begins with it.
    virtual bool has_longer_entry(WORD_ID_VIEW ids) const = 0;

protected:
    CDictionaryDatabase() = default;
    CDictionaryDatabase(const CDictionaryDatabase&) = default;
    CDictionaryDatabase& operator=(const CDictionaryDatabase&) = default;
    virtual ~CDictionaryDatabase() = default;
};

// Compares word-id strings as unsigned values, a proper prefix first.
int compare_word_ids(CPackedU32View a, WORD_ID_VIEW b);
int compare_word_ids(CPackedU32View a, CPackedU32View b);

// The first entry whose word-id string is not less than ids (entries are kept in that order).
template <typename Iterator>
Iterator lower_bound_entries(Iterator first, Iterator last, WORD_ID_VIEW ids) {
    return std::lower_bound(first, last, ids,
                            [](const auto& entry, WORD_ID_VIEW key) { return compare_word_ids(entry.ids(), key) < 0; });
}

// A read-only dictionary over a loaded image; nothing is copied.
template <typename Vocabulary>
class CStaticDictionaryDatabaseImpl : public CDictionaryDatabase {
public:
    Vocabulary words;
    std::vector<DICTIONARY_ENTRY> entries;

    bool load_image(const char* image, std::size_t size, std::size_t& position,
                    const CImageLoadProgress* progress = nullptr);

    std::uint32_t get_word_id(const std::string& word) const override;
    bool encode(WORD_ID_STRING& ids, std::string_view text) const override;
    const char* source_text(std::string& text, const DICTIONARY_ENTRY& entry) const override;
    std::size_t find_entries_ex(WORD_ID_VIEW ids, std::vector<const DICTIONARY_ENTRY*>& found,
                                bool& longer) const override;
    std::size_t find_entries(WORD_ID_VIEW ids, std::vector<const DICTIONARY_ENTRY*>& found) const override;
    bool has_longer_entry(WORD_ID_VIEW ids) const override;
};

// Over a ".qpd" image, whose vocabulary is in byte order.
class CStaticDictionaryDatabase : public CStaticDictionaryDatabaseImpl<CStaticVocabulyTable> {};
// Over the dictionary inside another project file, whose vocabulary is in id order.
class CUnorderedStaticDictionaryDatabase : public CStaticDictionaryDatabaseImpl<CUnorderedStaticVocabulyTable> {};

// The editable project dictionary, kept in entry order by its operations.
class CDynamicDictionaryDatabase : public CDictionaryDatabase {
public:
    CDynamicDictionaryDatabase() = default;
    // A copy is what an edit of a published dictionary works on; it shares the words and entries.
    explicit CDynamicDictionaryDatabase(const CDynamicDictionaryDatabase& other) = default;
    CDynamicDictionaryDatabase(CDynamicDictionaryDatabase&&) = default;
    CDynamicDictionaryDatabase& operator=(CDynamicDictionaryDatabase&&) = default;

    // Shared with the copies, as the entries are: a copy's first new word copies the words.
    CSharedVocabulary words;
    // Shared with the copies: an edit of a copy copies only the entries it changes (`entries.edit`).
    CSharedRecords<DYNAMIC_DICTIONARY_RECORD> entries;
    // Set by the editing operations when they change something.
    bool modified = false;

    bool load_image(const char* image, std::size_t size, std::size_t& position);
    // Writes the image with the vocabulary in id order; false at the first failed write. Lengths
    // beyond the image's 16-bit fields are cut to fit.
    bool write(std::FILE* stream) const;

    std::uint32_t get_word_id(const std::string& word) const override;
    bool encode(WORD_ID_STRING& ids, std::string_view text) const override;
    // While the dictionary is being edited (never once published): adds the text's new words.
    bool encode(WORD_ID_STRING& ids, std::string_view text);
    const char* source_text(std::string& text, const DICTIONARY_ENTRY& entry) const override;
    std::size_t find_entries_ex(WORD_ID_VIEW ids, std::vector<const DICTIONARY_ENTRY*>& found,
                                bool& longer) const override;
    std::size_t find_entries(WORD_ID_VIEW ids, std::vector<const DICTIONARY_ENTRY*>& found) const override;
    bool has_longer_entry(WORD_ID_VIEW ids) const override;

    // Editing of the project dictionary; these live in the dictionary folder (qelt_dictionary).
    bool add_word(std::string_view source, std::string_view translation, bool term, std::uint16_t part_of_speech,
                  bool preferred);
    std::size_t add_pairs(const std::vector<std::pair<std::string, std::string>>& pairs);
    std::size_t add_pairs(const std::vector<std::pair<std::string_view, std::string_view>>& pairs);
    std::size_t add_records(std::vector<DICTIONARY_IMPORT_ITEM>& records);
    const DYNAMIC_DICTIONARY_RECORD* find_entry(const DICTIONARY_ENTRY& record) const;
    WORD_ID_STRING encode_text(std::string_view text);
    bool apply_edits(const std::map<std::size_t, std::pair<std::string, std::string>>& edits);
    bool set_all_terms(bool term);
    void copy_compacted(CDynamicDictionaryDatabase& target) const;
    void sort_entries();
    std::size_t insert_entry(const DYNAMIC_DICTIONARY_RECORD& record);
    // Removes the entry at the index, the later ones moving up; false for an index past the end.
    // The caller marks the dictionary modified.
    bool remove_word(std::size_t index);
};

// A referenced ".qpd" file, held in memory (a copy) for as long as the reference lives.
class CUserDictionaryDatabase {
public:
    // A task that loads the file follows it through `step`; a load the step stops ends unloaded.
    explicit CUserDictionaryDatabase(const std::filesystem::path& path, const READ_STEP& step = {});
    CUserDictionaryDatabase(const CUserDictionaryDatabase&) = delete;
    CUserDictionaryDatabase& operator=(const CUserDictionaryDatabase&) = delete;

    // A dictionary whose image failed to read must not be searched.
    bool is_loaded() const { return loaded_; }
    CStaticDictionaryDatabase& database() { return database_; }
    const CStaticDictionaryDatabase& database() const { return database_; }

private:
    platform::CMappedFile file_;
    CStaticDictionaryDatabase database_;
    bool loaded_ = false;
};

}  // namespace qelt
