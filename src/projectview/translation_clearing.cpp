/*
 * Empties in one pass the translations whose notes fit a chosen mode. The confirmation and the
 * match switch over the same modes, so a new mode needs a case in both, and an entry in
 * clear_mode_needs_text if it compares with a text.
 */
#include "projectview/translation_clearing.h"

#include "project/data_file.h"
#include "projectview/document_export.h"

#include <mutex>

namespace qelt {

bool clear_mode_needs_text(CLEAR_MODE mode) {
    return mode == CLEAR_MODE::starts_with || mode == CLEAR_MODE::ends_with || mode == CLEAR_MODE::contains;
}

std::string clear_confirmation(CLEAR_MODE mode, std::string_view text) {
    const auto with_text = [text](std::string_view before, std::string_view after) {
        std::string question(before);
        question += text;
        question += after;
        return question;
    };
    switch (mode) {
    case CLEAR_MODE::starts_with: return with_text("确认清除备注以", "开头的译文?");
    case CLEAR_MODE::ends_with: return with_text("确认清除备注以", "结尾的译文?");
    case CLEAR_MODE::contains: return with_text("确认清除备注包含", "的译文?");
    case CLEAR_MODE::empty_note: return "确认清除备注为空的译文?";
    case CLEAR_MODE::all: return "确认清除所有译文?";
    }
    return {};
}

// An empty text is prefix, suffix and part of every note, so with it the three text modes would
// match all records.
bool note_matches(CLEAR_MODE mode, std::string_view note, std::string_view text) {
    switch (mode) {
    case CLEAR_MODE::starts_with: return note.starts_with(text);
    case CLEAR_MODE::ends_with: return note.ends_with(text);
    case CLEAR_MODE::contains: return note.find(text) != std::string_view::npos;
    case CLEAR_MODE::empty_note: return note.empty();
    case CLEAR_MODE::all: return true;
    }
    return false;
}

std::size_t clear_translations(CDataFile& file, CLEAR_MODE mode, std::string_view text,
                               std::shared_mutex& memories_mutex) {
    std::size_t cleared = 0;
    // Held over the whole loop, so code that takes the same mutex sees the memory before or after
    // the pass, never midway.
    const std::unique_lock lock(memories_mutex);
    for (CTranslationRecord& record : file.records) {
        if ((record.flags & RECORD_LOCKED) || !is_translated(record) || !note_matches(mode, record.note, text)) continue;
        record.target.clear();
        record.target_tags.clear();
        record.note.clear();
        record.flags &= ~(RECORD_CLEARED_WITH_TRANSLATION | RECORD_TARGET_IS_SOURCE);
        // Runs after the target is emptied; the empty translation under the record's id is what
        // drops the pair.
        file.memory.add_record(record.id, record.source, {}, {});
        ++cleared;
    }
    return cleared;
}

}  // namespace qelt
