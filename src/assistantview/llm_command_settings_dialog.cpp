/*
 * Lets the user edit one list of language-model commands through a single form that shows one
 * command at a time. The edits go to the working copy list_, and store_record must move the form's
 * text into the current command before another is shown or the list is changed, since a forced
 * show_record refills the form without saving it. The list box's rows run parallel to list_, so a
 * row number is a command index. Both ways of closing end in close_with, which hands the list to
 * the manager and records whether it changed; show_llm_command_settings then notifies the main
 * windows.
 */
#include "assistantview/llm_command_settings_dialog.h"

#include "assistant/llm_command_file.h"
#include "assistantview/command_list_controls.h"
#include "widgets/move_menu.h"
#include "grid/file_dialogs.h"
#include "grid/wx_text.h"
#include "llm/llm_engine_manager.h"
#include "textcore/utf8.h"
#include "widgets/dialog_buttons.h"
#include "widgets/main_window_notices.h"
#include "widgets/simple_text_dialog.h"

#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <vector>

namespace qelt {

namespace {

wxString ui(std::string_view text) { return grid::utf8_to_wx(text); }

constexpr const char* IMPORT_CAPTION = "导入大语言模型指令";
constexpr const char* EXPORT_CAPTION = "导出大语言模型指令";
constexpr const char* NO_CHAT_PROMPT = "对话提示语没有内容。";
constexpr int LLM_PANEL_CHANGED_NOTICE = 3032;

// The qelt:: prefix is needed: inside this namespace the plain name finds this one-argument
// function first and hides the shared three-argument one, so the call would not compile.
grid::FILE_DIALOG_REQUEST command_file_request(const char* title) {
    return qelt::command_file_request(u"大语言模型指令", u"llmi", title);
}

wxTextCtrl* prompt_box(wxWindow* parent, int id, int height) {
    return new wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, parent->FromDIP(wxSize(520, height)),
                          wxTE_MULTILINE);
}

}  // namespace

