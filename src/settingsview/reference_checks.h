#pragma once
// What the reference pages of the project settings check before they open a chosen file: that it
// is not already listed (paths compared exactly: two spellings of one file are two files here),
// and that its header has the kind and the language direction the project needs. Only the header
// is read, so a wrong file of any size is refused at once.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qelt {

class CReferenceProjectFile;
class CTranslationMemoryDatabase;
class CUserDictionaryDatabase;

enum class REFERENCE_KIND { project, term_base, memory };

// The outcome of a header check: empty `error` when the file may be opened; a memory of the
// reverse direction is accepted with `reversed` set.
struct REFERENCE_CHECK {
    std::string error;
    bool reversed = false;
};

// Checks the first bytes of a file; {} in the messages stands for the file's full path.
REFERENCE_CHECK check_reference_header(REFERENCE_KIND kind, std::string_view header, std::uint16_t source,
                                       std::uint16_t target);
// Maps the file and checks its header; the messages name the full path.
REFERENCE_CHECK check_reference_file(REFERENCE_KIND kind, const std::filesystem::path& file, std::uint16_t source,
                                     std::uint16_t target);
// A message with {} replaced by the path.
std::string reference_message(std::string_view message, const std::filesystem::path& file);

inline constexpr const char* reference_open_error = "无法打开{}。";
inline constexpr const char* reference_format_error = "{}的文件格式不正确。";
inline constexpr const char* reference_kind_error = "{}不是翻译项目文件。";
inline constexpr const char* reference_direction_error = "{}的语言方向不匹配。";

// Whether `path` is one of `listed` (or the open project's own file): exact comparison.
bool is_listed_path(std::u16string_view path, const std::vector<std::u16string_view>& listed);

// The count shown beside an opened reference: documents of a project, entries of a term base,
// records of a memory.
std::size_t reference_record_count(const CReferenceProjectFile& project);
std::size_t reference_record_count(const CUserDictionaryDatabase& term_base);
std::size_t reference_record_count(const CTranslationMemoryDatabase& memory);

// The name shown for a stored path: the part after its last separator.
std::u16string reference_display_name(std::u16string_view path);

}  // namespace qelt
