/*
 * Lays the units of several data files end to end, so that a single number finds the file and the
 * record in it. The constructor stores a file pointer and a record position per unit and the
 * getters read the record when called, so no text is copied.
 */
#include "pretranslate/sentence_source.h"

#include "project/data_file.h"
#include "textcore/character_tables.h"
#include "textcore/utf8.h"

namespace qelt {

CDataFileSentenceDatasource::CDataFileSentenceDatasource(const std::vector<CDataFile*>& files) {
    for (CDataFile* file : files) {
        for (std::uint64_t unit = 0; unit < file->records.size(); ++unit) units_.push_back({file, unit});
    }
}

bool CDataFileSentenceDatasource::is_translated(std::uint64_t index) const {
    if (index >= units_.size()) return false;
    const CTranslationRecord& record = units_[index].file->records[units_[index].index];
    return !record.target.empty() || (record.flags & RECORD_TARGET_IS_SOURCE) != 0;
}

const CSharedText* CDataFileSentenceDatasource::get_source_text(std::uint64_t index) const {
    if (index >= units_.size()) return nullptr;
    return &units_[index].file->records[units_[index].index].source;
}

CDataFile* CDataFileSentenceDatasource::get_data_file(std::uint64_t index) const {
    return index < units_.size() ? units_[index].file : nullptr;
}

// The 0 for an out-of-range index is also the position of a file's first unit; size() or the null
// from get_data_file tells them apart.
std::uint64_t CDataFileSentenceDatasource::get_unit_index(std::uint64_t index) const {
    return index < units_.size() ? units_[index].index : 0;
}

std::uint64_t count_text_characters(std::string_view text) {
    std::u16string wide;
    utf8_to_wide(wide, text.data(), text.size());
    std::uint64_t count = 0;
    for (const char16_t unit : wide) {
        if ((char_flags[unit] & (CHAR_CONTROL | CHAR_SPACE)) == 0) ++count;
    }
    return count;
}

}  // namespace qelt