// The list is built by a lambda called on the spot, which reads the constructor's parameters and
// not the members. Without a manager the vector stays empty and the dialog opens on an empty list.
CLLMCommandSettings::CLLMCommandSettings(wxWindow* parent, llm::CLLMEngineManager* manager, int list,
                                         const std::string& initial)
    : wxDialog(parent, wxID_ANY, ui("大语言模型"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      manager_(manager), list_kind_(list), list_([&] {
          std::vector<llm::LLM_COMMAND> commands;
          if (manager != nullptr)
              manager->get_commands(commands, list);
          return CLLMCommandList(std::move(commands), initial);
      }()) {
    names_ = new wxListBox(this, ID_COMMAND_NAMES, wxDefaultPosition, FromDIP(wxSize(190, -1)));
    const int gap = FromDIP(8);
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(make_conditions(), wxSizerFlags().Expand());
    right->Add(make_texts(), wxSizerFlags(1).Expand().Border(wxTOP, gap));
    // The ids fill COMMAND_BUTTON_IDS by position: add, remove, rename, import, export. Swapping
    // two of them compiles, but puts the wrong handler behind each of the two buttons.
    right->Add(command_list_buttons(*this, {ID_NEW_COMMAND, ID_DELETE_COMMAND, ID_RENAME_COMMAND, ID_IMPORT_COMMAND,
                                            ID_EXPORT_COMMAND}),
               wxSizerFlags().Expand().Border(wxTOP, gap));
    auto* layout = new wxBoxSizer(wxHORIZONTAL);
    layout->Add(names_, wxSizerFlags().Expand().Border(wxALL, gap));
    layout->Add(right, wxSizerFlags(1).Expand().Border(wxTOP | wxRIGHT | wxBOTTOM, gap));
    SetSizerAndFit(layout);
    // The controls must exist by now, because bind_events uses names_ and show_record below writes
    // to the fields and looks up the buttons by id.
    bind_events();
    widgets::confirm_on_enter(*this);

    fill_names();
    const int first = list_.current();
    list_.select(-1);
    // Forced, because the form is still blank: storing it first, as an ordinary change of command
    // does, could overwrite a command with empty fields.
    show_record(first, true);
    CentreOnParent();
}

wxSizer* CLLMCommandSettings::make_conditions() {
    const int gap = FromDIP(8);
    // wxRB_GROUP opens a new group, and the radio buttons created after it join in until the next
    // one with that style. The two source buttons and the three target buttons therefore exclude
    // each other only within their own row, and the order of creation matters.
    source_any_ = new wxRadioButton(this, ID_SOURCE_ANY, ui("无"), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    source_longer_ = new wxRadioButton(this, ID_SOURCE_LONGER, ui("长度大于"));
    source_length_ = new wxTextCtrl(this, ID_SOURCE_LENGTH, wxEmptyString, wxDefaultPosition, FromDIP(wxSize(70, -1)));
    skip_ = new wxCheckBox(this, ID_SKIP_NON_TRANSLATABLE, ui("忽略非译成分"));
    auto* source = new wxBoxSizer(wxHORIZONTAL);
    source->Add(new wxStaticText(this, wxID_ANY, ui("原文要求:")), wxSizerFlags().CentreVertical());
    source->Add(source_any_, wxSizerFlags().CentreVertical().Border(wxLEFT, gap));
    source->Add(source_longer_, wxSizerFlags().CentreVertical().Border(wxLEFT, gap));
    source->Add(source_length_, wxSizerFlags().CentreVertical().Border(wxLEFT, gap / 2));
    source->Add(skip_, wxSizerFlags().CentreVertical().Border(wxLEFT, 3 * gap));

    target_any_ = new wxRadioButton(this, ID_TARGET_ANY, ui("无"), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    target_untranslated_ = new wxRadioButton(this, ID_TARGET_UNTRANSLATED, ui("未翻译"));
    target_translated_ = new wxRadioButton(this, ID_TARGET_TRANSLATED, ui("已翻译"));
    auto* target = new wxBoxSizer(wxHORIZONTAL);
    target->Add(new wxStaticText(this, wxID_ANY, ui("译文要求:")), wxSizerFlags().CentreVertical());
    for (wxRadioButton* button : {target_any_, target_untranslated_, target_translated_})
        target->Add(button, wxSizerFlags().CentreVertical().Border(wxLEFT, gap));

    auto* rows = new wxBoxSizer(wxVERTICAL);
    rows->Add(source);
    rows->Add(target, wxSizerFlags().Border(wxTOP, gap));
    return rows;
}

wxSizer* CLLMCommandSettings::make_texts() {
    const int gap = FromDIP(6);
    system_prompt_ = prompt_box(this, ID_SYSTEM_PROMPT, 70);
    chat_prompt_ = prompt_box(this, ID_CHAT_PROMPT, 140);
    generate_ = new wxCheckBox(this, ID_GENERATE_TRANSLATION, ui("生成译文"));
    match_ = prompt_box(this, ID_MATCH_PATTERN, 40);
    replacement_ = prompt_box(this, ID_REPLACEMENT, 40);
    auto* rewrite = new wxFlexGridSizer(2, gap, gap);
    rewrite->AddGrowableCol(1);
    rewrite->Add(new wxStaticText(this, wxID_ANY, ui("匹配:")), wxSizerFlags().CentreVertical());
    rewrite->Add(match_, wxSizerFlags().Expand());
    rewrite->Add(new wxStaticText(this, wxID_ANY, ui("替换:")), wxSizerFlags().CentreVertical());
    rewrite->Add(replacement_, wxSizerFlags().Expand());

    auto* texts = new wxBoxSizer(wxVERTICAL);
    texts->Add(new wxStaticText(this, wxID_ANY, ui("系统提示语:")));
    texts->Add(system_prompt_, wxSizerFlags(1).Expand().Border(wxTOP, gap / 2));
    texts->Add(new wxStaticText(this, wxID_ANY, ui("对话提示语:")), wxSizerFlags().Border(wxTOP, gap));
    // The proportions 1 and 2 match the initial heights 70 and 140, so the two boxes keep their
    // ratio when the dialog grows: of 90 extra pixels the system prompt gets about 30 and this one
    // about 60.
    texts->Add(chat_prompt_, wxSizerFlags(2).Expand().Border(wxTOP, gap / 2));
    texts->Add(generate_, wxSizerFlags().Border(wxTOP, gap));
    texts->Add(rewrite, wxSizerFlags().Expand().Border(wxTOP, gap));
    return texts;
}

void CLLMCommandSettings::bind_events() {
    names_->Bind(wxEVT_LISTBOX, &CLLMCommandSettings::on_selection, this);
    names_->Bind(wxEVT_CONTEXT_MENU, &CLLMCommandSettings::on_context_menu, this);
    Bind(wxEVT_BUTTON, &CLLMCommandSettings::on_new, this, ID_NEW_COMMAND);
    Bind(wxEVT_BUTTON, &CLLMCommandSettings::on_delete, this, ID_DELETE_COMMAND);
    Bind(wxEVT_BUTTON, &CLLMCommandSettings::on_rename, this, ID_RENAME_COMMAND);
    Bind(wxEVT_BUTTON, &CLLMCommandSettings::on_import, this, ID_IMPORT_COMMAND);
    Bind(wxEVT_BUTTON, &CLLMCommandSettings::on_export, this, ID_EXPORT_COMMAND);
    // Without a cancel button, Escape presses "确定"; the close box saves the same way.
    Bind(wxEVT_BUTTON, &CLLMCommandSettings::on_close_button, this, wxID_OK);
    // The event is not skipped, so wxDialog's own close handling does not run, and on_close_window
    // has to end the modal loop itself through close_with.
    Bind(wxEVT_CLOSE_WINDOW, &CLLMCommandSettings::on_close_window, this);
}

// Rebuilds the box in the list's order, which on_selection depends on when it passes a row number
// on as a command index. Setting the selection from code sends no wxEVT_LISTBOX, so show_record is
// not entered from here.
void CLLMCommandSettings::fill_names() {
    names_->Clear();
    for (const llm::LLM_COMMAND& command : list_.commands()) names_->Append(ui(command.name));
    if (list_.current() >= 0)
        names_->SetSelection(list_.current());
}

// An unforced call for the command already shown refreshes the buttons and leaves the typed text
// alone. Otherwise the old command is saved before the index moves: with 2 shown and row 0
// clicked, the form goes into command 2, then 0 is selected and its values fill the form.
// Reversing store_record and select would write the text of command 2 into command 0. A forced
// call skips both the shortcut and the saving, so callers store beforehand whatever has to
// survive.
void CLLMCommandSettings::show_record(int index, bool force) {
    if (index == list_.current() && !force) {
        update_buttons();
        return;
    }
    if (!force)
        store_record();
    list_.select(index);
    const llm::LLM_COMMAND* command = list_.current_command();
    // Without a current command the form is blanked and disabled, so nothing can be typed that
    // would have no command to go to.
    show_form(command != nullptr ? command_form(*command) : blank_command_form());
    enable_fields(command != nullptr);
    if (command != nullptr)
        names_->SetSelection(list_.current());
    update_buttons();
}

// Writes into the list's own entry through the pointer, so pointers the callers already hold to
// the current command see the new content. Without a current command the form is not read at all.
void CLLMCommandSettings::store_record() {
    if (llm::LLM_COMMAND* command = list_.current_command())
        store_command_form(read_form(), *command);
}

// Turning one radio button on clears the others of its group, so one SetValue per row is enough.
// ChangeValue is used for the texts because, unlike SetValue, it sends no text event for a change
// the user did not make.
void CLLMCommandSettings::show_form(const LLM_COMMAND_FORM& form) {
    (form.min_length_on ? source_longer_ : source_any_)->SetValue(true);
    source_length_->ChangeValue(grid::to_wx(form.min_length));
    skip_->SetValue(form.skip_non_translatable);
    wxRadioButton* target = form.target == TARGET_CONDITION::untranslated ? target_untranslated_
                            : form.target == TARGET_CONDITION::translated ? target_translated_
                                                                          : target_any_;
    target->SetValue(true);
    system_prompt_->ChangeValue(grid::to_wx(form.system_prompt));
    chat_prompt_->ChangeValue(grid::to_wx(form.chat_prompt));
    generate_->SetValue(form.generate_translation);
    match_->ChangeValue(grid::to_wx(form.match_pattern));
    replacement_->ChangeValue(grid::to_wx(form.replacement));
}

// The reverse of show_form; a field added to one needs its counterpart in the other, or its value
// is lost when the user moves between commands. The length is taken as typed even when "无" is
// chosen, and min_length_on carries the choice.
LLM_COMMAND_FORM CLLMCommandSettings::read_form() const {
    LLM_COMMAND_FORM form;
    form.min_length_on = source_longer_->GetValue();
    form.min_length = grid::from_wx(source_length_->GetValue());
    form.skip_non_translatable = skip_->GetValue();
    form.target = target_untranslated_->GetValue() ? TARGET_CONDITION::untranslated
                  : target_translated_->GetValue() ? TARGET_CONDITION::translated
                                                   : TARGET_CONDITION::none;
    form.system_prompt = grid::from_wx(system_prompt_->GetValue());
    form.chat_prompt = grid::from_wx(chat_prompt_->GetValue());
    form.generate_translation = generate_->GetValue();
    form.match_pattern = grid::from_wx(match_->GetValue());
    form.replacement = grid::from_wx(replacement_->GetValue());
    return form;
}

void CLLMCommandSettings::enable_fields(bool on) {
    // The fields are addressed as one run of ids, from ID_SOURCE_ANY to ID_REPLACEMENT. A new
    // field needs an id inside that run to be switched with the rest; ids in it that belong to no
    // window are passed over.
    for (int id = ID_SOURCE_ANY; id <= ID_REPLACEMENT; ++id) {
        if (wxWindow* field = FindWindow(id))
            field->Enable(on);
    }
}

// Delete, rename and export need a current command, new and import need room in the list. On an
// empty list the first three are off while the other two follow can_add(). The lookups are not
// tested for null, so the button row must have been created first.
void CLLMCommandSettings::update_buttons() {
    const bool has_current = list_.current() >= 0;
    for (const int id : {ID_DELETE_COMMAND, ID_RENAME_COMMAND, ID_EXPORT_COMMAND})
        FindWindow(id)->Enable(has_current);
    for (const int id : {ID_NEW_COMMAND, ID_IMPORT_COMMAND})
        FindWindow(id)->Enable(list_.can_add());
}

void CLLMCommandSettings::on_selection(wxCommandEvent&) { show_record(names_->GetSelection(), false); }

void CLLMCommandSettings::on_new(wxCommandEvent&) {
    if (!list_.can_add())
        return;
    std::u16string name;
    // The check takes the name by non-const reference and so may adjust it; an empty answer means
    // the name is accepted, as on_import's test of the same function shows.
    const auto check = [this](std::u16string& candidate) { return list_.check_new_name(candidate); };
    if (widgets::get_simple_text(name, u"新建记录", u"名称:", check) == widgets::SIMPLE_TEXT_CANCELLED)
        return;
    // Saved only once a name is given, but before the list grows: the forced show_record below
    // replaces the form's content without storing it.
    store_record();
    llm::LLM_COMMAND command;
    command.name = wide_to_utf8_replacing(name);
    list_.add(std::move(command));
    names_->Append(grid::to_wx(name));
    show_record(list_.current(), true);
}

void CLLMCommandSettings::on_delete(wxCommandEvent&) {
    if (list_.current() < 0)
        return;
    if (!confirm_command_deletion(this))
        return;
    // The form is deliberately not stored here, since its text belongs to the command being
    // removed. The index to show next is read before select(-1) replaces it, and the forced
    // show_record keeps the old text from reaching the next command. If that index is -1, the form
    // ends up blank and disabled.
    list_.remove_current();
    const int next = list_.current();
    fill_names();
    list_.select(-1);
    show_record(next, true);
}

void CLLMCommandSettings::on_rename(wxCommandEvent&) {
    llm::LLM_COMMAND* command = list_.current_command();
    if (command == nullptr)
        return;
    store_record();
    std::u16string name = utf8_to_wide_replacing(command->name);
    const auto check = [this](std::u16string& candidate) { return list_.check_rename(candidate); };
    // Anything but a changed name ends here, so confirming the old name leaves the list alone, as
    // cancelling does.
    if (widgets::get_simple_text(name, u"修改名称", u"名称:", check) != widgets::SIMPLE_TEXT_CHANGED)
        return;
    list_.rename_current(wide_to_utf8_replacing(name));
    names_->SetString(static_cast<unsigned>(list_.current()), grid::to_wx(name));
    // The index is the same as before, so an unforced call would only refresh the buttons.
    // Refilling loses nothing, because the form was stored before the name was asked for.
    show_record(list_.current(), true);
}

void CLLMCommandSettings::on_import(wxCommandEvent&) {
    if (!list_.can_add())
        return;
    std::filesystem::path file;
    if (!grid::show_open_file_dialog(command_file_request(IMPORT_CAPTION), file))
        return;
    llm::LLM_COMMAND command;
    // An empty string means the file was read. After an error the half-filled local command is
    // dropped and the list stays untouched.
    if (const std::string error = read_llm_command_file(file, command); !error.empty()) {
        wxMessageBox(ui(error), ui(IMPORT_CAPTION), wxOK | wxICON_ERROR, this);
        return;
    }
    std::u16string name = utf8_to_wide_replacing(command.name);
    // The check may alter its argument, so it gets a copy, and the question below is prefilled
    // with the name as the file gave it. An acceptable name is taken without asking; cancelling
    // the question abandons the import.
    std::u16string probe = name;
    if (!list_.check_new_name(probe).empty()) {
        const auto check = [this](std::u16string& candidate) { return list_.check_new_name(candidate); };
        if (widgets::get_simple_text(name, u"新建记录", u"名称:", check) == widgets::SIMPLE_TEXT_CANCELLED)
            return;
        command.name = wide_to_utf8_replacing(name);
    }
    // From here on the import can no longer be given up, so the open form is saved and the new
    // command added and shown, as in on_new.
    store_record();
    list_.add(std::move(command));
    names_->Append(grid::to_wx(name));
    show_record(list_.current(), true);
}

void CLLMCommandSettings::on_export(wxCommandEvent&) {
    const llm::LLM_COMMAND* command = list_.current_command();
    if (command == nullptr)
        return;
    // The pointer leads to the list's entry, which store_record updates in place. The test for an
    // empty prompt and the written file therefore both use what is in the form now, not what was
    // there when the command was opened.
    store_record();
    if (command->chat_prompt.empty()) {
        wxMessageBox(ui(NO_CHAT_PROMPT), ui(EXPORT_CAPTION), wxOK | wxICON_ERROR, this);
        return;
    }
    // Suggests the command's name as the file name, for example "润色" gives "润色.llmi". The text is
    // widened first because a path built from narrow characters would be read in the system's code
    // page on Windows, not as UTF-8.
    std::filesystem::path file = std::filesystem::path(utf8_to_wide_replacing(command->name + ".llmi"));
    if (!grid::show_save_file_dialog(command_file_request(EXPORT_CAPTION), file))
        return;
    if (const std::string error = write_llm_command_file(file, *command); !error.empty())
        wxMessageBox(ui(error), ui(EXPORT_CAPTION), wxOK | wxICON_ERROR, this);
}

void CLLMCommandSettings::move_command(int step) {
    if (list_.commands().size() < 2)
        return;
    // Stored before the move, while the current index still belongs to the text in the form. When
    // move_current refuses the step, the text has merely been saved early and the display stays as
    // it is.
    store_record();
    if (!list_.move_current(step))
        return;
    // The new position is taken from the list after the move, and the names are rebuilt so that
    // rows and indexes agree again before the form is refilled.
    const int moved = list_.current();
    fill_names();
    list_.select(-1);
    show_record(moved, true);
}

void CLLMCommandSettings::on_context_menu(wxContextMenuEvent& event) {
    if (list_.commands().size() < 2)
        return;
    store_record();
    // The menu learns from the list which directions are possible, and a step of 0 means that
    // nothing is to be moved. The step applies to the list's current command.
    if (const int step = widgets::ask_move_step(*names_, event, list_.can_move_up(), list_.can_move_down()); step != 0)
        move_command(step);
}

void CLLMCommandSettings::on_close_button(wxCommandEvent& event) { close_with(event.GetId()); }

// The id only sets what ShowModal returns; despite wxID_CANCEL the edits are saved just as with
// the button.
void CLLMCommandSettings::on_close_window(wxCloseEvent&) { close_with(wxID_CANCEL); }

// The form is stored first, or the last edits to the shown command would be missing from the saved
// list. changed_ must be set before the dialog ends, because the caller reads it after ShowModal.
// Without a manager nothing is saved and changed_ is left alone.
void CLLMCommandSettings::close_with(int id) {
    store_record();
    if (manager_ != nullptr)
        changed_ = manager_->set_commands(list_.commands_to_save(), list_kind_);
    EndModal(id);
}

// The dialog keeps the manager as a bare pointer, so the manager has to outlive the modal run. The
// notice is sent after the dialog has ended, when the manager already holds the new list, and is
// left out when set_commands reported no change.
void show_llm_command_settings(int list, const std::string& current_command) {
    llm::CLLMEngineManager* manager = llm::get_llm_engine_manager();
    if (manager == nullptr)
        return;
    CLLMCommandSettings dialog(wxGetActiveWindow(), manager, list, current_command);
    dialog.ShowModal();
    if (dialog.changed())
        widgets::notify_main_windows(LLM_PANEL_CHANGED_NOTICE);
}

}  // namespace qelt
