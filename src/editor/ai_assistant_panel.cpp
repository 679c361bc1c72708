/*
 * Shows web pages of assistants beside a list of their names, with a row of command buttons above.
 * Choosing a name leads from the list through the manager's address for that assistant to the web
 * view, which is created on first use. A command button takes another path: it collects variables
 * from a provider set from outside, lets the manager expand the command and puts the text on the
 * clipboard, without passing it to the page. The manager may be absent, so each use of it is
 * tested first.
 */
#include "editor/ai_assistant_panel.h"

#include <wx/bmpbuttn.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/wrapsizer.h>

#include "assistant/ai_assistant_manager.h"
#include "assistantview/ai_assistant_command_dialog.h"
#include "grid/grid_resources.h"
#include "grid/wx_text.h"
#include "projectview/panel_layout.h"
#include "textcore/utf8.h"

namespace qelt {

namespace {

constexpr int SETTINGS_IMAGE = 6;

// Replaces the clipboard's content with the text; an empty text leaves it empty.
void put_on_clipboard(const std::u16string& text) {
    // The locker opens the clipboard and closes it again on every return. If it can't be opened,
    // the old content stays.
    wxClipboardLocker locker;
    if (!locker) return;
    wxTheClipboard->Clear();
    // The clipboard takes ownership of the data object, so it is not deleted here.
    if (!text.empty()) wxTheClipboard->SetData(new wxTextDataObject(grid::to_wx(text)));
    // Asks the system to keep the text available after the program ends.
    wxTheClipboard->Flush();
}

}  // namespace

CAIAssistantContentView::CAIAssistantContentView(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_STATIC | wxTAB_TRAVERSAL) {
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    Bind(wxEVT_SIZE, [this](wxSizeEvent&) { lay_out(); });
}

void CAIAssistantContentView::navigate(const std::string& url) {
    // The server names the pages: only the web loads, and the pages may go nowhere else.
    if (!browser::is_allowed_navigation(url, {})) return;
    // The browser is created only when a first page is wanted. If that fails, the pointer stays
    // empty and the next navigation tries again.
    if (!web_view_) {
        web_view_ = browser::make_web_view(this, false, {});
        if (!web_view_) return;
        // The panel may have had its size event before the web view existed, so the new view is
        // fitted here.
        lay_out();
    }
    web_view_->load_url(url);
}

void CAIAssistantContentView::lay_out() {
    if (web_view_ && web_view_->window()) web_view_->window()->SetSize(GetClientSize());
}

CAIAssistantView::CAIAssistantView(wxWindow* parent)
    : CSplitterWindowImpl(parent, BAR::vertical, ASSISTANT_VIEW_LAYOUT),
      list_(new wxListBox(this, wxID_ANY)),
      content_(new CAIAssistantContentView(this)) {
    set_panes(list_, content_);
    list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& event) { select_assistant(event.GetSelection()); });
    reload_assistants();
}

void CAIAssistantView::reload_assistants() {
    if (const CAIAssistantManager* registry = get_ai_assistant_manager()) {
        // The list rows and assistants_ share one order, so a row number is also an index into
        // assistants_. Both are replaced together and, with no manager, both are kept.
        assistants_ = registry->get_visible_assistants();
        list_->Clear();
        for (const auto& [name, code] : assistants_) list_->Append(grid::to_wx(name));
    }
    // No row counts as shown after a reload, so choosing the row that was open before loads its
    // page again.
    current_index_ = -1;
}

void CAIAssistantView::select_assistant(int index) {
    // Rejects the -1 of an empty selection. A click on the assistant already shown is ignored too,
    // so its page is not loaded afresh and keeps its state.
    if (index < 0 || index >= static_cast<int>(assistants_.size()) || index == current_index_) return;
    current_index_ = index;
    show_assistant();
}

void CAIAssistantView::show_assistant() {
    const CAIAssistantManager* registry = get_ai_assistant_manager();
    if (registry == nullptr || current_index_ < 0) return;
    const std::string url = registry->get_assistant_url(assistants_[static_cast<std::size_t>(current_index_)].second);
    // With no address, the page that is already open stays.
    if (!url.empty()) content_->navigate(url);
}

CAIAssistantPanel::CAIAssistantPanel(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL),
      buttons_(new wxWrapSizer(wxHORIZONTAL)),
      settings_(new wxBitmapButton(this, wxID_ANY, grid::engine_toolbar_icons().GetBitmap(SETTINGS_IMAGE))),
      view_(new CAIAssistantView(this)) {
    settings_->SetToolTip(grid::utf8_to_wx("设置"));
    settings_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_command_settings(); });
    const int gap = FromDIP(2);
    // The settings button and the divider go in first and are never removed; command buttons are
    // added after them and are the only ones rebuilt.
    buttons_->Add(settings_, wxSizerFlags().Border(wxALL, gap));
    buttons_->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_VERTICAL),
                  wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT, FromDIP(4)));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(buttons_, wxSizerFlags().Expand());
    sizer->Add(view_, wxSizerFlags(1).Expand());
    SetSizer(sizer);
    // Runs after SetSizer because it ends in Layout, which needs the sizer in place.
    update_command_buttons();
}

void CAIAssistantPanel::update_command_buttons() {
    const CAIAssistantManager* registry = get_ai_assistant_manager();
    if (registry == nullptr) return;
    command_names_ = registry->get_command_names();
    // Names beyond the limit get no button, and cutting the list here keeps command_names_ and
    // command_buttons_ the same length.
    if (command_names_.size() > MAX_COMMAND_BUTTONS) command_names_.resize(MAX_COMMAND_BUTTONS);
    for (wxButton* button : command_buttons_) {
        // Detached first, so the sizer keeps no pointer to a button that is being destroyed.
        buttons_->Detach(button);
        button->Destroy();
    }
    command_buttons_.clear();
    for (std::size_t index = 0; index < command_names_.size(); ++index) {
        auto* button = new wxButton(this, wxID_ANY, grid::utf8_to_wx(command_names_[index]), wxDefaultPosition,
                                    wxDefaultSize, wxBU_EXACTFIT);
        // This number is captured by the handler and is not the button's window id. The third
        // button has index 2 and passes FIRST_COMMAND_ID + 2, which on_assistant_command turns
        // back into 2.
        const int id = FIRST_COMMAND_ID + static_cast<int>(index);
        button->Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { on_assistant_command(id); });
        buttons_->Add(button, wxSizerFlags().Border(wxALL, FromDIP(2)));
        command_buttons_.push_back(button);
    }
    Layout();
}

void CAIAssistantPanel::on_assistant_command(int id) {
    const int index = id - FIRST_COMMAND_ID;
    // A number outside the current names, or no provider, ends the command before the clipboard is
    // touched.
    if (index < 0 || index >= static_cast<int>(command_names_.size()) || !variable_provider) return;
    TEMPLATE_VARIABLES variables;
    variable_provider(variables);
    std::u16string text;
    if (const CAIAssistantManager* registry = get_ai_assistant_manager())
        text = utf8_to_wide_replacing(registry->expand_command(variables, command_names_[static_cast<std::size_t>(index)]));
    // With no manager, or a command that expands to nothing, the text is empty and the clipboard
    // is cleared.
    put_on_clipboard(text);
}

void CAIAssistantPanel::on_command_settings() { show_ai_assistant_command_settings(); }

}  // namespace qelt
