/*
 * Builds the question from two tables: one gives each check box its label by id, the other ties
 * the same ids to fields of the caller's options. The constructor first creates all controls and
 * only then ticks them from the options, because box() finds a control by its window id. OK runs
 * the other way: on_ok copies the boxes and the chosen engine into the options, tests the result
 * and ends the dialog only when it passes. The options are held by reference, so they must outlive
 * the dialog.
 */
#include "pretranslateview/pretranslate_settings_dialog.h"

#include "grid/wx_text.h"
#include "mt/mt_engine_manager.h"
#include "pretranslate/pretranslate_run.h"
#include "project/language_variables.h"
#include "widgets/dialog_buttons.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

namespace qelt {
namespace {

wxString ui(std::string_view text) { return grid::utf8_to_wx(text); }

struct BOX_TEXT {
    int id;
    const char* text;
    char key;
};

// The labels of the boxes and their access keys.
constexpr BOX_TEXT box_texts[] = {
    {ID_PRETRANSLATE_TERMS, "使用术语翻译", 'T'},
    {ID_PRETRANSLATE_RULES, "使用规则词典翻译", 'R'},
    {ID_PRETRANSLATE_EXACT, "精确匹配翻译", 'E'},
    {ID_PRETRANSLATE_SIMILAR, "相似句子替换翻译", 'S'},
    {ID_PRETRANSLATE_MT, "使用机器翻译", 'M'},
    {ID_PRETRANSLATE_TERM_REPLACEMENT, "使用术语替换", 'P'},
    {ID_PRETRANSLATE_SIMULATED_BATCH, "模拟批量翻译", 'B'},
    {ID_PRETRANSLATE_SERVER_TM, "使用服务器记忆库", 'G'},
    {ID_PRETRANSLATE_SERVER_TERMS, "使用服务器术语", 'V'},
};

// Looks the id up in box_texts and creates the box with that row's label. An id without a row
// gives null, so every id handed to add_group, except the engine list's, needs a row there.
wxCheckBox* new_box(wxWindow* parent, int id) {
    for (const BOX_TEXT& entry : box_texts) {
        if (entry.id == id) return new wxCheckBox(parent, id, widgets::with_access_key(ui(entry.text), entry.key));
    }
    return nullptr;
}

// A group box holding its controls two to a row.
wxStaticBoxSizer* group_of(wxWindow* parent, const char* title, wxSizer*& rows) {
    // The sizer makes its own static box, and the callers create their controls as children of
    // that box. The inner grid goes back through `rows`, so controls are added to the grid and the
    // returned group goes into the dialog's layout.
    auto* group = new wxStaticBoxSizer(wxVERTICAL, parent, ui(title));
    const int gap = parent->FromDIP(8);
    // Two columns, with 8 units between rows and 16 between columns, scaled for the display.
    auto* grid = new wxGridSizer(2, gap, parent->FromDIP(16));
    group->Add(grid, wxSizerFlags(1).Expand().Border(wxALL, gap));
    rows = grid;
    return group;
}

}  // namespace

// 1007 drives `term_replacement` and 1008 `simulated_batch`, the seventh and the sixth field.
const std::array<CPretranslateSettingsDlg::OPTION_BOX, 9> CPretranslateSettingsDlg::option_boxes = {{
    {ID_PRETRANSLATE_TERMS, &PRETRANSLATE_OPTIONS::use_terms},
    {ID_PRETRANSLATE_RULES, &PRETRANSLATE_OPTIONS::use_rules},
    {ID_PRETRANSLATE_EXACT, &PRETRANSLATE_OPTIONS::use_exact_match},
    {ID_PRETRANSLATE_SIMILAR, &PRETRANSLATE_OPTIONS::use_similar_match},
    {ID_PRETRANSLATE_MT, &PRETRANSLATE_OPTIONS::use_mt},
    {ID_PRETRANSLATE_TERM_REPLACEMENT, &PRETRANSLATE_OPTIONS::term_replacement},
    {ID_PRETRANSLATE_SIMULATED_BATCH, &PRETRANSLATE_OPTIONS::simulated_batch},
    {ID_PRETRANSLATE_SERVER_TM, &PRETRANSLATE_OPTIONS::use_server_tm},
    {ID_PRETRANSLATE_SERVER_TERMS, &PRETRANSLATE_OPTIONS::use_server_terms},
}};

CPretranslateSettingsDlg::CPretranslateSettingsDlg(wxWindow* parent, PRETRANSLATE_OPTIONS& options,
                                                   MT_ENGINE_CHOICES engines)
    : wxDialog(parent, wxID_ANY, ui(PRETRANSLATE_CAPTION)), options_(options), engines_(std::move(engines)) {
    auto* layout = new wxBoxSizer(wxVERTICAL);
    const int gap = FromDIP(8);
    // Each group is built from a list of ids in display order, filled row by row, so the order in
    // a call decides which boxes stand side by side.
    auto add_group = [&](const char* title, std::initializer_list<int> ids) {
        wxSizer* rows = nullptr;
        wxStaticBoxSizer* group = group_of(this, title, rows);
        for (const int id : ids) {
            // The engine list is the one control that is not a check box. It is created here, so
            // engine_list_ is set only once the machine translation group has been added; the code
            // that fills the list must stay below that call.
            if (id == ID_PRETRANSLATE_ENGINE) {
                engine_list_ = new wxChoice(group->GetStaticBox(), id, wxDefaultPosition, FromDIP(wxSize(180, -1)));
                rows->Add(engine_list_, wxSizerFlags().Expand());
            } else {
                rows->Add(new_box(group->GetStaticBox(), id), wxSizerFlags().CentreVertical());
            }
        }
        layout->Add(group, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT | wxTOP, gap));
    };
    add_group("词典", {ID_PRETRANSLATE_TERMS, ID_PRETRANSLATE_RULES});
    add_group("记忆库", {ID_PRETRANSLATE_EXACT, ID_PRETRANSLATE_SIMILAR});
    add_group("机器翻译", {ID_PRETRANSLATE_MT, ID_PRETRANSLATE_ENGINE, ID_PRETRANSLATE_TERM_REPLACEMENT,
                           ID_PRETRANSLATE_SIMULATED_BATCH});
    add_group("服务器", {ID_PRETRANSLATE_SERVER_TM, ID_PRETRANSLATE_SERVER_TERMS});

