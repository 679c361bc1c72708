/*
 * Works out the text and style codes that go into the edited unit when a memory match is applied.
 * The match's stored translation is the starting value; for an exact match from a file memory the
 * record is looked up in its document, and its present translation takes over. Then a similar
 * match may be adapted, or codes may be attached, and text without codes may get full-width
 * punctuation. Project and file are read through const references, and the caller gets a new
 * value.
 */
#include "editor/memory_match_content.h"

#include "pretranslate/similar_replacement.h"
#include "project/data_file.h"
#include "project/file_format_processor.h"
#include "project/project_file.h"
#include "text/width_conversion.h"

namespace qelt {

namespace {

constexpr std::uint16_t simplified_chinese = 1;

std::vector<TAG_CODE> source_codes_of(const CDataFile& file, int row) {
    std::vector<TAG_CODE> codes;
    if (file.processor && row >= 0 && static_cast<std::size_t>(row) < file.records.size())
        file.processor->get_unit_tags(codes, row);
    return codes;
}

// The row of the record with the id, -1 when the file holds none.
int row_of_id(const CDataFile& file, std::uint32_t id) {
    for (std::size_t row = 0; row < file.records.size(); ++row) {
        if (file.records[row].id == id)
            return static_cast<int>(row);
    }
    return -1;
}

// The match's translation rewritten for the unit's source; false when either source is empty or
// too long, or the rewrite fails.
bool adapt_similar(const CReferenceSentenceRecord& match, const std::string& source, std::string& adapted) {
    // Both limits count bytes, so a Chinese source in UTF-8 reaches them with about a third as
    // many characters.
    if (source.empty() || source.size() > SIMILAR_SOURCE_LIMIT || match.source.size() > SIMILAR_SOURCE_LIMIT)
        return false;
    return adapt_similar_text(match.source, match.target, source, adapted);
}

}  // namespace

MATCH_CONTENT memory_match_content(const CProjectFile& project, const CDataFile* file, int row,
                                   const CReferenceSentenceRecord& match, bool replace) {
    MATCH_CONTENT content{match.target, {}, false};
    std::vector<TAG_CODE> match_source_codes;
    std::vector<TAG_CODE> match_target_codes;
    if (match.similarity >= 1.0 && match.store != nullptr && match.store->kind == STORE_FILE_MEMORY &&
        match.store->store != nullptr) {
        const auto& origin = *static_cast<const CDataFile*>(match.store->store);
        // The match's key is a record id, not a row. When the id is gone, the match's own text
        // stays and is treated as a plain translation.
        const int origin_row = row_of_id(origin, match.key);
        if (origin_row >= 0) {
            const CTranslationRecord& record = origin.records[static_cast<std::size_t>(origin_row)];
            match_source_codes = source_codes_of(origin, origin_row);
            match_target_codes = record.target_tags;
            content.text = record.target;
            content.from_project_record = true;
        }
    }
    const bool has_row = file != nullptr && row >= 0 && static_cast<std::size_t>(row) < file->records.size();
    const bool keeps_codes = (project.options & PROJECT_USE_REFERENCE_CODES) != 0;
    // One side with codes is enough: if neither source has codes but the target has, the two empty
    // lists agree and the target's codes are carried over.
    const bool codes_apply = keeps_codes && (!match_source_codes.empty() || !match_target_codes.empty()) &&
                             has_row && source_codes_of(*file, row) == match_source_codes;
    std::string adapted;
    // Below 1.0 the lookup above was skipped, so there are no codes to lose. Adapted text goes on
    // to the punctuation step.
    if (has_row && replace && (project.options & PROJECT_AUTO_REPLACE_SIMILAR) != 0 && match.similarity < 1.0 &&
        adapt_similar(match, file->records[static_cast<std::size_t>(row)].source, adapted)) {
        content.text = std::move(adapted);
    } else if (codes_apply) {
        content.codes = std::move(match_target_codes);
        return content;
    }
    if (!content.from_project_record && project.target_language == simplified_chinese &&
        (project.options & PROJECT_NO_HALF_WIDTH_CONVERSION) == 0)
        convert_punctuation_to_fullwidth(content.text);
    return content;
}

}  // namespace qelt
