/*
 * Runs the modal dialog in which the user edits the AI assistant's commands. It works on a copy
 * held in list_, and the text box holds the text of the current command until commit_content
 * writes it back. That has to happen before another command becomes current or the box is
 * refilled, unless the text is to be dropped. show_command switches commands and refreshes the
 * controls. Closing by the button or the close box saves the copy through the manager, and the
 * opener then notifies the main windows if something changed.
 */
#include "assistantview/ai_assistant_command_dialog.h"

#include "assistant/ai_assistant_manager.h"
#include "assistantview/command_list_controls.h"
#include "widgets/move_menu.h"
#include "grid/file_dialogs.h"
#include "grid/wx_text.h"
#include "textcore/spacing.h"
#include "textcore/utf8.h"
#include "widgets/dialog_buttons.h"
#include "widgets/main_window_notices.h"
#include "widgets/simple_text_dialog.h"

#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace qelt {

namespace {

wxString ui(std::string_view text) { return grid::utf8_to_wx(text); }

constexpr const char* DIALOG_CAPTION = "AI助手";
constexpr const char* IMPORT_CAPTION = "导入AI助手命令";
constexpr const char* EXPORT_CAPTION = "导出AI助手命令";
constexpr const char* NAME_LABEL = "名称:";
constexpr const char* NO_CONTENT = "内容为空。";
constexpr int ASSISTANT_COMMANDS_CHANGED_NOTICE = 3034;

grid::FILE_DIALOG_REQUEST command_file_request(const char* title) {
    // The qualified name reaches the three-argument function of namespace qelt, which this
    // one-argument function would otherwise hide here.
    return qelt::command_file_request(u"AI助手命令", u"llmc", title);
}

std::vector<AI_ASSISTANT_COMMAND> registry_commands(const CAIAssistantManager* manager) {
    // Without a manager the dialog starts with an empty list, and close_with then skips saving.
    return manager ? manager->get_commands() : std::vector<AI_ASSISTANT_COMMAND>{};
}

// Asks a name for a command that is new to the list, starting from `name`; false when cancelled.
bool ask_new_name(const CAIAssistantCommandList& list, std::u16string& name) {
    const auto check = [&list](std::u16string& candidate) { return list.check_new_name(candidate); };
    return widgets::get_simple_text(name, u"新建记录", u"名称:", check) != widgets::SIMPLE_TEXT_CANCELLED;
}

}  // namespace

CAIAssistantCommandSettings::CAIAssistantCommandSettings(wxWindow* parent, CAIAssistantManager* manager)
    : wxDialog(parent, wxID_ANY, ui(DIALOG_CAPTION), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      manager_(manager), list_(registry_commands(manager)) {
    const int gap = FromDIP(8);
    names_ = new wxListBox(this, ID_ASSISTANT_COMMAND_NAMES, wxDefaultPosition, FromDIP(wxSize(190, 380)));
    label_ = new wxStaticText(this, ID_ASSISTANT_COMMAND_LABEL, ui(NAME_LABEL));
    auto* frame = new wxStaticBoxSizer(wxVERTICAL, this, ui("内容"));
    // The editor is a child of the static box, as wxWidgets recommends for controls laid out
    // inside one.
    editor_ = new wxTextCtrl(frame->GetStaticBox(), ID_ASSISTANT_COMMAND_CONTENT, wxEmptyString, wxDefaultPosition,
                             FromDIP(wxSize(560, 300)), wxTE_MULTILINE | wxTE_WORDWRAP);
    frame->Add(editor_, wxSizerFlags(1).Expand().Border(wxALL, gap / 2));

    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(label_, wxSizerFlags().Expand());
    right->Add(frame, wxSizerFlags(1).Expand().Border(wxTOP, gap));
    right->Add(command_list_buttons(*this, {ID_NEW_ASSISTANT_COMMAND, ID_DELETE_ASSISTANT_COMMAND, ID_RENAME_ASSISTANT_COMMAND,
                                            ID_IMPORT_ASSISTANT_COMMAND, ID_EXPORT_ASSISTANT_COMMAND}),
               wxSizerFlags().Expand().Border(wxTOP, gap));
    auto* layout = new wxBoxSizer(wxHORIZONTAL);
    layout->Add(names_, wxSizerFlags().Expand().Border(wxALL, gap));
    layout->Add(right, wxSizerFlags(1).Expand().Border(wxTOP | wxRIGHT | wxBOTTOM, gap));
    SetSizerAndFit(layout);
    bind_events();
    widgets::confirm_on_enter(*this);

    fill_names();
    const int first = list_.current();
    list_.select(-1);
    // Forced, because the editor is still empty: an ordinary switch could write that empty text
    // over a command's content.
    show_command(first, true);
    CentreOnParent();
}

void CAIAssistantCommandSettings::bind_events() {
    // When this event arrives the list box has already moved on, but list_ still points at the
    // command being left, so its text can be committed to the right place.
    names_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { show_command(names_->GetSelection(), false); });
    names_->Bind(wxEVT_CONTEXT_MENU, &CAIAssistantCommandSettings::on_context_menu, this);
    Bind(wxEVT_BUTTON, &CAIAssistantCommandSettings::on_new, this, ID_NEW_ASSISTANT_COMMAND);
    Bind(wxEVT_BUTTON, &CAIAssistantCommandSettings::on_delete, this, ID_DELETE_ASSISTANT_COMMAND);
    Bind(wxEVT_BUTTON, &CAIAssistantCommandSettings::on_rename, this, ID_RENAME_ASSISTANT_COMMAND);
    Bind(wxEVT_BUTTON, &CAIAssistantCommandSettings::on_import, this, ID_IMPORT_ASSISTANT_COMMAND);
    Bind(wxEVT_BUTTON, &CAIAssistantCommandSettings::on_export, this, ID_EXPORT_ASSISTANT_COMMAND);
    // Without a cancel button, Escape presses "确定"; the close box saves the same way.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) { close_with(event.GetId()); }, wxID_OK);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { close_with(wxID_CANCEL); });
}

