/*
 * Carries a batch translation or revision from the user's choice to the changed document. Both
 * public functions go through run_batch, which collects the engines and commands on offer, lets
 * the options dialog pick one of each, runs the job under the progress window and then applies the
 * result. The dialog hands back indexes, not objects, so the two vectors must stay unchanged from
 * its construction until the setup is made. An early exit before the run leaves the document as it
 * was and returns false.
 */
#include "assistantview/llm_batch_dialogs.h"

#include "grid/wx_text.h"
#include "llm/llm_engine_manager.h"
#include "project/data_file.h"
#include "project/project_file.h"
#include "project/project_term_matcher.h"
#include "textcore/utf8.h"
#include "widgets/dialog_buttons.h"
#include "widgets/progress_dialog.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace qelt {

namespace {

wxString ui(std::string_view text) { return grid::utf8_to_wx(text); }

struct BATCH_TEXTS {
    const char* options_title;
    const char* caption;         // message boxes
    const char* progress_title;
    const char* no_command;
};

// The kind alone selects the wording; a kind other than translation gets the revision texts. The
// struct holds bare pointers to string constants, so returning it by value leaves nothing
// dangling.
BATCH_TEXTS texts_of(LLM_BATCH_KIND kind) {
    if (kind == LLM_BATCH_KIND::translation)
        return {"大语言模型批量翻译", "大模型批量翻译", "大模型批量翻译", LLM_NO_TRANSLATION_COMMAND};
    return {"大语言模型批量审核", "大模型批量审核", "大模型批量审校", LLM_NO_REVISION_COMMAND};
}

// Entries are appended in vector order, so a selection number is also an index into the vector
// they came from. With entries the first is selected (0); an empty vector gives wxNOT_FOUND (-1),
// which on_ok ignores.
wxChoice* choice_of(wxWindow* parent, int id, const std::vector<wxString>& entries) {
    auto* choice = new wxChoice(parent, id, wxDefaultPosition, parent->FromDIP(wxSize(260, -1)));
    for (const wxString& entry : entries) choice->Append(entry);
    choice->SetSelection(entries.empty() ? wxNOT_FOUND : 0);
    return choice;
}

// The owner is the parent of the message boxes, while the options dialog and the progress window
// go over whichever window is active when they open.
bool run_batch(wxWindow* owner, LLM_BATCH_KIND kind, CProjectFile& project, CDataFile& file,
               const CProjectTermMatcher* terms) {
    llm::CLLMEngineManager* manager = llm::get_llm_engine_manager();
    if (manager == nullptr)
        return false;
    const BATCH_TEXTS texts = texts_of(kind);
    const std::vector<LLM_ENGINE_ENTRY> engines = usable_llm_engines(*manager);
    // Both empty checks must come before the dialog: its indexes start at 0, and engines[0] or
    // commands[0] on an empty vector would be undefined behaviour.
    if (engines.empty()) {
        wxMessageBox(ui(LLM_NO_ENGINE), ui(texts.caption), wxOK | wxICON_ERROR, owner);
        return false;
    }
    const std::vector<llm::LLM_COMMAND> commands = llm_batch_commands(*manager, kind, llm_command_list_of(project.kind));
    if (commands.empty()) {
        wxMessageBox(ui(texts.no_command), ui(texts.caption), wxOK | wxICON_ERROR, owner);
        return false;
    }
    CLLMBatchOptionsDlg options(wxGetActiveWindow(), kind, engines, commands);
    if (options.ShowModal() != wxID_OK)
        return false;
    // A revision run needs the document's revisions; without them it ends here, with no request
    // made and nothing changed.
    if (kind == LLM_BATCH_KIND::revision && !file.revisions)
        return false;

    // The indexes refer to the same vectors the dialog was filled from. Choosing the second engine
    // and the third command gives 1 and 2, hence engines[1].code and commands[2].
    const LLM_BATCH_SETUP setup =
        make_llm_batch_setup(project, kind, engines[options.engine_index()].code, commands[options.command_index()],
                             options.skip_non_translatable(), terms);
    LLM_BATCH_RESULT result;
    const std::u16string title = utf8_to_wide_replacing(texts.progress_title);
    // The task fills the local result through a reference, and the next statement reads it, so
    // this relies on run_with_progress returning only after the task has ended.
    widgets::run_with_progress(wxGetActiveWindow(), title, [&](CTaskProgress& progress) {
        result = run_llm_batch(*manager, setup, file, progress);
    });
    // The result is applied before its error is looked at, so answers received before a failure
    // are not thrown away. The return value follows the document, not the error: a run can report
    // an error and still return true.
    const bool changed = apply_llm_batch_result(project, file, kind, result);
    if (!result.error.empty())
        wxMessageBox(ui(result.error), ui(texts.caption), wxOK | wxICON_ERROR, owner);
    return changed;
}

}  // namespace

