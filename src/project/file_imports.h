#pragma once
// Readers of the program's own memory and dictionary files for the import commands: each checks
// the file's language direction against the project's, turns a reversed file round, and returns
// the message to show (captioned IMPORT_CAPTION) when it refuses the file.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/task_runner.h"
#include "project/dictionary_database.h"
#include "project/image_load_progress.h"

namespace qelt {

class CProjectFile;

inline constexpr const char* IMPORT_CAPTION = "导入文件";

// (source, target, note)
using MEMORY_TRIPLE = std::tuple<std::string, std::string, std::string>;

// A ".qpd" dictionary file as items for the project dictionary. Returns an error text, empty on success.
std::string import_dictionary_file(const CProjectFile& project, const std::filesystem::path& path,
                                   std::vector<DICTIONARY_IMPORT_ITEM>& items);

// A ".qpm" memory file as triples. Returns an error text, empty on success. `reading` follows
// the read of the file and may stop it (an error then).
std::string import_tm_file(const CProjectFile& project, const std::filesystem::path& path,
                           std::vector<MEMORY_TRIPLE>& triples, const READ_STEP& reading = {});

// A legacy ".qtm" memory file as triples, read as import_tm_file reads.
std::string import_qtm_file(const CProjectFile& project, const std::filesystem::path& path,
                            std::vector<MEMORY_TRIPLE>& triples, const READ_STEP& reading = {});

// One record of a legacy memory; codes carry the word id in bits 0-23 and bit 31 when a space follows.
struct LEGACY_TM_RECORD {
    std::uint32_t first_value = 0;
    std::uint32_t second_value = 0;
    std::vector<std::uint32_t> source_codes;
    std::vector<std::uint32_t> target_codes;
    std::u16string note;
};

// Words of a legacy vocabulary by id; entry 0 is the reserved empty word.
using LEGACY_WORDS = std::vector<std::u16string>;

// Reads a whole legacy image; returns an error text, empty on success.
std::string read_legacy_tm_image(std::string_view image, LEGACY_WORDS& source_words, LEGACY_WORDS& target_words,
                                 std::vector<LEGACY_TM_RECORD>& records,
                                 const CImageLoadProgress* progress = nullptr);

// Reads UTF-16LE units up to a 16-bit NUL, which must lie inside the image, and moves the
// position past the NUL.
bool read_nul_terminated(std::string_view image, std::size_t& position, std::u16string& text);

// Reads a u32 count and that many NUL-terminated UTF-16LE words at the position.
bool read_utf16_vocabulary(std::string_view image, std::size_t& position, LEGACY_WORDS& words);

// The language of a legacy language code, 0 when it names none.
std::uint16_t legacy_language_id(std::uint32_t code);

}  // namespace qelt