// Names are added in list order, so a row number is also an index into list_. Clearing drops the
// selection, which the callers restore through show_command.
void CAIAssistantCommandSettings::fill_names() {
    names_->Clear();
    for (const AI_ASSISTANT_COMMAND& command : list_.commands()) names_->Append(ui(command.name));
}

// Shows the command at the index, or none when it is out of range. With force set, the editor is
// reloaded even for the current command and its text is not committed, so callers commit first if
// they want to keep it.
void CAIAssistantCommandSettings::show_command(int index, bool force) {
    // Clicking the command already shown leaves the text being typed as it is.
    if (index == list_.current() && !force) {
        update_buttons();
        return;
    }
    // This must come before select, since commit_content writes to whichever command is current;
    // afterwards the old text would land in the new command.
    if (!force) commit_content();
    list_.select(index);
    const AI_ASSISTANT_COMMAND* command = list_.current_command();
    if (command == nullptr) {
        label_->SetLabel(ui(NAME_LABEL));
        editor_->ChangeValue(wxEmptyString);
        names_->SetSelection(wxNOT_FOUND);
    } else {
        label_->SetLabel(ui(std::string(NAME_LABEL) + " " + command->name));
        editor_->ChangeValue(ui(command->content));
        // Setting the selection from code sends no list box event, so this does not call
        // show_command again.
        names_->SetSelection(list_.current());
    }
    update_buttons();
}

// Copies the editor's text, trimmed, into the current command and does nothing when none is shown.
// The editor itself keeps the blanks until it is reloaded.
void CAIAssistantCommandSettings::commit_content() {
    if (AI_ASSISTANT_COMMAND* command = list_.current_command())
        command->content = std::string(trim_spaces(editor_->GetValue().utf8_string()));
}

void CAIAssistantCommandSettings::update_buttons() {
    const bool has_current = list_.current() >= 0;
    // With no command shown there is nowhere to store typed text, so the editor is locked.
    editor_->Enable(has_current);
    for (const int id : {ID_DELETE_ASSISTANT_COMMAND, ID_RENAME_ASSISTANT_COMMAND, ID_EXPORT_ASSISTANT_COMMAND})
        FindWindow(id)->Enable(has_current);
    // Adding depends on the list's limit and not on the selection, so it also works with an empty
    // list.
    for (const int id : {ID_NEW_ASSISTANT_COMMAND, ID_IMPORT_ASSISTANT_COMMAND}) FindWindow(id)->Enable(list_.can_add());
}

void CAIAssistantCommandSettings::append_and_show(AI_ASSISTANT_COMMAND command) {
    // The text typed for the command being left stays with it.
    commit_content();
    // The name is taken now because the command is moved away on the next line.
    const wxString name = ui(command.name);
    if (!list_.add(std::move(command))) return;
    names_->Append(name);
    // add has already made the new command current, so without force show_command would return
    // early and leave the previous text in the editor.
    show_command(list_.current(), true);
}

void CAIAssistantCommandSettings::on_new(wxCommandEvent&) {
    if (!list_.can_add()) return;
    std::u16string name;
    if (!ask_new_name(list_, name)) return;
    append_and_show({wide_to_utf8_replacing(name), {}});
}

void CAIAssistantCommandSettings::on_delete(wxCommandEvent&) {
    if (list_.current() < 0) return;
    if (!confirm_command_deletion(this)) return;
    list_.remove_current();
    // The index is kept aside because select(-1) below clears it. The text is not committed: it
    // belongs to the deleted command and would otherwise end up in its neighbour.
    const int next = list_.current();
    fill_names();
    list_.select(-1);
    show_command(next, true);
}

