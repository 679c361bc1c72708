#pragma once
// Clearing translations in bulk, chosen by their notes: which records a choice reaches, the
// question that confirms it, and the clearing itself with the document's sentence store kept in
// step.

#include <cstddef>
#include <cstdint>
#include <shared_mutex>
#include <string>
#include <string_view>

namespace qelt {

class CDataFile;

// How the note of a record must relate to the typed text.
enum class CLEAR_MODE : std::uint8_t { starts_with = 1, ends_with = 2, contains = 3, empty_note = 4, all = 5 };

inline constexpr std::string_view CLEAR_TRANSLATION_CAPTION = "清除指定译文";
inline constexpr std::string_view CLEAR_NOTE_MISSING = "备注内容未输入。";
// Cleared together with the translation.
inline constexpr std::uint32_t RECORD_CLEARED_WITH_TRANSLATION = 0x4000000;

// Whether the mode compares the note with a typed text (which must then not be blank).
bool clear_mode_needs_text(CLEAR_MODE mode);
// The question that confirms the choice; the text is the trimmed note text.
std::string clear_confirmation(CLEAR_MODE mode, std::string_view text);
// Byte comparison of the note with the text, no case folding.
bool note_matches(CLEAR_MODE mode, std::string_view note, std::string_view text);

// Empties the translation, codes and note of every translated, unlocked record whose note
// matches, and drops its pair from the document's sentence store, which lookups read on other
// threads: the store changes under the memories lock held exclusively. Returns the number of
// records cleared; the caller marks the document and shows its rows again when it is not 0.
std::size_t clear_translations(CDataFile& file, CLEAR_MODE mode, std::string_view text,
                               std::shared_mutex& memories_mutex);

}  // namespace qelt
