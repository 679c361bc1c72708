/*
 * Decides from a file's first bytes whether it can serve as a reference, and supplies the names
 * and counts that the list shows. check_reference_file maps the file and passes its bytes to
 * check_reference_header, which reads the two languages in the format of the given kind and leaves
 * the verdict to check_direction. Errors keep their {} until check_reference_file puts the path
 * in.
 */
#include "settingsview/reference_checks.h"

#include "platform/mapped_file.h"
#include "project/dictionary_database.h"
#include "project/project_file.h"
#include "project/reference_project.h"
#include "project/tm_database.h"

#include <algorithm>
#include <cstring>

namespace qelt {
namespace {

// Bytes 0-3 hold "DICT", 4-5 the version, 8-9 the source and 10-11 the target language, so 12
// bytes cover all that is read.
constexpr std::size_t term_base_header_size = 12;
constexpr std::uint16_t term_base_version = 512;

// Low byte first: 04 08 reads as 0x0804. The unsigned casts stop bytes from 0x80 up being
// sign-extended where char is signed.
std::uint16_t read_u16(std::string_view bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[offset]) |
                                      (static_cast<unsigned char>(bytes[offset + 1]) << 8));
}

REFERENCE_CHECK check_direction(bool same, bool reverse_allowed, bool reverse) {
    // Tested first, so a memory whose two languages are equal counts as forward and is not
    // swapped.
    if (same)
        return {};
    if (reverse_allowed && reverse)
        return {{}, true};
    return {reference_direction_error};
}

}  // namespace

REFERENCE_CHECK check_reference_header(REFERENCE_KIND kind, std::string_view header, std::uint16_t source,
                                       std::uint16_t target) {
    std::uint16_t file_source = 0;
    std::uint16_t file_target = 0;
    switch (kind) {
    case REFERENCE_KIND::project: {
        std::uint16_t project_kind = 0;
        if (!peek_project_header(header.data(), header.size(), 0, project_kind, file_source, file_target))
            return {reference_format_error};
        if (project_kind != PROJECT_TRANSLATION)
            return {reference_kind_error};
        return check_direction(file_source == source && file_target == target, false, false);
    }
    case REFERENCE_KIND::term_base:
        // The size test must come first, as read_u16 does no bounds check.
        if (header.size() < term_base_header_size || header.substr(0, 4) != "DICT" ||
            read_u16(header, 4) != term_base_version)
            return {reference_format_error};
        file_source = read_u16(header, 8);
        file_target = read_u16(header, 10);
        return check_direction(file_source == source && file_target == target, false, false);
    case REFERENCE_KIND::memory:
        if (!read_tm_image_languages(header.data(), header.size(), 0, file_source, file_target))
            return {reference_format_error};
        // In a project from A to B, a memory from B to A passes with reversed set, and the list
        // page swaps it after loading.
        return check_direction(file_source == source && file_target == target, true,
                               file_source == target && file_target == source);
    }
    return {reference_format_error};
}

std::string reference_message(std::string_view message, const std::filesystem::path& file) {
    std::string text(message);
    const std::size_t at = text.find("{}");
    if (at != std::string::npos)
        text.replace(at, 2, file.string());
    return text;
}

REFERENCE_CHECK check_reference_file(REFERENCE_KIND kind, const std::filesystem::path& file, std::uint16_t source,
                                     std::uint16_t target) {
    platform::CMappedFile mapped;
    // open returns a text that is empty on success; its details are dropped in favour of the
    // page's own message.
    if (!mapped.open(file).empty())
        return {reference_message(reference_open_error, file)};
    REFERENCE_CHECK check = check_reference_header(kind, mapped.text(), source, target);
    if (!check.error.empty())
        check.error = reference_message(check.error, file);
    return check;
}

bool is_listed_path(std::u16string_view path, const std::vector<std::u16string_view>& listed) {
    return std::find(listed.begin(), listed.end(), path) != listed.end();
}

namespace {

// Adds the files of this folder and, by recursion, of those below: 2 files plus a child with 3
// give 5. Folders themselves add nothing.
std::size_t count_documents(const REFERENCE_FOLDER& folder) {
    std::size_t count = folder.data_files.size();
    for (const REFERENCE_FOLDER& child : folder.folders)
        count += count_documents(child);
    return count;
}

}  // namespace

std::size_t reference_record_count(const CReferenceProjectFile& project) { return count_documents(project.root); }

std::size_t reference_record_count(const CUserDictionaryDatabase& term_base) {
    return term_base.database().entries.size();
}

std::size_t reference_record_count(const CTranslationMemoryDatabase& memory) {
    return memory.database().records.size();
}

std::u16string reference_display_name(std::u16string_view path) {
    const std::size_t last = path.find_last_of(u"/\\");
    // A path whose only separator is at the front is kept whole: "/a" stays "/a", while "x/a"
    // gives "a".
    if (last == std::u16string_view::npos || last == 0)
        return std::u16string(path);
    return std::u16string(path.substr(last + 1));
}

}  // namespace qelt
