/*
 * Connects the language-model engines to the settings sheet and reports what was stored. The page
 * turns engine parameters into grid rows and back, and its commit saves the ticked engines through
 * the manager. The caller reads the results from the pages after the sheet has run, then shows a
 * save error and sends the notices.
 */
#include "settingsview/ai_settings.h"

#include "llm/llm_engine_manager.h"
#include "settingsview/parameter_list_view.h"
#include "textcore/utf8.h"

#include <wx/listctrl.h>
#include <wx/sizer.h>

namespace qelt {

std::vector<PARAMETER_ROW> rows_of_engine(llm::CLLMEngineInfo& engine) {
    std::vector<llm::LLM_PARAMETER> parameters;
    engine.get_parameters(parameters);
    std::vector<PARAMETER_ROW> rows;
    for (llm::LLM_PARAMETER& parameter : parameters) {
        PARAMETER_ROW row{parameter.name, std::move(parameter.value), parameter.secret, {}};
        // An engine without choices under this parameter name leaves the row's list of choices
        // empty.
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
    // Only ever raises the flag, so an unchanged engine can't hide the change of an earlier one.
    if (engine.set_parameters(parameters))
        changed = true;
}

CLanguageModelPage::CLanguageModelPage(wxWindow* parent, llm::CLLMEngineManager* manager)
    : CEngineListPage(parent, u"大语言模型", u"模型文件(*.gguf)", u"gguf"), manager_(manager) {}

std::vector<CEngineListPage::ENGINE_ENTRY> CLanguageModelPage::load_engines() {
    if (manager_)
        manager_->get_engines(engines_, true);
    std::vector<ENGINE_ENTRY> entries;
    // Entries keep the order of engines_, because the other methods use the entry's index to find
    // the engine.
    for (const llm::CLLMEngineInfo* engine : engines_)
        entries.push_back({engine->name, engine->disabled});
    return entries;
}

std::vector<PARAMETER_ROW> CLanguageModelPage::engine_rows(std::size_t engine) {
    return rows_of_engine(*engines_[engine]);
}

void CLanguageModelPage::store_engine_rows(std::size_t engine, const std::vector<PARAMETER_ROW>& rows) {
    // The qualification is needed: inside the class the member of the same name hides the free
    // function.
    qelt::store_engine_rows(*engines_[engine], rows, parameters_changed);
}

void CLanguageModelPage::commit() {
    // Must come before the flags are read, so that edits it passes to store_engine_rows still
    // count.
    keep_shown_rows();
    const bool changed = parameters_changed || ticks_changed();
    // Holds the codes of all ticked engines, not just the changed ones, even when only a parameter
    // changed.
    std::vector<std::string> enabled;
    for (std::size_t i = 0; i < engines_.size(); ++i)
        if (is_ticked(i))
            enabled.push_back(engines_[i]->code);
    if (changed && manager_)
        stored = manager_->save_engine_settings(enabled, &save_error);
}

CAISettingsSheet::CAISettingsSheet(wxWindow* owner, const AI_SETTINGS_CONTEXT& context)
    : CSettingsSheet(owner, u"AI设置") {
    models_ = new CLanguageModelPage(book(), context.engines);
    assistants_ = new CAssistantPage(book(), context.assistants);
    add_page(models_);
    add_page(assistants_);
}

int show_ai_settings(wxWindow* owner, const AI_SETTINGS_CONTEXT& context,
                     const std::function<void(CAISettingsSheet&)>& prepare) {
    CAISettingsSheet sheet(owner, context);
    // Runs once both pages exist and before the sheet is shown to the user.
    if (prepare)
        prepare(sheet);
    sheet.run();
    const CLanguageModelPage& page = *sheet.model_page();
    if (!page.save_error.empty())
        show_save_error(owner, page.save_error, "AI设置");
    if (page.stored && context.notify_main_windows)
        context.notify_main_windows(WM_LLM_ENGINES_CHANGED);
    // A stored engine change alone still returns 0; its notice has gone out above.
    if (!sheet.assistant_page()->stored)
        return 0;
    if (context.notify_main_windows)
        context.notify_main_windows(WM_ASSISTANT_LIST_CHANGED);
    return 2;
}

}  // namespace qelt
