/*
 * Shows the matches of a word as grid rows and looks both texts of a row up in the data source by
 * the match's row when a cell is built.
 */
#include "wordtoolsview/word_match_view.h"

#include "textcore/utf8.h"
#include "wordtools/match_cells.h"

namespace qelt {

CWordMatchView::CWordMatchView(wxWindow* parent, const CProjectFile& project, const CWordFreqDataSource& source)
    : CMatchSentenceGrid(parent, project, source) {
    // rows_ does not exist yet while the base class is constructed, so it is attached here.
    model().set_data_source(&rows_);
}

void CWordMatchView::build_sentence_cell(std::uint32_t column, const void* record, std::string& out) {
    const auto& match = *static_cast<const CSourceMatchSegmentInfo*>(record);
    if (column == MATCH_COLUMN_SOURCE) {
        build_word_match_cell(source_builder_, utf8_to_wide_replacing(source_.get_source_text(match.row)),
                              match.offset, match.length, out);
    } else {
        // The translation is shown whole, in the target language's face.
        build_plain_cell(target_builder_, utf8_to_wide_replacing(source_.get_target_text(match.row)), out);
    }
}

void CWordMatchView::set_matches(const std::vector<CSourceMatchSegmentInfo>& matches) {
    // A copy, so the shown rows do not change with the caller's vector.
    rows_.rows = matches;
    show_matches();
}

}  // namespace qelt
