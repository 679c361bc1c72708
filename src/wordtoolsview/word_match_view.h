#pragma once
// The upper grid of the word-frequency window: one row per occurrence of the current word of the
// word list, its sentence with the occurrence in bold beside the sentence's translation.

#include <vector>

#include "wordtoolsview/match_sentence_grid.h"

namespace qelt {

class CWordMatchView final : public CMatchSentenceGrid {
public:
    CWordMatchView(wxWindow* parent, const CProjectFile& project, const CWordFreqDataSource& source);

    // Shows the occurrences from the top, the first one current.
    void set_matches(const std::vector<CSourceMatchSegmentInfo>& matches);
    const std::vector<CSourceMatchSegmentInfo>& matches() const { return rows_.rows; }

private:
    void build_sentence_cell(std::uint32_t column, const void* match, std::string& out) override;

    grid::CVectorDataSource<CSourceMatchSegmentInfo> rows_;
};

}  // namespace qelt
