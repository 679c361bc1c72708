#include "settingsview/ai_settings.h"

#include "grid/file_dialogs.h"
#include "grid/wx_text.h"
#include "llm/llm_engine_manager.h"
#include "settingsview/parameter_list_view.h"
#include "textcore/utf8.h"

#include <wx/checklst.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include <algorithm>

namespace qelt {

std::vector<PARAMETER_ROW> rows_of_engine(llm::CLLMEngineInfo& engine) {
    std::vector<llm::LLM_PARAMETER> parameters;
    engine.get_parameters(parameters);
    std::vector<PARAMETER_ROW> rows;
    for (llm::LLM_PARAMETER& parameter : parameters) {
        PARAMETER_ROW row{parameter.name, std::move(parameter.value), parameter.secret, {}};
        if (const auto found = engine.choices.find(row.name); found != engine.choices.end())
            for (const std::string& choice : found->second)
                row.choices.push_back(utf8_to_wide_replacing(choice));
        rows.push_back(std::move(row));
    }
    return rows;
}

void store_engine_rows(llm::CLLMEngineInfo& engine, const std::vector<PARAMETER_ROW>& rows, bool& changed) {
    std::vector<llm::LLM_PARAMETER> parameters;
    for (const PARAMETER_ROW& row : rows)
        parameters.push_back({row.name, row.value, row.secret});
    if (engine.set_parameters(parameters))
        changed = true;
}

CLanguageModelPage::CLanguageModelPage(wxWindow* parent, llm::CLLMEngineManager* manager)
    : CSettingsPage(parent, u"大语言模型"), manager_(manager) {}

void CLanguageModelPage::build() {
    if (manager_)
        manager_->get_engines(engines_, true);
    const int m = menu_bar_height(*this);
    list_ = new wxCheckListBox(this, wxID_ANY);
    for (std::size_t i = 0; i < engines_.size(); ++i) {
        list_->Append(grid::utf8_to_wx(engines_[i]->name));
        list_->Check(static_cast<unsigned>(i), !engines_[i]->disabled);
        disabled_at_opening_.push_back(engines_[i]->disabled);
    }
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, ui_text("设置(&S)"));
    grid_ = new CParameterListView(box->GetStaticBox());
    let_page_size_grid(*grid_);
    grid_->browse_path = [this](std::u16string& path) { return choose_model_file(path); };
    box->Add(grid_, wxSizerFlags(1).Expand().Border(wxALL, m / 2));
    list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& event) { select_engine(event.GetSelection()); });
    auto* layout = new wxBoxSizer(wxHORIZONTAL);
    layout->Add(list_, wxSizerFlags(1).Expand().Border(wxLEFT | wxTOP | wxBOTTOM, m));
    layout->AddSpacer(m / 2);
    layout->Add(box, wxSizerFlags(2).Expand().Border(wxRIGHT | wxTOP | wxBOTTOM, m));
    SetSizer(layout);
}

void CLanguageModelPage::store_shown_engine() {
    grid_->end_parameter_edit();
    if (shown_ >= 0 && static_cast<std::size_t>(shown_) < engines_.size())
        store_engine_rows(*engines_[static_cast<std::size_t>(shown_)], grid_->rows(), parameters_changed);
}

void CLanguageModelPage::select_engine(int index) {
    store_shown_engine();
    if (index < 0 || static_cast<std::size_t>(index) >= engines_.size()) {
        shown_ = -1;
        grid_->set_rows({});
        return;
    }
    shown_ = index;
    grid_->set_rows(rows_of_engine(*engines_[static_cast<std::size_t>(index)]));
}

bool CLanguageModelPage::choose_model_file(std::u16string& path) {
    const grid::FILE_DIALOG_REQUEST request{{{u"模型文件(*.gguf)", u"*.gguf"}}, u"gguf", u"打开文件",
                                            std::filesystem::path(wide_to_utf8(browse_start_folder(path)))};
    std::filesystem::path chosen = std::filesystem::path(wide_to_utf8(path));
    if (!grid::show_open_file_dialog(request, chosen))
        return false;
    const std::u16string chosen_text = utf8_view_to_wide(chosen.string());
    if (chosen_text == path)
        return false;
    path = chosen_text;
    return true;
}

void CLanguageModelPage::commit() {
    store_shown_engine();
    bool changed = parameters_changed;
    std::vector<std::string> enabled;
    for (std::size_t i = 0; i < engines_.size(); ++i) {
        const bool ticked = list_->IsChecked(static_cast<unsigned>(i));
        changed = changed || ticked == disabled_at_opening_[i];
        if (ticked)
            enabled.push_back(engines_[i]->code);
    }
    if (changed && manager_)
        stored = manager_->save_engine_settings(enabled, &save_error);
}

CAssistantPage::CAssistantPage(wxWindow* parent) : CSettingsPage(parent, u"AI助手") {}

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
}

CAISettingsSheet::CAISettingsSheet(wxWindow* owner, const AI_SETTINGS_CONTEXT& context)
    : CSettingsSheet(owner, u"AI设置") {
    models_ = new CLanguageModelPage(book(), context.engines);
    assistants_ = new CAssistantPage(book());
    add_page(models_);
    add_page(assistants_);
}

int show_ai_settings(wxWindow* owner, const AI_SETTINGS_CONTEXT& context,
                     const std::function<void(CAISettingsSheet&)>& prepare) {
    CAISettingsSheet sheet(owner, context);
    if (prepare)
        prepare(sheet);
    sheet.run();
    const CLanguageModelPage& page = *sheet.model_page();
    if (!page.save_error.empty())
        show_save_error(owner, page.save_error, "AI设置");
    if (page.stored && context.notify_main_windows)
        context.notify_main_windows(WM_LLM_ENGINES_CHANGED);
    return 0;
}

}  // namespace qelt
