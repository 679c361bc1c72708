/*
 * Shows check boxes as the state pictures of a wxTreeCtrl, while the states themselves are kept in
 * a CQACheckTree. Tree items are made in the order of its checks, so items_ leads from a check's
 * index to its tree item and CCheckItemData leads back. A click is hit-tested, applied to the
 * check tree, copied to the pictures by show_states() and then reported as a new option word.
 */
#include "searchview/qa_check_tree_view.h"

#include <wx/dcmemory.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include <algorithm>

#include "grid/wx_text.h"

namespace qelt {

std::unique_ptr<wxImageList> create_check_box_images(wxWindow& window, int size, const wxColour& background) {
    auto images = std::make_unique<wxImageList>(size, size, true, 8);
    // Picture 0 and 4 are blank; then unchecked, checked and partly checked, enabled and disabled.
    const int states[] = {-1, 0, wxCONTROL_CHECKED, wxCONTROL_UNDETERMINED};
    for (const int disabled : {0, static_cast<int>(wxCONTROL_DISABLED)}) {
        for (const int state : states) {
            wxBitmap bitmap(size, size);
            {
                // The inner block ends the DC's life, and with it its hold on the bitmap, before
                // the bitmap is added to the list.
                wxMemoryDC dc(bitmap);
                dc.SetBackground(wxBrush(background));
                dc.Clear();
                if (state >= 0) wxRendererNative::Get().DrawCheckBox(&window, dc, wxRect(0, 0, size, size), state | disabled);
            }
            images->Add(bitmap);
        }
    }
    return images;
}

namespace {

// The tree item's index in the check tree.
class CCheckItemData final : public wxTreeItemData {
public:
    explicit CCheckItemData(std::size_t index) : index(index) {}
    std::size_t index;
};

}  // namespace

CCheckTreeView::CCheckTreeView(wxWindow* parent)
    : wxTreeCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                 wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxBORDER_THEME) {
    // With a small-icon height of 16 and 16 pixels from FromDIP the pictures are 14 pixels square.
    const int size = std::max(wxSystemSettings::GetMetric(wxSYS_SMALLICON_Y, this), FromDIP(16)) - 2;
    // AssignStateImageList makes the control the owner of the list, hence the release().
    AssignStateImageList(
        create_check_box_images(*this, size, wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)).release());
    const wxTreeItemId root = AddRoot(wxString());
    const std::vector<CQACheckTree::ITEM>& checks = checks_.items();
    items_.resize(checks.size());
    for (std::size_t i = 0; i < checks.size(); ++i) {
        const CQACheckTree::ITEM& check = checks[i];
        // The parent's tree item is read from items_, so a parent has to stand before its children
        // in the check list.
        const wxTreeItemId parent_item = check.parent == CQACheckTree::no_item ? root : items_[check.parent];
        items_[i] = AppendItem(parent_item, grid::utf8_to_wx(check.label), -1, -1, new CCheckItemData(i));
    }
    show_states();
    // Expanding waits for a second loop because an item can open only once its children have been
    // added.
    for (std::size_t i = 0; i < checks.size(); ++i) {
        if (!checks[i].children.empty()) Expand(items_[i]);
    }
    const auto click = [this](wxMouseEvent& event) {
        if (!on_click(event.GetPosition())) event.Skip();
    };
    Bind(wxEVT_LEFT_DOWN, click);
    // The second press of a quick pair arrives as a double click, not as a button-down, and would
    // otherwise not toggle the box.
    Bind(wxEVT_LEFT_DCLICK, click);
}

wxTreeItemId CCheckTreeView::item_of(std::string_view label) const {
    const std::size_t index = checks_.find(label);
    return index == CQACheckTree::no_item ? wxTreeItemId() : items_[index];
}

bool CCheckTreeView::on_click(const wxPoint& point) {
    int flags = 0;
    const wxTreeItemId item = HitTest(point, flags);
    if (!item.IsOk() || (flags & wxTREE_HITTEST_ONITEMSTATEICON) == 0) return false;
    const auto* data = static_cast<const CCheckItemData*>(GetItemData(item));
    if (data == nullptr) return false;
    // The boxes show their new states before the lists follow the new word.
    checks_.on_click(data->index, true);
    show_states();
    // A click on a box is not passed on to the control, so the item has to be selected here.
    if (GetSelection() != item) SelectItem(item);
    if (on_options_changed) on_options_changed(checks_.option_word());
    return true;
}

// Tries each click on a copy, so the real boxes stay as they are; the copy's callback is cleared
// so that no trial is reported. Clicks that lead to the same word count once, in the order of the
// items.
std::vector<QA_OPTION_BITS> CCheckTreeView::click_words() const {
    std::vector<QA_OPTION_BITS> words;
    for (std::size_t item = 0; item < checks_.items().size(); ++item) {
        CQACheckTree clicked = checks_;
        clicked.on_options_changed = nullptr;
        clicked.on_click(item, true);
        const QA_OPTION_BITS word = clicked.option_word();
        if (word != checks_.option_word() && std::find(words.begin(), words.end(), word) == words.end())
            words.push_back(word);
    }
    return words;
}

void CCheckTreeView::show_states() {
    const std::vector<CQACheckTree::ITEM>& checks = checks_.items();
    for (std::size_t i = 0; i < checks.size(); ++i) {
        // The check state is used directly as the picture index, so its values must match the
        // order in create_check_box_images. Items that already show the right picture are left
        // untouched.
        if (GetItemState(items_[i]) != checks[i].state) SetItemState(items_[i], checks[i].state);
    }
}

}  // namespace qelt
