/*
 * Turns a dictionary, memory or legacy memory file into plain UTF-8 items or triples in the
 * project's language direction. Each import opens the file, parses it into local containers,
 * compares directions and only then fills the caller's list, swapping the two sides when the file
 * runs the other way. The two current formats share read_own_file. The legacy format is parsed
 * here: one position, passed by reference, runs through the header, both vocabularies and the
 * records, so the reads must stay in image order. Failures travel as message text, and an empty
 * string means success.
 */
#include "project/file_imports.h"

#include <cstring>
#include <utility>

#include "platform/mapped_file.h"
#include "project/image_io.h"
#include "project/project_file.h"
#include "project/tm_database.h"
#include "project/word_codes.h"
#include "textcore/utf8.h"

namespace qelt {

namespace {

constexpr const char* DICTIONARY_ERROR = "不正确的词典文件。";
constexpr const char* MEMORY_ERROR = "不正确的记忆库文件。";
constexpr const char* LEGACY_ERROR = "不正确的QTM文件。";
constexpr const char* DIRECTION_ERROR = "不匹配的语言方向。";
constexpr const char* LEGACY_DIRECTION_ERROR = "记忆库的语言方向目前不支持。";
constexpr const char* NOTHING_ERROR = "没有可导入的内容。";

constexpr char LEGACY_MAGIC[] = "QTTM";
constexpr std::uint32_t LEGACY_VERSION = 0x0100;
// Four bytes of magic, four of version and four of an unused field come before the language code:
// 4 + 4 + 4 = 12. It must move with any change to the header reads in read_legacy_tm_image.
constexpr std::size_t LEGACY_LANGUAGE_OFFSET = 12;
constexpr std::uint32_t LEGACY_CODE_ID_MASK = 0xFFFFFF;
constexpr std::uint32_t LEGACY_CODE_SPACE = 0x80000000;
// The highest code whose bits above 15 still fit the eight-entry table: 0x7FFFF >> 16 is 7.
constexpr std::uint32_t LEGACY_NO_LANGUAGE_ABOVE = 0x7FFFF;
constexpr std::uint16_t LEGACY_TARGET_LANGUAGE = 1;  // the target side is always Simplified Chinese
// Two u32 values, two u16 counts and an empty note's NUL.
constexpr std::size_t MIN_LEGACY_RECORD_SIZE = 2 * sizeof(std::uint32_t) + 3 * sizeof(std::uint16_t);

enum class DIRECTION { same, reversed, mismatch };

// The same direction is tested first, so a project whose two languages are equal never counts as
// reversed.
DIRECTION compare_direction(const CProjectFile& project, std::uint16_t source, std::uint16_t target) {
    if (source == project.source_language && target == project.target_language)
        return DIRECTION::same;
    if (source == project.target_language && target == project.source_language)
        return DIRECTION::reversed;
    return DIRECTION::mismatch;
}

const char* image_of(const platform::CMappedFile& file) { return reinterpret_cast<const char*>(file.data()); }


// Reads a u16 count and that many u32 codes; a count of 3 takes 2 + 12 bytes. The codes are copied
// with memcpy because they follow texts of varying length and may lie unaligned in the image.
bool read_legacy_codes(CImageReader& reader, std::vector<std::uint32_t>& codes) {
    std::uint16_t count = 0;
    const char* data = nullptr;
    if (!reader.read(count) || !reader.take(count, sizeof(std::uint32_t), data))
        return false;
    codes.resize(count);
    // An empty vector may give a null data(), which memcpy must not receive even for zero bytes.
    if (count != 0)
        std::memcpy(codes.data(), data, count * sizeof(std::uint32_t));
    return true;
}

// The reader and read_nul_terminated advance the same position, so each part starts where the one
// before ended. A failure can leave the position inside the record; the callers then give up the
// whole image.
bool read_legacy_record(std::string_view image, std::size_t& position, LEGACY_TM_RECORD& record) {
    CImageReader reader(image.data(), image.size(), position);
    return reader.read(record.first_value) && reader.read(record.second_value) &&
           read_legacy_codes(reader, record.source_codes) && read_legacy_codes(reader, record.target_codes) &&
           read_nul_terminated(image, position, record.note);
}

// Rebuilds a sentence from its codes. With words {"", "Hello", "world"}, the codes 0x80000001 and
// 0x00000002 give "Hello world". An id beyond the vocabulary adds no word, though its space bit
// still adds a space.
std::u16string join_legacy_words(const LEGACY_WORDS& words, const std::vector<std::uint32_t>& codes) {
    std::u16string text;
    for (const std::uint32_t code : codes) {
        const std::uint32_t id = code & LEGACY_CODE_ID_MASK;
        if (id < words.size())
            text += words[id];
        if ((code & LEGACY_CODE_SPACE) != 0)
            text += u' ';
    }
    return text;
}

std::string read_whole_legacy_image(const platform::CMappedFile& file, LEGACY_WORDS& source_words,
                                    LEGACY_WORDS& target_words, std::vector<LEGACY_TM_RECORD>& records,
                                    const CImageLoadProgress* progress) {
    if (!file.is_open())
        return file.error();
    return read_legacy_tm_image(file.text(), source_words, target_words, records, progress);
}

// Reads a mapped ".qpd" or ".qpm" image and compares its direction with the project's.
template <typename Database>
std::string read_own_file(const CProjectFile& project, const platform::CMappedFile& file, const char* unreadable,
                          Database& database, DIRECTION& direction, const CImageLoadProgress* progress = nullptr) {
    if (!file.is_open())
        return file.error();
    std::size_t position = 0;
    if (!database.load_image(image_of(file), file.size(), position, progress))
        return unreadable;
    direction = compare_direction(project, database.source_language, database.target_language);
    return direction == DIRECTION::mismatch ? DIRECTION_ERROR : std::string();
}

}  // namespace

// Steps through the bytes in pairs from the position, so two zero bytes that straddle neighbouring
// units do not end the text. The bytes 41 00 00 00 give "A" and move the position by 4. On failure
// both the text and the position stay as they were.
bool read_nul_terminated(std::string_view image, std::size_t& position, std::u16string& text) {
    std::size_t end = position;
    while (true) {
        // The first test keeps the unsigned subtraction from wrapping when the position is already
        // past the end.
        if (end > image.size() || image.size() - end < sizeof(char16_t))
            return false;
        if (image[end] == 0 && image[end + 1] == 0)
            break;
        end += sizeof(char16_t);
    }
    text.resize((end - position) / sizeof(char16_t));
    if (!text.empty())
        std::memcpy(text.data(), image.data() + position, end - position);
    position = end + sizeof(char16_t);
    return true;
}

// Bits 16-18 pick the table entry and the low 16 bits are ignored: 0x50000 gives index 5, which is
// language 3.
std::uint16_t legacy_language_id(std::uint32_t code) {
    static constexpr std::uint16_t languages[8] = {2, 1, 4, 6, 7, 3, 5, 8};
    if (code > LEGACY_NO_LANGUAGE_ABOVE)
        return 0;
    return languages[(code >> 16) & 0x7];
}

std::string import_dictionary_file(const CProjectFile& project, const std::filesystem::path& path,
                                   std::vector<DICTIONARY_IMPORT_ITEM>& items) {
    const platform::CMappedFile file(path, platform::FILE_HOLD::copied);
    CStaticDictionaryDatabase dictionary;
    DIRECTION direction = DIRECTION::mismatch;
    if (std::string error = read_own_file(project, file, DICTIONARY_ERROR, dictionary, direction); !error.empty())
        return error;
    // Cleared only after a successful read, so a refused file leaves the caller's items untouched.
    items.clear();
    items.reserve(dictionary.entries.size());
    std::string source;
    for (const DICTIONARY_ENTRY& entry : dictionary.entries) {
        DICTIONARY_IMPORT_ITEM item;
        item.flags = entry.flags;
        item.part_of_speech = entry.part_of_speech;
        item.source = dictionary.source_text(source, entry);
        item.translation = entry.translation_text();
        item.note = entry.note_text();
        if (direction == DIRECTION::reversed)
            std::swap(item.source, item.translation);
        items.push_back(std::move(item));
    }
    return {};
}

// One progress object serves both the copy of the file and the read of its fields, so a stop asked
// for during the copy still holds during the read. It is declared before the file because the copy
// step refers to it. A refused file leaves the triples unchanged, and a memory without records
// succeeds with an empty list.
std::string import_tm_file(const CProjectFile& project, const std::filesystem::path& path,
                           std::vector<MEMORY_TRIPLE>& triples, const READ_STEP& reading) {
    const CImageLoadProgress progress(reading);
    const platform::CMappedFile file(path, platform::FILE_HOLD::copied, progress.copy_step());
    CStaticTMDatabase memory;
    DIRECTION direction = DIRECTION::mismatch;
    if (std::string error = read_own_file(project, file, MEMORY_ERROR, memory, direction, &progress); !error.empty())
        return error;
    triples.assign(memory.records.size(), MEMORY_TRIPLE{});
    for (std::size_t i = 0; i < memory.records.size(); ++i) {
        const MAPPED_TM_RECORD& record = memory.records[i];
        // The names are bound by reference, so the joins and the swap write straight into the
        // triple.
        auto& [source, target, note] = triples[i];
        join_word_tokens(memory.source_words, source, record.source());
        join_word_tokens(memory.target_words, target, record.target());
        note = record.note_text();
        if (direction == DIRECTION::reversed)
            std::swap(source, target);
    }
    return {};
}

bool read_utf16_vocabulary(std::string_view image, std::size_t& position, LEGACY_WORDS& words) {
    CImageReader reader(image.data(), image.size(), position);
    std::uint32_t count = 0;
    // Every word takes at least its NUL.
    if (!reader.read(count) || !reader.can_hold(count, sizeof(char16_t)))
        return false;
    // Entry 0 is put in by hand since the file does not store it; its first word therefore gets id
    // 1, and a count of 2 yields three entries.
    words.assign(1, std::u16string());
    // The count is widened before 1 is added, as 0xFFFFFFFF + 1 would wrap to 0 in 32 bits.
    words.reserve(static_cast<std::size_t>(count) + 1);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::u16string word;
        if (!read_nul_terminated(image, position, word))
            return false;
        words.push_back(std::move(word));
    }
    return true;
}

