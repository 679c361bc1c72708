/*
 * Each store function looks its record up in the notes map once, then adds, changes or erases that
 * entry in place. Comment, suggestion and messages share the entry, so clearing one part erases it
 * only when the others are empty too. Storing what is already there returns false and leaves the
 * map untouched.
 */
#include "project/review_notes.h"

namespace qelt {

namespace {

bool is_empty_note(const REVISION_ENTRY& note) {
    return note.first_text.empty() && note.revised_translation.empty() && note.messages.empty();
}

bool ends_with_side(const REVISION_ENTRY& note, std::uint32_t side) {
    // The empty check comes first because back() on an empty vector is undefined.
    return !note.messages.empty() && note.messages.back().side == side;
}

}  // namespace

// The view points into the record, so it holds only while that text is unchanged.
std::string_view effective_target(const CTranslationRecord& record) {
    if (!record.target.empty()) return record.target;
    if (record.target_tags.empty() && (record.flags & RECORD_TARGET_IS_SOURCE) != 0) return record.source;
    return {};
}

bool store_review_texts(REVISION_MAP& notes, std::uint32_t record, std::string_view comment,
                        std::string_view suggestion) {
    const auto found = notes.find(record);
    if (found == notes.end()) {
        if (comment.empty() && suggestion.empty()) return false;
        notes.emplace(record, REVISION_ENTRY{std::string(comment), std::string(suggestion), {}});
        return true;
    }
    REVISION_ENTRY& note = found->second;
    if (note.first_text == comment && note.revised_translation == suggestion) return false;
    note.first_text = comment;
    note.revised_translation = suggestion;
    // A note that still has messages stays with both texts blank. After the erase `note` dangles.
    if (is_empty_note(note)) notes.erase(found);
    return true;
}

std::string own_last_message(const REVISION_MAP& notes, std::uint32_t record, std::uint32_t side) {
    const auto found = notes.find(record);
    if (found == notes.end() || !ends_with_side(found->second, side)) return {};
    return found->second.messages.back().text;
}

bool store_review_message(REVISION_MAP& notes, std::uint32_t record, std::uint32_t side, std::string_view text) {
    const auto found = notes.find(record);
    if (found == notes.end()) {
        if (text.empty()) return false;
        notes.emplace(record, REVISION_ENTRY{{}, {}, {REVIEW_MESSAGE{side, std::string(text)}}});
        return true;
    }
    REVISION_ENTRY& note = found->second;
    const bool own_last = ends_with_side(note, side);
    // With a thread of side 1 then side 2, text from side 2 overwrites the last message, while
    // text from side 1 is appended.
    if (!text.empty()) {
        if (own_last) {
            if (note.messages.back().text == text) return false;
            note.messages.back().text = text;
        } else {
            note.messages.push_back({side, std::string(text)});
        }
        return true;
    }
    // Once the other side has answered, an earlier message can no longer be withdrawn.
    if (!own_last) return false;
    note.messages.pop_back();
    if (is_empty_note(note)) notes.erase(found);
    return true;
}

}  // namespace qelt
