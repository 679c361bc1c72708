/*
 * Swaps a record's source for a corrected text and back, with RECORD_SOURCE_PATCHED telling where
 * the document's own text is read from. The record is changed first and store_patched_record comes
 * last, since it stores whatever source the record then holds.
 */
#include "projectview/source_patch.h"

#include "project/data_file.h"
#include "project/project_file.h"
#include "textcore/spacing.h"

#include <mutex>

namespace qelt {

bool unit_patchable(const CTranslationRecord& record) {
    return !(record.flags & RECORD_SOURCE_FIXED) && !trim_spaces(record.source).empty();
}

std::string document_text_of(const CDataFile& file, int row) {
    const CTranslationRecord& record = file.records.at(static_cast<std::size_t>(row));
    // A corrected record has lost the original, so the processor supplies it.
    if ((record.flags & RECORD_SOURCE_PATCHED) && file.processor) return file.processor->get_unit_text(row);
    return record.source;
}

void patch_source_text(CTranslationRecord& record, std::string_view text) {
    // Must precede the overwrite below: the old source is copied into the empty target, which from
    // then on is text of its own.
    if (record.target.empty() && (record.flags & RECORD_TARGET_IS_SOURCE)) {
        record.flags &= ~RECORD_TARGET_IS_SOURCE;
        record.target = record.source;
    }
    record.source = text;
    record.flags |= RECORD_SOURCE_PATCHED;
}

void restore_source_text(CTranslationRecord& record, std::string_view document_text) {
    record.source = document_text;
    record.flags &= ~RECORD_SOURCE_PATCHED;
}

std::optional<std::string> edited_source(std::string_view edited, std::string_view current, bool& empty) {
    const std::string_view trimmed = trim_spaces(edited);
    empty = trimmed.empty();
    // Only the edited side is trimmed: " cat " against "cat" is no change.
    if (empty || trimmed == current) return std::nullopt;
    return std::string(trimmed);
}

void store_patched_record(CProjectFile& project, CDataFile& file, int row) {
    const CTranslationRecord& record = file.records.at(static_cast<std::size_t>(row));
    if (!record.target.empty()) {
        const std::unique_lock lock(project.memories_mutex);
        file.memory.add_record(record.id, record.source, record.target, {});
    }
    file.modified = true;
}

}  // namespace qelt
