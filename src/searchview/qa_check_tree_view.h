#pragma once
// The tree of check boxes of the quality-check window: eight groups of checks whose boxes set the
// option word that decides which problems are listed. Only a click on a box changes anything.

#include <wx/imaglist.h>
#include <wx/treectrl.h>

#include <functional>
#include <memory>
#include <vector>

#include "search/qa_task.h"

namespace qelt {

// Eight check-box pictures of s x s pixels on the background colour: 0 blank, 1 unchecked,
// 2 checked, 3 partly checked, 4 blank, 5 to 7 the disabled forms of 1 to 3.
std::unique_ptr<wxImageList> create_check_box_images(wxWindow& window, int size, const wxColour& background);

class CCheckTreeView : public wxTreeCtrl {
public:
    explicit CCheckTreeView(wxWindow* parent);

    const CQACheckTree& checks() const { return checks_; }
    QA_OPTION_BITS option_word() const { return checks_.option_word(); }
    // The tree item of a check's label; invalid when there is none.
    wxTreeItemId item_of(std::string_view label) const;
    // A click at a point of the tree; whether it hit a box (and so changed the option word).
    bool on_click(const wxPoint& point);
    // The option words that a click on each box would make, each once, the current one left out.
    std::vector<QA_OPTION_BITS> click_words() const;

    // The new option word after a box changed.
    std::function<void(QA_OPTION_BITS options)> on_options_changed;

private:
    void show_states();

    CQACheckTree checks_;
    std::vector<wxTreeItemId> items_;  // by the check tree's item index
};

}  // namespace qelt