    layout->Add(widgets::ok_cancel_buttons(*this, true, true), wxSizerFlags().Right().Border(wxALL, gap));
    SetSizerAndFit(layout);

    // Runs after all groups exist, since box() searches the dialog's windows. The field is reached
    // through a member pointer, and any value other than 0 shows as a tick.
    for (const OPTION_BOX& option : option_boxes) box(option.id)->SetValue(options_.*option.field != 0);
    // Names are appended in the order of engines_, so a position in the list is also an index into
    // the vector. on_ok depends on this.
    for (const auto& [key, name] : engines_) engine_list_->Append(ui(name));
    if (engines_.empty()) {
        // Disabling does not clear a box: it still shows the value that came in with the options.
        for (const int id : {ID_PRETRANSLATE_MT, ID_PRETRANSLATE_TERM_REPLACEMENT}) box(id)->Disable();
        engine_list_->Disable();
    } else {
        // Preselects the first engine, so OK has an engine to store even if the user never opens
        // the list.
        engine_list_->SetSelection(0);
    }
    CentreOnParent();
    widgets::confirm_on_enter(*this);
    Bind(wxEVT_CHECKBOX, &CPretranslateSettingsDlg::on_exact_match, this, ID_PRETRANSLATE_EXACT);
    Bind(wxEVT_BUTTON, &CPretranslateSettingsDlg::on_ok, this, wxID_OK);
}

// The cast is unchecked, so the id must belong to a check box; ID_PRETRANSLATE_ENGINE names a
// wxChoice and must not be passed.
wxCheckBox* CPretranslateSettingsDlg::box(int id) const { return static_cast<wxCheckBox*>(FindWindow(id)); }

void CPretranslateSettingsDlg::on_exact_match(wxCommandEvent&) {
    // Only a click applies the rule: the similar box starts enabled whatever the exact box shows.
    box(ID_PRETRANSLATE_SIMILAR)->Enable(box(ID_PRETRANSLATE_EXACT)->GetValue());
}

void CPretranslateSettingsDlg::on_ok(wxCommandEvent&) {
    // A disabled box is still read: its state stays what the user left.
    for (const OPTION_BOX& option : option_boxes) options_.*option.field = box(option.id)->GetValue() ? 1 : 0;
    // GetSelection gives -1 when nothing is selected. The test for a negative value has to come
    // before the cast to size_t, which would turn -1 into a huge index. With no engines the name
    // and title keep the values they came in with.
    const int chosen = engine_list_->GetSelection();
    if (!engines_.empty() && chosen >= 0 && static_cast<std::size_t>(chosen) < engines_.size()) {
        options_.engine_name = engines_[static_cast<std::size_t>(chosen)].first;
        options_.engine_title = engines_[static_cast<std::size_t>(chosen)].second;
    }
    // The test reads the options just written, so it has to follow the loop above. Returning
    // without EndModal and without Skip keeps the dialog open for another choice.
    if (!has_pretranslate_option(options_)) {
        wxMessageBox(ui(NO_PRETRANSLATE_OPTION), ui(PRETRANSLATE_CAPTION), wxOK | wxICON_ERROR, this);
        return;
    }
    EndModal(wxID_OK);
}

MT_ENGINE_CHOICES pretranslate_engine_choices(const CProjectFile& project) {
    MT_ENGINE_CHOICES engines;
    // Without a manager the list stays empty, which the dialog shows by disabling its engine
    // controls.
    if (mt::CMTEngineManager* manager = mt::mt_engine_manager())
        manager->get_engines(engines, get_mt_source_language_code(project), get_mt_target_language_code(project));
    return engines;
}

}  // namespace qelt
