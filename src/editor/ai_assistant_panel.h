#pragma once
// The "AI助手" tab beside the sentence editor: a row of the user's command buttons, each putting
// its prompt expanded for the current sentence on the clipboard, and below it the assistant pages
// the account server defines (in the user's order, hidden ones left out) in a list beside a web
// view. The pages are third-party sites: the view has no script bridge and goes only to http and
// https addresses. Without the registry only "设置" shows, and it does nothing.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/panel.h>

#include "browser/web_view.h"
#include "editor/prompt_variables.h"
#include "projectview/splitter_window.h"

class wxButton;
class wxListBox;
class wxWrapSizer;

namespace qelt {

// The web view of the assistant pages, made with the first page.
class CAIAssistantContentView final : public wxPanel {
public:
    explicit CAIAssistantContentView(wxWindow* parent);

    // Loads an assistant's page; an address other than http or https loads nothing.
    void navigate(const std::string& url);
    // Null until the first page.
    browser::CWebView* web_view() const { return web_view_.get(); }

private:
    void lay_out();

    std::unique_ptr<browser::CWebView> web_view_;
};

// The list of shown assistants beside the page of the chosen one.
class CAIAssistantView final : public CSplitterWindowImpl {
public:
    explicit CAIAssistantView(wxWindow* parent);

    // The list again from the registry; the next choice loads its page even when it is the entry
    // chosen before (the page shown stays until then).
    void reload_assistants();
    // Shows the page of the entry unless it is the one shown.
    void select_assistant(int index);

    wxListBox& list() const { return *list_; }
    CAIAssistantContentView& content() const { return *content_; }
    int current_index() const { return current_index_; }

private:
    void show_assistant();

    wxListBox* list_;
    CAIAssistantContentView* content_;
    std::vector<std::pair<std::u16string, std::string>> assistants_;
    int current_index_ = -1;
};

class CAIAssistantPanel final : public wxPanel {
public:
    // The command numbers of the command buttons, one per command in order.
    static constexpr int FIRST_COMMAND_ID = 32870;
    static constexpr int MAX_COMMAND_BUTTONS = 20;

    explicit CAIAssistantPanel(wxWindow* parent);

    // The command buttons again from the registry's names, the first 20 of them.
    void update_command_buttons();
    // Puts the command's prompt, expanded with the provider's variables, on the clipboard; ids
    // outside the buttons and an unbound provider do nothing.
    void on_assistant_command(int id);
    // Opens the command dialog when the registry exists.
    void on_command_settings();

    // Bound by the work panel to its prompt variables.
    PROMPT_VARIABLE_PROVIDER variable_provider;

    wxButton& settings_button() const { return *settings_; }
    const std::vector<wxButton*>& command_buttons() const { return command_buttons_; }
    const std::vector<std::string>& command_names() const { return command_names_; }
    CAIAssistantView& view() const { return *view_; }

private:
    wxWrapSizer* buttons_;
    wxButton* settings_;
    std::vector<wxButton*> command_buttons_;
    std::vector<std::string> command_names_;
    CAIAssistantView* view_;
};

}  // namespace qelt
