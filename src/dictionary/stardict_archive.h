#pragma once
// StarDict dictionaries as the user adds them: one bzip2-compressed tar archive holding the
// dictionary's ".ifo", ".idx", optional ".syn" and ".dict.dz" files, read whole into memory.

#include "base/inflate_budget.h"
#include "base/task_runner.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qelt {

struct REFERENCE_DICTIONARY_INFO;

// The dictionary data of an entry; the headword is a view into the loaded ".idx" copy.
struct STARDICT_ENTRY {
    std::string_view headword;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

// A second spelling of a headword; `index` is the entry's position in ".idx" order.
struct STARDICT_SYNONYM {
    std::string_view synonym;
    std::uint32_t index = 0;
};

// The parsed dictionary and its lookup. Views point into buffers that the derived reader owns,
// so an object is never copied.
class CStarDict {
public:
    CStarDict() = default;
    virtual ~CStarDict() = default;
    CStarDict(const CStarDict&) = delete;
    CStarDict& operator=(const CStarDict&) = delete;

    bool parse_ifo(std::string_view text);
    // The views of the index and the synonyms point into `bytes`, which must outlive them.
    bool parse_idx(std::span<const std::uint8_t> bytes);
    bool parse_syn(std::span<const std::uint8_t> bytes);
    // Orders the index and the synonyms for lookup; done once after loading.
    void sort_for_lookup();
    // The entry of the headword or synonym spelled exactly as `word`, or null.
    const STARDICT_ENTRY* lookup(std::string_view word) const;

    const std::string& book_name() const { return book_name_; }
    const std::string& type_sequence() const { return type_sequence_; }
    std::uint32_t word_count() const { return word_count_; }
    std::uint32_t synonym_word_count() const { return synonym_word_count_; }
    const std::vector<STARDICT_ENTRY>& index() const { return index_; }
    const std::vector<STARDICT_SYNONYM>& synonyms() const { return synonyms_; }
    std::span<const std::uint8_t> dictionary_data() const { return data_; }

protected:
    std::span<const std::uint8_t> data_;

private:
    std::string book_name_;
    std::string type_sequence_;
    std::uint32_t word_count_ = 0;
    std::uint32_t synonym_word_count_ = 0;
    std::vector<STARDICT_ENTRY> index_;
    std::vector<const STARDICT_ENTRY*> sorted_index_;
    std::vector<STARDICT_SYNONYM> synonyms_;
};

// One member of a tar archive while it is read.
struct TAR_ENTRY {
    const std::uint8_t* header = nullptr;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::string_view name;
};

// The members of an archive that make up a dictionary; null where the archive has none.
struct STARDICT_FILES {
    const TAR_ENTRY* ifo = nullptr;
    const TAR_ENTRY* idx = nullptr;
    const TAR_ENTRY* syn = nullptr;
    const TAR_ENTRY* dict = nullptr;
};

// A dictionary read from an uncompressed tar archive (GNU form). The archive bytes are not kept:
// the index files and the inflated text are copied into buffers of the object.
class CStarDict_TarFormat : public CStarDict {
public:
    static bool read_tar_entries(std::vector<TAR_ENTRY>& entries, const std::uint8_t* bytes, std::size_t size);
    // Loads the dictionary of a tar archive; the copies of its files and the inflated text draw on
    // `budget`, or, without one, on the budget of an archive of `size` bytes.
    bool load(const std::uint8_t* bytes, std::size_t size);
    bool load(const std::uint8_t* bytes, std::size_t size, CInflateBudget& budget);
    // Parses only the ".ifo" file: enough to describe an archive before it is added.
    bool read_info(const std::uint8_t* bytes, std::size_t size);

    // The last load failed because the archive unpacks to more than its budget.
    bool too_large() const { return too_large_; }

protected:
    bool too_large_ = false;

private:
    bool load_files(const STARDICT_FILES& files, CInflateBudget& budget);
    bool inflate_dictionary(const TAR_ENTRY& member, CInflateBudget& budget);

    std::vector<std::uint8_t> idx_copy_;
    std::vector<std::uint8_t> syn_copy_;
    std::vector<std::uint8_t> text_;
};

// The form users add: the tar archive compressed with bzip2.
class CStarDict_Bz2Format : public CStarDict_TarFormat {
public:
    // Reads and loads the archive file; the decompressed archive is released afterwards.
    bool load_archive(const std::filesystem::path& file);
};

// Inflated texts beyond this are refused: entries address the text with 32-bit offsets, so
// nothing past it could ever be shown.
inline constexpr std::uint64_t stardict_max_decompressed = std::uint64_t{1} << 32;

// What loading one archive may unpack: the tar, the copies of its index files and the inflated
// text together. Real dictionaries unpack to less than ten times their archive.
inline constexpr INFLATE_LIMITS stardict_inflate_limits{100, std::uint64_t{16} << 20, std::uint64_t{8} << 30};

// Why an archive was refused, for the one who chose it.
inline constexpr std::string_view stardict_bad_file_text = "不正确的词典文件。";
inline constexpr std::string_view stardict_too_large_text = "词典文件解压后过大，可能已损坏。";

// Decompresses the first bzip2 stream of the open file into `out`, taking its bytes from
// `budget`. False on damaged or cut data and on output past the budget. `step` is told how many
// of the file's `size` bytes went in after every block; a stop it asks for fails the read.
bool read_bzip2_file(std::FILE* file, std::vector<std::uint8_t>& out, CInflateBudget& budget,
                     const READ_STEP& step = {}, std::uint64_t size = 0);

// Finds the dictionary's members among the archive's: the first ".ifo" and the files beside it.
bool find_stardict_files(STARDICT_FILES& files, const std::vector<TAR_ENTRY>& entries);

// Checks an archive the user adds and describes it (kind StarDict, the path, the book name);
// the caller sets the language. On false, `reason` (when given) tells why in the user's words.
// A task reading the archive follows the decompression through `step`, which may stop it (false
// then too).
bool make_stardict_dictionary_info(REFERENCE_DICTIONARY_INFO& info, const std::filesystem::path& file,
                                   std::string* reason = nullptr, const READ_STEP& step = {});

}  // namespace qelt
