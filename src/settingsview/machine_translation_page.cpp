#include "settingsview/machine_translation_page.h"

#include "grid/file_dialogs.h"
#include "grid/wx_text.h"
#include "mt/local/model_package.h"
#include "settingsview/parameter_list_view.h"
#include "textcore/utf8.h"

#include <wx/checklst.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

namespace qelt {

std::vector<PARAMETER_ROW> rows_of_engine(const mt::MT_ENGINE_SETTINGS& engine) {
    std::vector<PARAMETER_ROW> rows;
    for (const mt::MT_ENGINE_PARAM& param : engine.params) {
        PARAMETER_ROW row;
        row.name = param.name;
        row.secret = param.secret;
        if (const auto* text = std::get_if<std::string>(&param.value))
            row.value = *text;
        else
            row.value = std::get<std::int32_t>(param.value);
        rows.push_back(std::move(row));
    }
    return rows;
}

void store_engine_rows(mt::MT_ENGINE_SETTINGS& engine, const std::vector<PARAMETER_ROW>& rows) {
    for (std::size_t i = 0; i < rows.size() && i < engine.params.size(); ++i) {
        if (const auto* text = std::get_if<std::string>(&rows[i].value))
            engine.params[i].value = *text;
        else if (const auto* number = std::get_if<std::int32_t>(&rows[i].value))
            engine.params[i].value = *number;
    }
}

CMachineTranslationPage::CMachineTranslationPage(wxWindow* parent, mt::CMTEngineManager* manager)
    : CSettingsPage(parent, u"机器翻译"), manager_(manager) {}

void CMachineTranslationPage::build() {
    if (manager_)
        working_ = manager_->get_engine_settings();
    const int m = menu_bar_height(*this);
    engines_ = new wxCheckListBox(this, wxID_ANY);
    for (std::size_t i = 0; i < working_.size(); ++i) {
        engines_->Append(grid::utf8_to_wx(working_[i].name));
        engines_->Check(static_cast<unsigned>(i), !working_[i].disabled);
        disabled_at_opening_.push_back(working_[i].disabled);
    }
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, ui_text("设置(&S)"));
    grid_ = new CParameterListView(box->GetStaticBox());
    let_page_size_grid(*grid_);
    grid_->browse_path = [this](std::u16string& path) { return choose_model_file(path); };
    box->Add(grid_, wxSizerFlags(1).Expand().Border(wxALL, m / 2));
    engines_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& event) { select_engine(event.GetSelection()); });

    auto* layout = new wxBoxSizer(wxHORIZONTAL);
    layout->Add(engines_, wxSizerFlags(1).Expand().Border(wxLEFT | wxTOP | wxBOTTOM, m));
    layout->AddSpacer(m / 2);
    layout->Add(box, wxSizerFlags(2).Expand().Border(wxRIGHT | wxTOP | wxBOTTOM, m));
    SetSizer(layout);
}

void CMachineTranslationPage::keep_shown_rows() {
    grid_->end_parameter_edit();
    if (shown_ >= 0 && static_cast<std::size_t>(shown_) < working_.size())
        store_engine_rows(working_[static_cast<std::size_t>(shown_)], grid_->rows());
}

void CMachineTranslationPage::select_engine(int index) {
    keep_shown_rows();
    if (index < 0 || static_cast<std::size_t>(index) >= working_.size()) {
        shown_ = -1;
        grid_->set_rows({});
        return;
    }
    shown_ = index;
    grid_->set_rows(rows_of_engine(working_[static_cast<std::size_t>(index)]));
}

bool CMachineTranslationPage::choose_model_file(std::u16string& path) {
    const grid::FILE_DIALOG_REQUEST request{
        {{u"模型文件(*.model)", u"*.model"}}, u"model", u"打开文件", std::filesystem::path(wide_to_utf8(browse_start_folder(path)))};
    std::filesystem::path chosen = std::filesystem::path(wide_to_utf8(path));
    if (!grid::show_open_file_dialog(request, chosen))
        return false;
    const std::u16string chosen_text = utf8_view_to_wide(chosen.string());
    if (chosen_text == path)
        return false;
    if (const std::optional<std::u16string> error = mt::local::check_model_file(chosen_text)) {
        show_settings_error(grid_, wide_to_utf8(*error), "模型文件");
        return false;
    }
    path = chosen_text;
    return true;
}

void CMachineTranslationPage::commit() {
    keep_shown_rows();
    bool changed = grid_->modified;
    for (std::size_t i = 0; i < working_.size(); ++i) {
        const bool disabled = !engines_->IsChecked(static_cast<unsigned>(i));
        changed = changed || disabled != disabled_at_opening_[i];
        working_[i].disabled = disabled;
    }
    if (changed && manager_)
        save_error = manager_->apply_settings(working_);
}

}  // namespace qelt
