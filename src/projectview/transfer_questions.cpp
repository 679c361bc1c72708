/*
 * Builds the tables of callbacks through which the dictionary and memory transfers put their
 * questions to the user. Each table is plain data filled with functions, so the transfer code
 * needs no window of its own. The memory table embeds the whole dictionary table as its files and
 * adds the language question and the progress dialog. The callbacks keep the owner as a bare
 * pointer, so the window must outlive them.
 */
#include "projectview/transfer_questions.h"

#include "dictionaryview/get_spliter_dlg.h"
#include "grid/file_dialogs.h"
#include "grid/wx_text.h"
#include "projectview/project_dialogs.h"
#include "textcore/utf8.h"
#include "widgets/progress_dialog.h"

#include <wx/choicdlg.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

namespace qelt {

namespace {

grid::FILE_DIALOG_REQUEST file_dialog_request(const FILE_QUESTION& question) {
    grid::FILE_DIALOG_REQUEST request;
    for (const auto& [description, patterns] : question.types)
        request.filters.push_back({utf8_to_wide_replacing(description), utf8_to_wide_replacing(patterns)});
    request.default_extension = utf8_to_wide_replacing(question.default_extension);
    request.title = utf8_to_wide_replacing(question.title);
    return request;
}

}  // namespace

DIRECTION_CHOICE ask_direction(wxWindow* owner) {
    const wxString choices[] = {grid::utf8_to_wx("原文在前"), grid::utf8_to_wx("译文在前")};
    wxSingleChoiceDialog dialog(owner, grid::utf8_to_wx("选择方向"), grid::utf8_to_wx("选择方向"), 2, choices);
    dialog.SetSelection(0);
    // Leaving the dialog without OK is a cancel of its own, not the preselected source-first
    // order.
    if (dialog.ShowModal() != wxID_OK) return DIRECTION_CHOICE::cancel;
    return dialog.GetSelection() == 1 ? DIRECTION_CHOICE::target_first : DIRECTION_CHOICE::source_first;
}

DICTIONARY_TRANSFER_UI make_dictionary_transfer_ui(wxWindow* owner) {
    DICTIONARY_TRANSFER_UI ui;
    ui.choose_open_file = [](const FILE_QUESTION& question, std::filesystem::path& path) {
        return grid::show_open_file_dialog(file_dialog_request(question), path);
    };
    ui.choose_save_file = [](const FILE_QUESTION& question, std::filesystem::path& path) {
        return grid::show_save_file_dialog(file_dialog_request(question), path);
    };
    ui.show_message = [owner](std::string_view text, std::string_view caption, MESSAGE_ICON icon) {
        // Every icon other than error shows as information.
        const long style = wxOK | (icon == MESSAGE_ICON::error ? wxICON_ERROR : wxICON_INFORMATION);
        wxMessageDialog dialog(owner, grid::utf8_to_wx(text), grid::utf8_to_wx(caption), style);
        dialog.ShowModal();
    };
    ui.ask_separator = ask_text_separator;
    ui.choose_direction = [owner] { return ask_direction(owner); };
    // The toolkit counts nested busy cursors, so each call with true needs one with false, on
    // failure too.
    ui.set_busy = [](bool busy) {
        if (busy) wxBeginBusyCursor();
        else wxEndBusyCursor();
    };
    return ui;
}

MEMORY_TRANSFER_UI make_memory_transfer_ui(wxWindow* owner) {
    MEMORY_TRANSFER_UI ui;
    ui.files = make_dictionary_transfer_ui(owner);
    ui.choose_tmx_languages = choose_tmx_language_codes;
    // Only wxID_OK becomes true; every other outcome of the progress dialog reaches the caller as
    // false.
    ui.run_task = [owner](std::string_view caption, const CTaskRunner::TASK& task) {
        return widgets::run_with_progress(owner, utf8_to_wide_replacing(caption), task) == wxID_OK;
    };
    return ui;
}

}  // namespace qelt
