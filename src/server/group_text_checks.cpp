/*
 * Cleans typed texts and measures them against their limits. The checks return views of constant
 * messages, so a refusal owns no memory. The record check runs from source to note and stops at
 * the first failure, which gives the dialog one message and one field to point at.
 */
#include "server/group_text_checks.h"

#include "project/text_file.h"
#include "textcore/utf8.h"

#include <algorithm>

namespace qelt::server {

namespace {

bool is_control(char16_t unit) { return unit < 0x20 || unit == 0x7F; }

std::size_t utf8_length(std::u16string_view text) { return wide_to_utf8(text).size(); }

// A term of 100 Chinese characters is 100 units and passes, though it takes 300 bytes; a memory
// text of such characters fills its 12288 bytes at 4096.
bool too_long(RECORD_KIND kind, std::u16string_view text) {
    return kind == RECORD_KIND::term ? text.size() > max_term_text_units : utf8_length(text) > max_memory_text_bytes;
}

}  // namespace

// Trimming comes last, so a line break at either end, by then a space, goes too.
std::u16string single_line_text(std::u16string_view text) {
    std::u16string line(text);
    std::replace_if(line.begin(), line.end(), is_control, u' ');
    return std::u16string(trim_spaces_w(line));
}

std::string_view check_nickname(std::u16string_view nickname) {
    return nickname.size() > max_nickname_units ? nickname_too_long_text : std::string_view();
}

std::string_view check_group_note(std::u16string_view note) {
    return note.size() > max_group_note_units ? note_too_long_text : std::string_view();
}

TEXT_REFUSAL check_record_texts(RECORD_KIND kind, const RECORD_TEXTS& texts) {
    if (texts.check_source && texts.source.empty()) return {source_missing_text, RECORD_FIELD::source};
    if (texts.check_source && too_long(kind, texts.source)) return {source_too_long_text, RECORD_FIELD::source};
    if (texts.check_target && texts.target.empty()) return {target_missing_text, RECORD_FIELD::target};
    if (texts.check_target && too_long(kind, texts.target)) return {target_too_long_text, RECORD_FIELD::target};
    if (utf8_length(texts.note) > max_record_note_bytes) return {note_too_long_text, RECORD_FIELD::note};
    return {};
}

}  // namespace qelt::server
