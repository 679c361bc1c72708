#pragma once
// The phrase list of the phrase extraction window: one row per proposed pair with a check box,
// its number, the phrase and its translation, both corrected in place. A click on the check box
// checks the pair for the dictionary, F5 marks it as a term (the row turns bold), a header click
// sorts. The sentence pairs of the current row are searched in the background once the row has
// stayed current for 200 ms, and after each correction, and are handed to the grid above.

#include <cstdint>
#include <memory>
#include <vector>

#include "grid/grid_editor_ctrl.h"
#include "wordtools/phrase_extraction.h"
#include "wordtoolsview/word_tool_view.h"

namespace qelt {

class CExtractPhraseMatchWordListView;

class CExtractPhraseListView final : public grid::CGridEditorCtrl {
public:
    // The rows are the output's results in their order; the output outlives the list.
    CExtractPhraseListView(wxWindow* parent, const CProjectFile& project, const CWordFreqDataSource& source,
                           EXTRACT_PHRASE_OUTPUT& output, CExtractPhraseMatchWordListView& matches);

    const std::vector<CExtractPhraseResult*>& rows() const { return rows_.rows; }
    // The row's pair; null outside the list.
    CExtractPhraseResult* record_at(int row) const;

    // Asks the worker for the sentence pairs of the row's pair.
    void request_matches(int row);
    // The pair whose sentences the grid above shows.
    CExtractPhraseResult shown_request() const { return worker_->shown_request(); }
    // Sorts by the column of a header click; false when nothing was sorted.
    bool sort_by(std::uint32_t column_id);
    // Toggles the term mark of the current row; false without one.
    bool toggle_term_mark();
    // Checks or unchecks the row's pair; false outside the list.
    bool toggle_check(int row);
    // Takes a corrected phrase or translation into the row's pair; the search stops first, since the
    // correction adds words to the pools it reads. True when the text changed.
    bool correct_text(int row, std::uint32_t column_id, std::u16string_view typed);
    // The rectangle of a row's check box in body coordinates; empty for a row off the grid.
    wxRect check_box_rect(int row);

protected:
    void handle_key(wxKeyEvent& event) override;
    void handle_left_down(wxMouseEvent& event) override;

private:
    class CDataInterface;

    void create_columns();
    bool paint_phrase_cell(wxDC& dc, int row, std::uint32_t id, const wxRect& rect);
    void on_matches_ready();

    EXTRACT_PHRASE_OUTPUT& output_;
    CExtractPhraseMatchWordListView& matches_;
    grid::CPointerVectorDataSource<CExtractPhraseResult> rows_;
    std::unique_ptr<CDataInterface> data_;
    CWordToolFonts fonts_;
    int check_inset_ = 0;
    CListMatchWorker<CExtractPhraseResult, CSentenceMatchSegmentInfo> worker_;
};

}  // namespace qelt
