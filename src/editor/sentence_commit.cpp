/*
 * Stores what an ended cell edit hands over in the translation record and tells the observer what
 * changed. commit_cell sorts by column and passes on to commit_target or commit_note, which leave
 * the file unmodified and report nothing when the content is already stored. A translation equal
 * to its source is kept as a flag with an empty target, and sentence_cell_value reads that flag to
 * show the source instead. Fields are always set before the observer is called, so its callbacks
 * read the new state.
 */
#include "editor/sentence_commit.h"

#include <algorithm>

#include "project/data_file.h"
#include "project/project_file.h"
#include "textcore/case_mapping.h"
#include "textcore/character_tables.h"
#include "textcore/utf8.h"

namespace qelt {

// The views point into the record's own strings, so they must not be kept across a change to the
// record.
std::optional<std::string_view> sentence_cell_value(const CTranslationRecord* record, int column_id) {
    if (!record)
        return std::nullopt;
    switch (column_id) {
    case SENTENCE_COLUMN_SOURCE: return record->source.view();
    case SENTENCE_COLUMN_TARGET:
        return (record->flags & RECORD_TARGET_IS_SOURCE) != 0 ? record->source.view() : record->target.view();
    case SENTENCE_COLUMN_NOTE: return record->note.view();
    default: return std::nullopt;
    }
}

std::u16string sentence_row_number(int row) {
    // Widening before the addition keeps the largest int from overflowing; row 0 gives "1".
    const std::string digits = std::to_string(static_cast<long long>(row) + 1);
    return std::u16string(digits.begin(), digits.end());
}

bool capitalize_first_letter(std::string& text) {
    const UTF8_SEQUENCE first = decode_utf8_sequence(text.data(), text.size());
    // The range test has to come before char_flags is indexed. "house" passes and becomes "House",
    // one byte for one byte.
    if (first.length == 0 || first.code >= UNIT_TABLE_SIZE || (char_flags[first.code] & CHAR_LOWER) == 0)
        return false;
    std::string upper;
    append_utf8(upper, to_upper_char(first.code));
    if (upper.size() != first.length || text.compare(0, first.length, upper) == 0)
        return false;
    text.replace(0, first.length, upper);
    return true;
}

void remember_committed_translations(CProjectFile& project, CDataFile& file, const std::vector<int>& rows) {
    project.update_file_memories({{&file, rows}});
    for (const int row : rows) {
        if (row < 0 || static_cast<std::size_t>(row) >= file.records.size())
            continue;
        const CTranslationRecord& record = file.records[static_cast<std::size_t>(row)];
        project.add_group_tm_record(record.source, record.target);
    }
}

CTranslationRecord* CSentenceCommit::record_of(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= file_.records.size())
        return nullptr;
    return &file_.records[static_cast<std::size_t>(row)];
}

// Without a processor the source counts as having no tags, so only content without tags can match.
// A unit with a patched source never matches, and its translation is stored as text.
bool CSentenceCommit::equals_source(int row, const CTranslationRecord& record, const TARGET_CONTENT& content) const {
    if (content.text != record.source || (record.flags & RECORD_SOURCE_PATCHED) != 0)
        return false;
    std::vector<TAG_CODE> source_tags;
    if (file_.processor)
        file_.processor->get_unit_tags(source_tags, row);
    std::erase_if(source_tags, [](TAG_CODE code) { return (code & TAG_VALID_BIT) == 0; });
    return source_tags == content.tags;
}

bool CSentenceCommit::commit_target(int row, TARGET_CONTENT content) {
    CTranslationRecord* record = record_of(row);
    if (!record)
        return false;
    // Capitalizing comes before the comparisons, so they judge the text that would be stored.
    if ((project_.options & PROJECT_CAPITALIZE_TRANSLATION) != 0)
        capitalize_first_letter(content.text);

    const bool shows_source = (record->flags & RECORD_TARGET_IS_SOURCE) != 0;
    // While the flag is set the stored target is empty, so an emptied editor would look unchanged
    // here; testing the flag first lets the empty text replace the source.
    if (!shows_source && content.text == record->target && content.tags == record->target_tags)
        return false;

    if (equals_source(row, *record, content)) {
        if (shows_source)
            return false;
        file_.modified = true;
        record->flags |= RECORD_TARGET_IS_SOURCE;
        record->target.clear();
        record->target_tags.clear();
        observer_.record_changed(*record, row, RECORD_PART_TARGET);
        observer_.file_changed(file_, row, FILE_CHANGE_TRANSLATION);
        return true;
    }

    // The space is added only after the comparisons, which see the text without it.
    if (file_.can_join_next_sentence(project_, content.text, row))
        content.text += ' ';
    file_.modified = true;
    record->flags &= ~RECORD_TARGET_IS_SOURCE;
    record->target = std::move(content.text);
    record->target_tags = std::move(content.tags);
    observer_.record_changed(*record, row, RECORD_PART_TARGET);
    observer_.file_changed(file_, row, FILE_CHANGE_TRANSLATION);
    return true;
}

bool CSentenceCommit::commit_note(int row, std::string_view note) {
    CTranslationRecord* record = record_of(row);
    if (!record || record->note == note)
        return false;
    // A note reports only the record change, not a file change.
    file_.modified = true;
    record->note = note;
    observer_.record_changed(*record, row, RECORD_PART_NOTE);
    return true;
}

std::string CSentenceCommit::commit_cell(int row, int column_id, const EDITED_CELL& cell, bool& changed) {
    changed = false;
    if (column_id != SENTENCE_COLUMN_TARGET && column_id != SENTENCE_COLUMN_NOTE)
        return {};
    if (!cell)
        return EDITOR_READ_ERROR;
    changed = column_id == SENTENCE_COLUMN_TARGET ? commit_target(row, *cell) : commit_note(row, cell->text);
    return {};
}

}  // namespace qelt