void CAIAssistantCommandSettings::on_rename(wxCommandEvent&) {
    AI_ASSISTANT_COMMAND* command = list_.current_command();
    if (command == nullptr) return;
    // What was typed since the command was shown is kept before the name changes.
    commit_content();
    // The input starts from the present name, and check_rename lets the command keep it while
    // refusing the names of others.
    std::u16string name = utf8_to_wide_replacing(command->name);
    const auto check = [this](std::u16string& candidate) { return list_.check_rename(candidate); };
    // A cancelled or unchanged name ends here, but the text committed above stays in the working
    // copy.
    if (widgets::get_simple_text(name, u"修改名称", u"名称:", check) != widgets::SIMPLE_TEXT_CHANGED) return;
    list_.rename_current(wide_to_utf8_replacing(name));
    names_->SetString(static_cast<unsigned>(list_.current()), grid::to_wx(name));
    // Forced because the index has not changed, yet the label must show the new name.
    show_command(list_.current(), true);
}

void CAIAssistantCommandSettings::on_import(wxCommandEvent&) {
    if (!list_.can_add()) return;
    std::filesystem::path file;
    if (!grid::show_open_file_dialog(command_file_request(IMPORT_CAPTION), file)) return;
    AI_ASSISTANT_COMMAND command;
    if (const std::string error = read_assistant_command_file(file, command); !error.empty()) {
        wxMessageBox(ui(error), ui(IMPORT_CAPTION), wxOK | wxICON_ERROR, this);
        return;
    }
    std::u16string name = utf8_to_wide_replacing(command.name);
    // The check trims its argument in place, so it gets a copy. If the list already has a command
    // "A", importing another "A" asks for a new name, starting from that one.
    if (std::u16string probe = name; !list_.check_new_name(probe).empty()) {
        if (!ask_new_name(list_, name)) return;
        // The imported record takes the new name only once the user has confirmed it.
        command.name = wide_to_utf8_replacing(name);
    }
    append_and_show(std::move(command));
}

void CAIAssistantCommandSettings::on_export(wxCommandEvent&) {
    const AI_ASSISTANT_COMMAND* command = list_.current_command();
    if (command == nullptr) return;
    // The pointer refers to the record in the list, so the checks and the export below see the
    // text just committed.
    commit_content();
    // Committing trims, so a text of blanks alone is refused as empty too.
    if (command->content.empty()) {
        wxMessageBox(ui(NO_CONTENT), ui(EXPORT_CAPTION), wxOK | wxICON_ERROR, this);
        return;
    }
    // The suggested file name is built from UTF-16, so names outside ASCII do not depend on the
    // system's narrow encoding.
    std::filesystem::path file = std::filesystem::path(utf8_to_wide_replacing(command->name + ".llmc"));
    if (!grid::show_save_file_dialog(command_file_request(EXPORT_CAPTION), file)) return;
    if (const std::string error = write_assistant_command_file(file, *command); !error.empty())
        wxMessageBox(ui(error), ui(EXPORT_CAPTION), wxOK | wxICON_ERROR, this);
}

void CAIAssistantCommandSettings::move_command(int step) {
    if (list_.commands().size() < 2) return;
    // The forced show below reloads the editor from the list, so typed text that was not committed
    // would be lost.
    commit_content();
    // At either end of the list there is no neighbour to swap with, and the display stays as it
    // is.
    if (!list_.move_current(step)) return;
    const int moved = list_.current();
    fill_names();
    list_.select(-1);
    show_command(moved, true);
}

void CAIAssistantCommandSettings::on_context_menu(wxContextMenuEvent& event) {
    if (list_.commands().size() < 2) return;
    commit_content();
    // A step of 0 means there is nothing to move.
    if (const int step = widgets::ask_move_step(*names_, event, list_.can_move_up(), list_.can_move_down()); step != 0)
        move_command(step);
}

// Both ways of closing come here, and the id only becomes the dialog's result.
void CAIAssistantCommandSettings::close_with(int id) {
    // Without this, the text typed since the last switch would be missing from what is saved.
    commit_content();
    if (manager_ != nullptr) {
        std::string error;
        // An error is shown to the user but does not keep the dialog open.
        changed_ = manager_->save_commands(list_.commands_to_save(), &error);
        if (!error.empty()) {
            // The reason goes on a line of its own. Appended piece by piece: g++ 12 sees a false
            // overlap (-Warray-bounds) in adding a literal to a temporary string here.
            std::string message = LLMC_SAVE_ERROR;
            message.append("\n").append(error);
            wxMessageBox(ui(message), ui(DIALOG_CAPTION), wxOK | wxICON_ERROR, this);
        }
    }
    // The close handlers do not pass their events on, so this call is what ends the modal loop.
    EndModal(id);
}

void show_ai_assistant_command_settings() {
    CAIAssistantManager* manager = get_ai_assistant_manager();
    if (manager == nullptr) return;
    CAIAssistantCommandSettings dialog(wxGetActiveWindow(), manager);
    dialog.ShowModal();
    // The result of ShowModal is not needed, since both ways of closing save; changed() alone
    // decides whether the windows are told.
    if (dialog.changed()) widgets::notify_main_windows(ASSISTANT_COMMANDS_CHANGED_NOTICE);
}

}  // namespace qelt
