/*
 * Edits a copy of the assistants' order and visibility in a check list and saves it on commit. The
 * list row and the index in rows_ are the same number, so each move swaps the data first and then
 * redraws both rows. Ticks made by the code raise the same events as the user's, and filling_
 * tells them apart. The list exists only after build(), which the moving and drawing methods rely
 * on.
 */
#include "settingsview/assistant_settings_page.h"

#include "assistant/ai_assistant_manager.h"
#include "widgets/move_menu.h"
#include "grid/wx_text.h"

#include <wx/listctrl.h>
#include <wx/sizer.h>

#include <utility>

namespace qelt {

namespace {

// The "类型" column: the kinds the server gives; others show nothing.
const char* kind_text(std::int32_t type) {
    if (type == 1) return "问答模型";
    if (type == 2) return "翻译模型";
    return "";
}

}  // namespace

CAssistantPage::CAssistantPage(wxWindow* parent, CAIAssistantManager* registry)
    : CSettingsPage(parent, u"AI助手"), registry_(registry) {
    // Changes to these rows reach the registry only through commit().
    if (registry_) rows_ = registry_->get_assistants();
}

void CAssistantPage::build() {
    const int m = menu_bar_height(*this);
    list_ = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
    list_->EnableCheckBoxes();
    list_->AppendColumn(ui_text("类型"), wxLIST_FORMAT_CENTRE, FromDIP(90));
    list_->AppendColumn(ui_text("名称"), wxLIST_FORMAT_LEFT, FromDIP(90));
    list_->AppendColumn(ui_text("备注"), wxLIST_FORMAT_LEFT, FromDIP(260));
    auto* layout = new wxBoxSizer(wxVERTICAL);
    layout->Add(list_, wxSizerFlags(1).Expand().Border(wxALL, m));
    SetSizer(layout);
    list_->Bind(wxEVT_LIST_ITEM_CHECKED, [this](wxListEvent& event) { on_tick(event, true); });
    list_->Bind(wxEVT_LIST_ITEM_UNCHECKED, [this](wxListEvent& event) { on_tick(event, false); });
    list_->Bind(wxEVT_CONTEXT_MENU, &CAssistantPage::on_context_menu, this);
    Bind(wxEVT_CHAR_HOOK, &CAssistantPage::on_char_hook, this);
    fill_rows();
}

void CAssistantPage::fill_rows() {
    filling_ = true;
    list_->DeleteAllItems();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        list_->InsertItem(static_cast<long>(i), wxString());
        show_row(static_cast<long>(i));
    }
    filling_ = false;
}

void CAssistantPage::show_row(long row) {
    const CAIAssistantInfo& assistant = rows_[static_cast<std::size_t>(row)];
    // Restores the former value instead of false: fill_rows calls this in a loop and must stay
    // guarded until its last row.
    const bool was_filling = std::exchange(filling_, true);
    list_->SetItem(row, 0, ui_text(kind_text(assistant.type)));
    list_->SetItem(row, 1, ui_text(assistant.name));
    list_->SetItem(row, 2, ui_text(assistant.note));
    list_->CheckItem(row, !assistant.disabled);
    filling_ = was_filling;
}

void CAssistantPage::on_tick(wxListEvent& event, bool ticked) {
    const long row = event.GetIndex();
    // Without the filling_ test, drawing the rows would mark the page as changed and cause a
    // needless save.
    if (filling_ || row < 0 || row >= static_cast<long>(rows_.size())) return;
    rows_[static_cast<std::size_t>(row)].disabled = !ticked;
    changed_ = true;
}

bool CAssistantPage::can_move(long row, int step) const {
    // Only the sign of step counts. With three rows, row 2 and step 1 give target 3, which is
    // refused; row 2 and step -1 give target 1.
    const long target = row + (step < 0 ? -1 : 1);
    return row >= 0 && row < static_cast<long>(rows_.size()) && target >= 0 && target < static_cast<long>(rows_.size());
}

void CAssistantPage::move_selected(int step) {
    // Gives -1 when nothing is selected, which can_move refuses.
    const long row = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (!can_move(row, step)) return;
    const long target = row + (step < 0 ? -1 : 1);
    // With rows A, B, C and B selected, step -1 gives B, A, C; the selection then follows B to row
    // 0. The tick moves along because it is part of the swapped entry.
    std::swap(rows_[static_cast<std::size_t>(row)], rows_[static_cast<std::size_t>(target)]);
    show_row(row);
    show_row(target);
    list_->SetItemState(row, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    list_->SetItemState(target, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    list_->EnsureVisible(target);
    changed_ = true;
}

void CAssistantPage::on_context_menu(wxContextMenuEvent& event) {
    if (rows_.empty()) return;
    // A request without a pointer position, as from the keyboard, is for the selected row.
    long row = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (event.GetPosition() != wxDefaultPosition) {
        int flags = 0;
        row = list_->HitTest(list_->ScreenToClient(event.GetPosition()), flags);
        // The clicked row has to be selected before the menu, since move_selected works on the
        // selection and not on this row. A click beside the rows gives -1, for which both moves
        // are disabled.
        if (row >= 0) list_->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    }
    if (const int step = widgets::ask_move_step(*list_, event, can_move(row, -1), can_move(row, 1)); step != 0) move_selected(step);
}

void CAssistantPage::on_char_hook(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    // The modifiers must be Alt alone, so Ctrl+Alt+Up is passed on. A matching key is consumed
    // even when the row can't move.
    if (event.GetModifiers() != wxMOD_ALT || (key != WXK_UP && key != WXK_DOWN)) {
        event.Skip();
        return;
    }
    move_selected(key == WXK_UP ? -1 : 1);
}

void CAssistantPage::commit() {
    if (!changed_ || registry_ == nullptr) return;
    std::vector<AI_ASSISTANT_CONFIG> entries;
    entries.reserve(rows_.size());
    // Sends every row, hidden ones too, because the sequence of the entries carries the order.
    for (const CAIAssistantInfo& assistant : rows_) entries.push_back({assistant.code, !assistant.disabled});
    stored = registry_->save_assistant_config(std::move(entries));
}

}  // namespace qelt
