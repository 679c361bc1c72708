#pragma once
// The user's abbreviation lists, one per language, which replace the default list of the
// language's model file for sentence splitting; kept in "abbr.dic" in the user data folder.

#include <filesystem>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "text/language_support.h"

namespace qelt {

using ABBREVIATION_SETS = std::map<LANGUAGE_ID, std::shared_ptr<const ABBREVIATION_SET>>;

// Published sets never change: a change publishes a new set, so readers use a set they took
// without holding the lock.
class CAbbreviationTable {
public:
    // The user's set of a language, or null when the language has none.
    std::shared_ptr<const ABBREVIATION_SET> get(LANGUAGE_ID id) const;
    // Sets the language's list to a copy of words, or removes it when words is null; false
    // only when there was nothing to remove.
    bool set(LANGUAGE_ID id, const ABBREVIATION_SET* words);

    // Replaces the table with the content of an "abbr.dic" image; a foreign or short image
    // leaves it unchanged, a damaged one keeps the languages read before the damage.
    void load_image(std::string_view image);
    std::string write_image() const;

    // Reads and writes "abbr.dic"; save returns the error text, empty on success.
    void load_file(const std::filesystem::path& file);
    std::string save_file(const std::filesystem::path& file) const;

private:
    mutable std::shared_mutex lock_;
    ABBREVIATION_SETS sets_;
};

// The records of "abbr.dic" after the magic. read adds languages not yet in sets (the first
// list of a repeated language stays) and advances offset on success.
bool read_abbreviation_records(ABBREVIATION_SETS& sets, std::string_view bytes, size_t& offset);
void write_abbreviation_records(const ABBREVIATION_SETS& sets, std::string& image);

// The process-wide table and its operations on the user's file.
CAbbreviationTable& abbreviation_table();
std::shared_ptr<const ABBREVIATION_SET> get_abbreviation_set(LANGUAGE_ID id);
bool set_abbreviation_set(LANGUAGE_ID id, const ABBREVIATION_SET* words);
void load_abbreviation_file();
std::string save_abbreviation_file(const std::filesystem::path& file);
std::filesystem::path abbreviation_file_path();

// The model's list of a language ("abbr.txt" in its model file) added to out; false for a
// language without a list or a model that cannot be read.
bool load_model_abbreviations(ABBREVIATION_SET& out, LANGUAGE_ID id);
bool load_model_abbreviations(ABBREVIATION_SET& out, const std::filesystem::path& model_file);
// The default list of a language: the created support's model list, else the model file's.
bool get_language_abbreviations(ABBREVIATION_SET& out, LANGUAGE_ID id);

// The editor's text of a set: each non-empty member followed by ".\r\n".
std::u16string format_abbreviation_text(const ABBREVIATION_SET& words);
// The set an edited text stands for: lines ending in a full stop, without it; other lines drop.
ABBREVIATION_SET parse_abbreviation_text(std::u16string_view text);
// Stores the edited text of a language unless it equals shown; returns whether it stored, with
// the error text of a failed write of "abbr.dic" in error.
bool store_edited_abbreviations(LANGUAGE_ID id, const ABBREVIATION_SET& shown, std::u16string_view text,
                                std::string& error);
// Removes the user's list of a language and rewrites "abbr.dic"; false when there was none.
bool reset_abbreviations(LANGUAGE_ID id, std::string& error);

}  // namespace qelt
