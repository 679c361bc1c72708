/*
 * Keeps its own copy of the found matches and builds each sentence cell on demand, from the row,
 * offset and length that a match stores for either side.
 */
#include "wordtoolsview/phrase_match_view.h"

#include "wordtools/match_cells.h"

namespace qelt {

CExtractPhraseMatchWordListView::CExtractPhraseMatchWordListView(wxWindow* parent, const CProjectFile& project,
                                                                 const CWordFreqDataSource& source)
    : CMatchSentenceGrid(parent, project, source) {
    model().set_data_source(&rows_);
}

void CExtractPhraseMatchWordListView::build_sentence_cell(std::uint32_t column, const void* record, std::string& out) {
    const auto& match = *static_cast<const CSentenceMatchSegmentInfo*>(record);
    // Every column other than the source one is built as the target, with the target's own builder
    // and offsets.
    if (column == MATCH_COLUMN_SOURCE) {
        build_phrase_match_cell(source_builder_, source_.get_source_text(match.row), match.source_offset,
                                match.source_length, out);
    } else {
        build_phrase_match_cell(target_builder_, source_.get_target_text(match.row), match.target_offset,
                                match.target_length, out);
    }
}

void CExtractPhraseMatchWordListView::set_matches(const std::vector<CSentenceMatchSegmentInfo>& matches) {
    // Copied, so the rows do not depend on the caller's vector afterwards.
    rows_.rows = matches;
    show_matches();
}

}  // namespace qelt