// The vectors are read here for their names and not kept; the caller needs them afterwards to turn
// the indexes back into an engine and a command.
CLLMBatchOptionsDlg::CLLMBatchOptionsDlg(wxWindow* parent, LLM_BATCH_KIND kind,
                                         const std::vector<LLM_ENGINE_ENTRY>& engines,
                                         const std::vector<llm::LLM_COMMAND>& commands)
    : wxDialog(parent, wxID_ANY, ui(texts_of(kind).options_title)) {
    std::vector<wxString> engine_names;
    for (const LLM_ENGINE_ENTRY& engine : engines) engine_names.push_back(ui(engine.name));
    std::vector<wxString> command_names;
    for (const llm::LLM_COMMAND& command : commands) command_names.push_back(ui(command.name));
    engines_ = choice_of(this, ID_BATCH_ENGINE_LIST, engine_names);
    commands_ = choice_of(this, ID_BATCH_COMMAND_LIST, command_names);
    skip_ = new wxCheckBox(this, ID_BATCH_SKIP_NON_TRANSLATABLE, ui("忽略非译成分"));
    skip_->SetValue(true);

    const int gap = FromDIP(8);
    auto* grid = new wxFlexGridSizer(2, gap, gap);
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(this, wxID_ANY, ui("大语言模型:")), wxSizerFlags().CentreVertical().Right());
    grid->Add(engines_, wxSizerFlags().Expand());
    grid->Add(new wxStaticText(this, wxID_ANY, ui("指令:")), wxSizerFlags().CentreVertical().Right());
    grid->Add(commands_, wxSizerFlags().Expand());

    wxStdDialogButtonSizer* buttons = widgets::ok_cancel_buttons(*this, true, true);
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->Add(skip_, wxSizerFlags().CentreVertical());
    bottom->AddStretchSpacer();
    bottom->Add(buttons);

    auto* layout = new wxBoxSizer(wxVERTICAL);
    layout->Add(grid, wxSizerFlags().Expand().Border(wxALL, gap));
    layout->Add(bottom, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT | wxBOTTOM, gap));
    SetSizerAndFit(layout);
    CentreOnParent();
    // The handler takes over the OK button from wxDialog because the choices must be copied before
    // the dialog ends. Cancel keeps the toolkit's handling, so ShowModal then returns something
    // other than wxID_OK and run_batch stops.
    Bind(wxEVT_BUTTON, &CLLMBatchOptionsDlg::on_ok, this, wxID_OK);
    // Enter on the lists or the check box confirms, as on the buttons.
    widgets::confirm_on_enter(*this);
}

// Copies the controls' state into plain members, which run_batch reads through the accessors once
// ShowModal has returned.
void CLLMBatchOptionsDlg::on_ok(wxCommandEvent&) {
    // A list without a selection keeps the index it had.
    if (const int engine = engines_->GetSelection(); engine >= 0)
        engine_index_ = static_cast<std::size_t>(engine);
    if (const int command = commands_->GetSelection(); command >= 0)
        command_index_ = static_cast<std::size_t>(command);
    skip_non_translatable_ = skip_->GetValue();
    EndModal(wxID_OK);
}

bool run_llm_batch_translation(wxWindow* owner, CProjectFile& project, CDataFile& file, const CProjectTermMatcher* terms) {
    return run_batch(owner, LLM_BATCH_KIND::translation, project, file, terms);
}

bool run_llm_batch_revision(wxWindow* owner, CProjectFile& project, CDataFile& file, const CProjectTermMatcher* terms) {
    return run_batch(owner, LLM_BATCH_KIND::revision, project, file, terms);
}

}  // namespace qelt
