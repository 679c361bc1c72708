#pragma once
// The model files of the languages written with spaces: zip archives in "language/" beside the
// program holding "abbr.txt" (one abbreviation a line) and the language's lexicon image.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "text/language_support.h"

namespace qelt {

// "language/<name>.model" in the program folder.
std::filesystem::path language_model_path(std::string_view name);

// The model name of a language with an abbreviation list ("english", ...), or empty.
std::string_view language_model_name(LANGUAGE_ID id);

struct LANGUAGE_MODEL_ENTRIES {
    std::optional<std::string> abbreviations;  // "abbr.txt", when present and readable
    std::optional<std::string> lexicon;        // the lexicon entry, when asked for, present and readable
};

// Reads the entries of a model file; nothing when the archive cannot be opened. An empty
// lexicon_entry reads "abbr.txt" alone.
std::optional<LANGUAGE_MODEL_ENTRIES> read_language_model(const std::filesystem::path& file,
                                                          std::string_view lexicon_entry);

// Adds the lines of an "abbr.txt" text, trimmed and without empty ones, to out.
void add_abbreviation_lines(ABBREVIATION_SET& out, std::string_view text);

}  // namespace qelt
