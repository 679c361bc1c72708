#include "settingsview/settings_sheet.h"

#include "grid/grid_editor_model.h"
#include "grid/wx_text.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace qelt {

inline constexpr const char* save_error_text = "保存文件出错。";

namespace {

// The open cell editor of a grid that has the focus; null when the focus is elsewhere.
grid::CGridInplaceEditor* focused_open_cell() {
    for (wxWindow* window = wxWindow::FindFocus(); window != nullptr; window = window->GetParent()) {
        if (auto* editor = dynamic_cast<grid::CGridInplaceEditor*>(window))
            return window->IsShown() ? editor : nullptr;
        if (window->IsTopLevel())
            return nullptr;
    }
    return nullptr;
}

// Enter that a control keeps: an open cell commits with it, a focused button is clicked by it and
// a text of several lines starts a new line with it. Anywhere else it confirms the sheet, also
// where the toolkit would tick a box or open a list with it.
bool focus_keeps_enter() {
    wxWindow* focus = wxWindow::FindFocus();
    if (focus == nullptr || focused_open_cell() != nullptr || dynamic_cast<wxButton*>(focus) != nullptr)
        return true;
    auto* text = dynamic_cast<wxTextCtrl*>(focus);
    return text != nullptr && text->IsMultiLine();
}

}  // namespace

wxString ui_text(std::string_view utf8) { return grid::utf8_to_wx(utf8); }

void show_settings_error(wxWindow* owner, std::string_view message, std::string_view caption) {
    wxMessageBox(ui_text(message), ui_text(caption), wxOK | wxICON_ERROR, owner);
}

void show_save_error(wxWindow* owner, std::string_view reason, std::string_view caption) {
    std::string text = save_error_text;
    if (!reason.empty())
        text.append("\n").append(reason);
    show_settings_error(owner, text, caption);
}

int menu_bar_height(wxWindow& window) {
    const int height = wxSystemSettings::GetMetric(wxSYS_MENU_Y, &window);
    return height > 0 ? height : window.FromDIP(20);
}

void let_page_size_grid(wxWindow& grid) { grid.SetMinSize(grid.FromDIP(wxSize(60, 60))); }

CSettingsPage::CSettingsPage(wxWindow* parent, std::u16string title)
    : wxPanel(parent, wxID_ANY), title_(std::move(title)) {}

void CSettingsPage::ensure_built() {
    if (built_)
        return;
    built_ = true;
    build();
    Layout();
}

CSettingsSheet::CSettingsSheet(wxWindow* owner, std::u16string_view caption) {
    Create(owner, wxID_ANY, grid::to_wx(caption), wxDefaultPosition, wxDefaultSize,
           wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    auto* buttons = new wxStdDialogButtonSizer();
    auto* ok = new wxButton(this, wxID_OK, ui_text("确定(&O)"));
    auto* cancel = new wxButton(this, wxID_CANCEL, ui_text("取消(&C)"));
    ok->SetDefault();
    buttons->AddButton(ok);
    buttons->AddButton(cancel);
    buttons->Realize();
    GetInnerSizer()->Add(buttons, wxSizerFlags().Right().Border(wxALL, FromDIP(8)));
    SetEscapeId(wxID_CANCEL);
    // Room for the widest page (the grids and lists) without scrolling the tabs.
    GetBookCtrl()->SetMinSize(FromDIP(wxSize(680, 420)));
    GetBookCtrl()->Bind(wxEVT_BOOKCTRL_PAGE_CHANGING, &CSettingsSheet::on_page_changing, this);
    GetBookCtrl()->Bind(wxEVT_BOOKCTRL_PAGE_CHANGED, &CSettingsSheet::on_page_changed, this);
    Bind(wxEVT_BUTTON, &CSettingsSheet::on_ok, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CSettingsSheet::on_cancel, this, wxID_CANCEL);
    Bind(wxEVT_CHAR_HOOK, &CSettingsSheet::on_char_hook, this);
}

wxWindow* CSettingsSheet::book() const { return GetBookCtrl(); }

void CSettingsSheet::add_page(CSettingsPage* page) {
    pages_.push_back(page);
    GetBookCtrl()->AddPage(page, grid::to_wx(page->title()), pages_.size() == 1);
    if (pages_.size() == 1)
        page->ensure_built();
}

CSettingsPage* CSettingsSheet::current_page() const {
    const int selection = GetBookCtrl()->GetSelection();
    if (selection < 0 || static_cast<std::size_t>(selection) >= pages_.size())
        return nullptr;
    return pages_[static_cast<std::size_t>(selection)];
}

int CSettingsSheet::run() {
    LayoutDialog();
    SetMinSize(GetSize());
    CentreOnParent();
    const int result = ShowModal();
    for (CSettingsPage* page : pages_)
        page->commit_if_built();
    return result;
}

void CSettingsSheet::on_page_changing(wxBookCtrlEvent& event) {
    CSettingsPage* page = current_page();
    if (page && page->is_built() && !page->can_leave())
        event.Veto();
}

void CSettingsSheet::on_page_changed(wxBookCtrlEvent& event) {
    event.Skip();
    if (CSettingsPage* page = current_page())
        page->ensure_built();
}

void CSettingsSheet::on_ok(wxCommandEvent&) {
    CSettingsPage* page = current_page();
    if (page && page->is_built() && !page->can_leave())
        return;
    EndModal(wxID_OK);
}

void CSettingsSheet::on_cancel(wxCommandEvent&) {
    CSettingsPage* page = current_page();
    if (page && page->is_built())
        page->on_cancel();
    EndModal(wxID_CANCEL);
}

void CSettingsSheet::on_char_hook(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (event.GetModifiers() == wxMOD_CONTROL && (key == WXK_PAGEUP || key == WXK_PAGEDOWN)) {
        GetBookCtrl()->AdvanceSelection(key == WXK_PAGEDOWN);
        return;
    }
    // The sheet hears every key first. Escape in an open cell drops what was typed there and leaves
    // the sheet open, as Enter there commits the cell only; with nothing to drop it cancels. The
    // toolkit makes no key-down event of a key the sheet took, so the cell is handed it here.
    if (grid::CGridInplaceEditor* cell = focused_open_cell(); key == WXK_ESCAPE && cell != nullptr && cell->modified) {
        wxKeyEvent down(event);
        down.SetEventType(wxEVT_KEY_DOWN);
        wxWindow::FindFocus()->GetEventHandler()->ProcessEvent(down);
        return;
    }
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && event.GetModifiers() == wxMOD_NONE && !focus_keeps_enter()) {
        wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
        click.SetEventObject(FindWindow(wxID_OK));
        ProcessWindowEvent(click);
        return;
    }
    event.Skip();
}

}  // namespace qelt