// Progress is told only while the records are read, before every 4096th one starting with the
// first. A stop there ends the read with the same message as a damaged image.
std::string read_legacy_tm_image(std::string_view image, LEGACY_WORDS& source_words, LEGACY_WORDS& target_words,
                                 std::vector<LEGACY_TM_RECORD>& records,
                                 const CImageLoadProgress* progress) {
    std::size_t position = 0;
    CImageReader reader(image.data(), image.size(), position, progress);
    std::uint32_t version = 0;
    if (!reader.match(std::string_view(LEGACY_MAGIC, 4)) || !reader.read(version) || version != LEGACY_VERSION)
        return LEGACY_ERROR;
    std::uint32_t unused = 0;
    std::uint32_t language = 0;
    // Works on the records reader's own position, so the next record and the progress report both
    // see how far this one got.
    const auto read_record = [image](CImageReader& records_reader, LEGACY_TM_RECORD& record) {
        return read_legacy_record(image, records_reader.position(), record);
    };
    // The unused field and the language are read here only to step over them; import_qtm_file
    // fetches the language itself. The || chain fixes the order of the reads and ends at the first
    // failure.
    if (!reader.read(unused) || !reader.read(language) || !read_utf16_vocabulary(image, position, source_words) ||
        !read_utf16_vocabulary(image, position, target_words) ||
        !read_counted_items(reader, records, MIN_LEGACY_RECORD_SIZE, read_record))
        return LEGACY_ERROR;
    return {};
}

