/*
 * Holds the user's abbreviation sets in a locked map, converts them to and from a binary image,
 * and reads the default lists from the language models. An edit passes from text to a set, into
 * the process-wide table, and then the whole table is written to disk. Sets are shared as pointers
 * to const, so a change swaps the pointer in the map and never touches a set that a reader holds.
 */
#include "text/abbreviation_table.h"

#include <mutex>
#include <vector>

#include "base/binary_io.h"
#include "base/file_io.h"
#include "platform/file_descriptor.h"
#include "base/user_data_folder.h"
#include "text/language_model.h"
#include "textcore/line_splitting.h"
#include "textcore/spacing.h"
#include "textcore/utf8.h"

namespace qelt {

namespace {

constexpr std::string_view abbreviation_magic = "ABBR";

// Reads a 32-bit count and then that many sized words; repeated words collapse in the set. On
// failure words may be partly filled, and the caller discards it.
bool read_language_words(BINARY_READER& reader, ABBREVIATION_SET& words) {
    std::uint32_t count = 0;
    if (!reader.read_u32(count))
        return false;
    for (std::uint32_t k = 0; k < count; ++k) {
        std::string_view word;
        if (!reader.read_sized_bytes(word))
            return false;
        words.emplace(word);
    }
    return true;
}

}  // namespace

// The pointer is copied under the shared lock, so the caller's set stays alive even if the
// language is replaced or removed afterwards.
std::shared_ptr<const ABBREVIATION_SET> CAbbreviationTable::get(LANGUAGE_ID id) const {
    std::shared_lock guard(lock_);
    const auto found = sets_.find(id);
    return found == sets_.end() ? nullptr : found->second;
}

bool CAbbreviationTable::set(LANGUAGE_ID id, const ABBREVIATION_SET* words) {
    std::unique_lock guard(lock_);
    if (!words)
        return sets_.erase(id) != 0;
    sets_.insert_or_assign(id, std::make_shared<const ABBREVIATION_SET>(*words));
    return true;
}

// The four magic bytes alone are ignored, whereas the magic followed by a 16-bit count of zero is
// accepted and empties the table.
void CAbbreviationTable::load_image(std::string_view image) {
    if (image.size() <= abbreviation_magic.size() || !image.starts_with(abbreviation_magic))
        return;
    std::unique_lock guard(lock_);
    // Needed because reading the records skips languages already present; without it the old lists
    // would win over those in the image.
    sets_.clear();
    size_t offset = abbreviation_magic.size();
    read_abbreviation_records(sets_, image, offset);
}

std::string CAbbreviationTable::write_image() const {
    std::string image(abbreviation_magic);
    // Held until the records are written, because they are produced by walking the map itself.
    std::shared_lock guard(lock_);
    write_abbreviation_records(sets_, image);
    return image;
}

void CAbbreviationTable::load_file(const std::filesystem::path& file) {
    if (const std::optional<std::string> image = read_whole_file(file))
        load_image(*image);
}

// write_image() has released the lock by the time the file is written, so a slow disk does not
// block users of the table.
std::string CAbbreviationTable::save_file(const std::filesystem::path& file) const {
    return platform::write_file_atomically(file, write_image());
}

// The layout is a 16-bit language count, then for each language a 16-bit id and its words. On
// failure offset is untouched, but languages already added to sets remain.
bool read_abbreviation_records(ABBREVIATION_SETS& sets, std::string_view bytes, size_t& offset) {
    // substr throws when the offset lies past the end; an offset equal to the size passes and
    // fails at the first read instead.
    if (offset > bytes.size())
        return false;
    BINARY_READER reader(bytes.substr(offset));
    std::uint16_t language_count = 0;
    if (!reader.read_u16(language_count))
        return false;
    for (std::uint16_t k = 0; k < language_count; ++k) {
        std::uint16_t id = 0;
        ABBREVIATION_SET words;
        if (!reader.read_u16(id) || !read_language_words(reader, words))
            return false;
        sets.try_emplace(id, std::make_shared<const ABBREVIATION_SET>(std::move(words)));
    }
    // With 100 bytes, a starting offset of 4 and 10 bytes left unread, the new offset is 90,
    // counted from the start of bytes and not from the old offset.
    offset = bytes.size() - reader.remaining();
    return true;
}

// Dereferences each set pointer, so sets must hold no null; the table keeps to this by storing
// only make_shared results and erasing a language to remove it.
void write_abbreviation_records(const ABBREVIATION_SETS& sets, std::string& image) {
    append_u16(image, static_cast<std::uint16_t>(sets.size()));
    for (const auto& [id, words] : sets) {
        append_u16(image, id);
        append_u32(image, static_cast<std::uint32_t>(words->size()));
        for (const std::string& word : *words)
            append_sized_bytes(image, word);
    }
}

CAbbreviationTable& abbreviation_table() {
    static CAbbreviationTable table;
    return table;
}

std::shared_ptr<const ABBREVIATION_SET> get_abbreviation_set(LANGUAGE_ID id) { return abbreviation_table().get(id); }

bool set_abbreviation_set(LANGUAGE_ID id, const ABBREVIATION_SET* words) { return abbreviation_table().set(id, words); }

std::filesystem::path abbreviation_file_path() { return get_user_data_folder() / "abbr.dic"; }

void load_abbreviation_file() { abbreviation_table().load_file(abbreviation_file_path()); }

std::string save_abbreviation_file(const std::filesystem::path& file) { return abbreviation_table().save_file(file); }

bool load_model_abbreviations(ABBREVIATION_SET& out, const std::filesystem::path& model_file) {
    const std::optional<LANGUAGE_MODEL_ENTRIES> entries = read_language_model(model_file, {});
    if (!entries || !entries->abbreviations)
        return false;
    add_abbreviation_lines(out, *entries->abbreviations);
    return true;
}

bool load_model_abbreviations(ABBREVIATION_SET& out, LANGUAGE_ID id) {
    const std::string_view name = language_model_name(id);
    return !name.empty() && load_model_abbreviations(out, language_model_path(name));
}

// The two sources treat out differently: a created support's list replaces its content, while the
// model file's words are added to it. Pass an empty set to get the plain default list from either.
bool get_language_abbreviations(ABBREVIATION_SET& out, LANGUAGE_ID id) {
    if (id < 9) {
        if (const CLanguageSupport* support = find_created_language_support(id)) {
            // When out is the support's own set there is nothing to copy, and it is returned as it
            // stands.
            if (&out != &support->model_abbreviations())
                out = support->model_abbreviations();
            return true;
        }
    }
    return load_model_abbreviations(out, id);
}

std::u16string format_abbreviation_text(const ABBREVIATION_SET& words) {
    std::string text;
    for (const std::string& word : words) {
        if (word.empty())
            continue;
        text += word;
        text += ".\r\n";
    }
    return utf8_view_to_wide(text);
}

// Only the last full stop is removed, so "e.g." gives "e.g", the form to which
// format_abbreviation_text adds the stop again. "etc" without a stop is dropped, and so is a lone
// ".", which would leave an empty word.
ABBREVIATION_SET parse_abbreviation_text(std::u16string_view text) {
    ABBREVIATION_SET words;
    const std::string utf8 = wide_to_utf8(text);
    const std::string_view trimmed = trim_spaces(utf8);
    if (trimmed.empty())
        return words;
    std::vector<std::string_view> lines;
    split_trimmed_lines(lines, trimmed, true);
    for (std::string_view line : lines) {
        line = trim_spaces(line);
        if (line.size() >= 2 && line.back() == '.')
            words.emplace(line.substr(0, line.size() - 1));
    }
    return words;
}

// Compares sets, not text, so reordered or repeated lines do not count as an edit, and a default
// list shown unchanged does not become a user list. Clearing the text of a non-empty list stores
// an empty set, which differs from having none; reset_abbreviations removes the entry. When
// nothing is stored, error keeps its old value.
bool store_edited_abbreviations(LANGUAGE_ID id, const ABBREVIATION_SET& shown, std::u16string_view text,
                                std::string& error) {
    const ABBREVIATION_SET edited = parse_abbreviation_text(text);
    if (edited == shown)
        return false;
    set_abbreviation_set(id, &edited);
    // The table already holds the new list here, so it stays in effect for this run even if the
    // write fails.
    error = save_abbreviation_file(abbreviation_file_path());
    return true;
}

// Leaves error untouched when there was no list to remove. A failed write does not bring the
// removed list back into the table.
bool reset_abbreviations(LANGUAGE_ID id, std::string& error) {
    if (!set_abbreviation_set(id, nullptr))
        return false;
    error = save_abbreviation_file(abbreviation_file_path());
    return true;
}

}  // namespace qelt
