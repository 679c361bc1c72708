#pragma once
// The checks the group dialogs make on typed texts before anything is sent: nicknames and notes
// of groups and members, and the texts of group terms and memory records. Lengths in units count
// UTF-16 units as typed; lengths in bytes count the UTF-8 form that is sent.

#include <cstddef>
#include <string>
#include <string_view>

namespace qelt::server {

inline constexpr std::size_t max_nickname_units = 30;
inline constexpr std::size_t max_group_note_units = 100;  // the note of a group or of a member
inline constexpr std::size_t max_term_text_units = 100;   // a term's source and translation
inline constexpr std::size_t max_memory_text_bytes = 0x3000;
// Replies carry at most this many bytes per text, so a longer note would never come back.
inline constexpr std::size_t max_record_note_bytes = 4096;

inline constexpr std::string_view nickname_too_long_text = "昵称太长。";
inline constexpr std::string_view note_too_long_text = "备注信息太长。";
inline constexpr std::string_view source_missing_text = "原文未输入。";
inline constexpr std::string_view source_too_long_text = "原文太长。";
inline constexpr std::string_view target_missing_text = "译文未输入。";
inline constexpr std::string_view target_too_long_text = "译文太长。";

// A nickname or note as it goes into a request line: every control character (a pasted line
// break, a tab) becomes a space, then the ends are trimmed, so the text can never split the line.
std::u16string single_line_text(std::u16string_view text);

// Empty when accepted, else the refusal.
std::string_view check_nickname(std::u16string_view nickname);
std::string_view check_group_note(std::u16string_view note);

enum class RECORD_KIND { term, memory };
enum class RECORD_FIELD { none, source, target, note };

struct TEXT_REFUSAL {
    std::string_view message;  // empty: accepted
    RECORD_FIELD field = RECORD_FIELD::none;
};

// The trimmed texts of a new or edited entry. The source and the translation are checked only
// where the dialog lets them be typed; the note always.
struct RECORD_TEXTS {
    std::u16string_view source;
    std::u16string_view target;
    std::u16string_view note;
    bool check_source = true;
    bool check_target = true;
};
TEXT_REFUSAL check_record_texts(RECORD_KIND kind, const RECORD_TEXTS& texts);

}  // namespace qelt::server