// Unlike the other two imports, this one empties the triples at once, so they are empty after any
// error.
std::string import_qtm_file(const CProjectFile& project, const std::filesystem::path& path,
                            std::vector<MEMORY_TRIPLE>& triples, const READ_STEP& reading) {
    triples.clear();
    LEGACY_WORDS source_words;
    LEGACY_WORDS target_words;
    std::vector<LEGACY_TM_RECORD> records;
    std::uint32_t language_code = 0;
    {
        // The inner block ends the life of the file object before the triples are built; the words
        // and records own their data and do not need it.
        const CImageLoadProgress progress(reading);
        const platform::CMappedFile file(path, platform::FILE_HOLD::copied, progress.copy_step());
        if (std::string error = read_whole_legacy_image(file, source_words, target_words, records, &progress);
            !error.empty())
            return error;
        // The successful read has passed the 16-byte header, so these four bytes exist.
        std::memcpy(&language_code, file.data() + LEGACY_LANGUAGE_OFFSET, sizeof language_code);
    }
    const std::uint16_t language = legacy_language_id(language_code);
    bool reversed = false;
    // Only the source language varies in this format. A file of language 2 fits a project from 2
    // to 1 as it stands, and a project from 1 to 2 reversed.
    if (language == project.source_language && project.target_language == LEGACY_TARGET_LANGUAGE)
        reversed = false;
    else if (language == project.target_language && project.source_language == LEGACY_TARGET_LANGUAGE)
        reversed = true;
    else
        return LEGACY_DIRECTION_ERROR;

    triples.reserve(records.size());
    for (const LEGACY_TM_RECORD& record : records) {
        // A record with no codes on one side makes no pair, so there may be fewer triples than
        // records. That is why the check for nothing to import looks at the triples.
        if (record.source_codes.empty() || record.target_codes.empty())
            continue;
        std::string source = wide_to_utf8(join_legacy_words(source_words, record.source_codes));
        std::string target = wide_to_utf8(join_legacy_words(target_words, record.target_codes));
        if (reversed)
            std::swap(source, target);
        triples.emplace_back(std::move(source), std::move(target), wide_to_utf8(record.note));
    }
    if (triples.empty())
        return NOTHING_ERROR;
    return {};
}

}  // namespace qelt
