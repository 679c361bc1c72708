#pragma once
// Reference translation: the untranslated units of a data file take the translations of units
// with the same source text in a chosen data file or folder of the project, preferring units of
// the same file and units whose neighbours match too. Nothing is fuzzy: the texts are equal as
// they stand or, unless exact matches are asked for, after white space and width folding.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pretranslate/sentence_source.h"
#include "project/record_text.h"

namespace qelt {

class CBaseFile;
class CDataFile;

inline constexpr const char* REFERENCE_TRANSLATION_CAPTION = "参照翻译";
inline constexpr const char* SELECT_REFERENCE_MESSAGE = "请选择需要参照的文件或文件夹。";

// The options dialog's answer.
struct REFERENCE_TRANSLATE_OPTIONS {
    CBaseFile* selected_item = nullptr;  // a folder or a data file of the project
    bool confirmed_only = false;
    bool exact_only = false;
    bool use_style_codes = true;
};

// Runs of white space become one space (also at the ends) and every character of the Basic
// Multilingual Plane goes through the folding table; others stay as they are.
std::string normalize_reference_text(std::string_view text);

// The usable reference units of one run, sorted by source text, with an index by normalised
// source text of the units whose text normalisation changes.
class CReferenceUnitIndex {
public:
    // Units of the node (a folder's data files at any depth, or a data file) that are translated,
    // not barred from serving as references and, when asked, confirmed.
    void collect(CBaseFile& node, bool confirmed_only);
    void sort_units();
    void build_normalized_index();

    // The best unit with the query's source text: exact matches first, then normalised ones; a
    // candidate scores 1 for the current file and 2 for each matching neighbour, and the first
    // of the highest score wins.
    std::optional<UNIT_REF> find_best_reference(std::string_view query, const CDataFile& current,
                                                const CSharedText* previous, const CSharedText* next) const;

    const std::vector<UNIT_REF>& units() const { return units_; }

private:
    std::vector<UNIT_REF> units_;
    std::map<std::string, std::vector<std::size_t>, std::less<>> normalized_;
};

// Fills the untranslated units of the current file (no target, no style codes, not the same as
// their source); true when any was filled. The file is marked modified in every case.
bool run_reference_translation(CDataFile& current, const REFERENCE_TRANSLATE_OPTIONS& options);

}  // namespace qelt
