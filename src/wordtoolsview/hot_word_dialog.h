#pragma once
// The hot words of the current word ("热点词汇"): the words that recur in the translations of its
// sentences, most frequent first. A double-click picks one as the word's translation; "复制" puts
// the selected one on the clipboard.

#include <string>
#include <vector>

#include <wx/dialog.h>

#include "wordtools/word_freq_source.h"

class wxDataViewListCtrl;

namespace qelt {

inline constexpr int ID_HOT_WORD_LIST = 10001;
inline constexpr int ID_HOT_WORD_COPY = 10002;

class CHotWordListDialog final : public wxDialog {
public:
    CHotWordListDialog(wxWindow* parent, const std::vector<WORD_FREQ_RECORD>& rows);

    wxDataViewListCtrl& list() const { return *list_; }
    // The word a double-click chose; empty when none was.
    const std::string& chosen_word() const { return chosen_; }

    // Takes the row's word as the choice and ends the dialog; nothing for a row without a word.
    void choose_row(int row);
    // Puts the selected word, trimmed, on the clipboard; the dialog stays open.
    void copy_selected_word();

private:
    void fit_columns();

    const std::vector<WORD_FREQ_RECORD>& rows_;
    wxDataViewListCtrl* list_;
    int fitted_width_ = 0;
    std::string chosen_;
};

// Runs the dialog over the rows; the chosen word, empty when none was chosen.
std::string show_hot_word_list(wxWindow* parent, const std::vector<WORD_FREQ_RECORD>& rows);

}  // namespace qelt
