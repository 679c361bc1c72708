#pragma once
// Rebuilding the runs of a translated rich-text cell: untranslated stretches keep the properties
// of the source runs they come from, and a translation is cut at its codes, which switch to the
// properties of a source run or turn bold, italic, underline, superscript, subscript or
// strike-through on and off.

#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <vector>

#include "office/xml_document.h"
#include "project/tag_code.h"

namespace qelt {

// One run of a rebuilt cell string: copies of run-property elements (the children of an "rPr")
// and the run's UTF-8 text. New text always goes into the last run of a list.
struct XLSX_RUN {
    std::vector<XML_NODE> properties;
    std::string text;
};

using XLSX_RUN_LIST = std::list<XLSX_RUN>;

// Where a source run with properties starts (a byte offset into the cell text, or into the unit
// text for a unit's boundaries) and its "rPr" element.
struct XLSX_RUN_BOUNDARY {
    std::uint32_t offset = 0;
    const XML_NODE* properties = nullptr;
};

// Appends the source bytes [from, to) with the properties of the source runs they lie in; text
// before the first boundary inside the stretch continues the last run of the list.
void append_source_runs(XLSX_RUN_LIST& runs, std::string_view source,
                        const std::vector<XLSX_RUN_BOUNDARY>& boundaries, std::size_t from, std::size_t to);

// Appends a unit's translation, cut at its codes. `boundaries` are the unit's own, a boundary at
// the unit's first byte included; a style code numbered n takes boundary n when that first
// boundary lies at offset 0 (the editor's codes leave it out), else boundary n - 1.
void append_translated_runs(XLSX_RUN_LIST& runs, const std::vector<XLSX_RUN_BOUNDARY>& boundaries,
                            std::string_view target, const std::vector<TAG_CODE>& tags);

}  // namespace qelt
