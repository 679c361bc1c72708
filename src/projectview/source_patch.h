#pragma once
// Correcting the source of a unit while the document keeps its own text, and bringing that text
// back. The record says whether its source was corrected; the document processor still holds the
// document's text for export and preview.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qelt {

class CDataFile;
class CProjectFile;
struct CTranslationRecord;

inline constexpr std::string_view PATCH_SOURCE_CAPTION = "修改原文";
inline constexpr std::string_view PATCH_EMPTY_CAPTION = "更改原文";
inline constexpr std::string_view PATCH_EMPTY_SOURCE = "原文为空。";
inline constexpr std::string_view RESTORE_SOURCE_QUESTION = "确认恢复原文?";
// A unit whose source may not be corrected.
inline constexpr std::uint32_t RECORD_SOURCE_FIXED = 0x800;

// Not fixed and with a source that is not blank.
bool unit_patchable(const CTranslationRecord& record);
// The text "恢复原文" brings back: the document's own text of a corrected unit, else its source.
std::string document_text_of(const CDataFile& file, int row);

// Gives the record the corrected source. A unit whose source stood as translation keeps the old
// source as its translation.
void patch_source_text(CTranslationRecord& record, std::string_view text);
// Gives the record back the document's text.
void restore_source_text(CTranslationRecord& record, std::string_view document_text);

// What the corrected-source dialog makes of the edited text: the trimmed text when it is new,
// none when it equals the current source; `empty` is set when nothing but spaces remains.
std::optional<std::string> edited_source(std::string_view edited, std::string_view current, bool& empty);

// After a change of the row's source: the document is marked modified and, for a translated
// unit, its pair in the sentence store follows under the memories lock.
void store_patched_record(CProjectFile& project, CDataFile& file, int row);

}  // namespace qelt
