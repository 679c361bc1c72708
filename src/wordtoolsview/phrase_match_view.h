#pragma once
// The upper grid of the phrase extraction window: one row per sentence pair that holds the current
// phrase in its source and its translation in its target, both in bold.

#include <vector>

#include "wordtoolsview/match_sentence_grid.h"

namespace qelt {

class CExtractPhraseMatchWordListView final : public CMatchSentenceGrid {
public:
    CExtractPhraseMatchWordListView(wxWindow* parent, const CProjectFile& project, const CWordFreqDataSource& source);

    // Shows the sentence pairs from the top, the first one current.
    void set_matches(const std::vector<CSentenceMatchSegmentInfo>& matches);
    const std::vector<CSentenceMatchSegmentInfo>& matches() const { return rows_.rows; }

private:
    void build_sentence_cell(std::uint32_t column, const void* match, std::string& out) override;

    grid::CVectorDataSource<CSentenceMatchSegmentInfo> rows_;
};

}  // namespace qelt
