#pragma once
// The rules of the alignment window's dialogs, without their windows: the options each dialog
// starts from and hands back, the texts the bilingual editor and the import dialog accept, and
// the messages with which they refuse what they cannot take.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qelt {

inline constexpr const char* IMPORT_FILE_CAPTION = "导入文件";

// The options of an alignment run.
struct ALIGN_RUN_OPTIONS {
    bool use_dictionary = false;
    bool allow_merge = false;
};
// The options word of align_region_records for the run's options.
std::uint32_t align_options_word(const ALIGN_RUN_OPTIONS& options);

// The options of an export; the order check box is hidden for a memory, which has no order.
struct ALIGN_EXPORT_OPTIONS {
    bool confirmed_only = false;
    bool skip_errors = true;
    bool keep_order = false;
    bool hide_order_option = false;
};
ALIGN_EXPORT_OPTIONS file_export_options();
ALIGN_EXPORT_OPTIONS memory_export_options();

// What "拆分句子" re-splits.
enum SEGMENT_SCOPE : int { SEGMENT_UNCHOSEN = -1, SEGMENT_REGION = 1, SEGMENT_ALL = 2 };
struct SEGMENT_OPTIONS {
    // The grid has a current row, so its region can be chosen.
    bool region_available = false;
    int scope = SEGMENT_UNCHOSEN;
    bool align_after_split = true;
};

// The text without the tabs, line feeds, carriage returns and spaces at its end; the white space
// it starts with stays.
std::string_view trim_trailing_blanks(std::string_view text);

// The side of a two-text dialog a refusal concerns; the dialog gives that side the focus.
enum class TEXT_SIDE { source, target };
struct TEXT_REFUSAL {
    std::string_view message;
    TEXT_SIDE side = TEXT_SIDE::source;
    bool operator==(const TEXT_REFUSAL&) const = default;
};

// Why the bilingual editor cannot take its (trimmed) texts; nothing when it can.
std::optional<TEXT_REFUSAL> bilingual_texts_refusal(std::string_view source, std::string_view target);

// Reads the two chosen files of the import dialog; why not, when a path is missing or a file
// cannot be read.
std::optional<TEXT_REFUSAL> read_import_texts(const std::filesystem::path& source_path,
                                              const std::filesystem::path& target_path, std::string& source_text,
                                              std::string& target_text);

// Sorts the lines of a text that holds both languages into a source and a target text by the
// project's languages; the message when it cannot.
std::optional<std::string_view> split_bilingual_import(std::string_view text, std::uint16_t source_language,
                                                       std::uint16_t target_language, std::string& source_text,
                                                       std::string& target_text);

}  // namespace qelt
