#pragma once
// Cutting the indexed paragraphs of a Word document into units: one per sentence, or one per
// paragraph (and per line break inside a run).

#include <vector>

#include "formats/word/docx_element_index.h"
#include "formats/word/docx_unit_text.h"

namespace qelt {

class CLanguageSupport;

// The units of the document in element order. Sentences are found by `language`.
std::vector<DOCX_UNIT> build_units(const DOCX_ELEMENT_INDEX& index, const CLanguageSupport& language,
                                   bool by_paragraph);

}  // namespace qelt
