/*
 * Finds and reads the model archives of the languages. A caller builds the path from a model name,
 * reads the abbreviation text and, on request, a lexicon image into strings, and can then add the
 * abbreviation lines to a set.
 */
#include "text/language_model.h"

#include <array>
#include <vector>

#include "base/user_data_folder.h"
#include "textcore/line_splitting.h"
#include "base/zip_archive.h"

namespace qelt {

namespace {

constexpr std::string_view abbreviation_entry = "abbr.txt";

std::optional<std::string> read_entry(CZipArchive& archive, std::string_view name) {
    const ZIP_DIRECTORY_ENTRY* entry = find_zip_entry(archive, name);
    std::vector<std::uint8_t> bytes;
    // A missing entry and an unreadable one give the same empty result.
    if (!entry || !archive.read_entry(bytes, *entry))
        return std::nullopt;
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

std::filesystem::path language_model_path(std::string_view name) {
    return get_program_folder() / "language" / (std::string(name) + ".model");
}

std::string_view language_model_name(LANGUAGE_ID id) {
    switch (id) {
    case 2: return "english";
    case 3: return "russian";
    case 6: return "spanish";
    case 7: return "french";
    case 8: return "german";
    // The other ids have no name here; the Japanese and Korean supports pass theirs to
    // language_model_path directly.
    default: return {};
    }
}

std::optional<LANGUAGE_MODEL_ENTRIES> read_language_model(const std::filesystem::path& file,
                                                          std::string_view lexicon_entry) {
    CZipArchive archive;
    if (!open_zip_archive(archive, file))
        return std::nullopt;
    LANGUAGE_MODEL_ENTRIES entries;
    entries.abbreviations = read_entry(archive, abbreviation_entry);
    if (!lexicon_entry.empty())
        entries.lexicon = read_entry(archive, lexicon_entry);
    // An archive that opens but lacks both entries still gives a result, so callers must test the
    // member they need as well.
    return entries;
}

void add_abbreviation_lines(ABBREVIATION_SET& out, std::string_view text) {
    std::vector<std::string_view> lines;
    split_trimmed_lines(lines, text, true);
    for (const std::string_view line : lines)
        out.emplace(line);
}

}  // namespace qelt
