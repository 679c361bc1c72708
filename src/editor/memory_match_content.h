#pragma once
// What applying a memory match puts into the unit being edited: the match's translation, or, for
// an exact match from a document of the project, that unit's current translation with its style
// codes when the project keeps codes and both units' source codes agree; a similar match adapted
// to the unit's source when asked and the project allows it; a plain translation into Simplified
// Chinese gets full-width punctuation unless the project switched that off.

#include <string>
#include <vector>

#include "project/memory_lookup.h"
#include "project/tag_code.h"

namespace qelt {

class CDataFile;
class CProjectFile;

struct MATCH_CONTENT {
    std::string text;
    std::vector<TAG_CODE> codes;  // empty: plain text
    bool from_project_record = false;
};

// `file` and `row` are the unit being edited (file null: none); `replace` asks for similar-sentence
// replacement of a match below 1.0.
MATCH_CONTENT memory_match_content(const CProjectFile& project, const CDataFile* file, int row,
                                   const CReferenceSentenceRecord& match, bool replace);

}  // namespace qelt
