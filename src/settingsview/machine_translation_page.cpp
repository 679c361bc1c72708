/*
 * Lets the engine list page edit machine-translation engines on a working copy. load_engines fills
 * working_ from the manager, engine_rows and store_engine_rows move one engine's parameters
 * between that copy and the grid, and commit writes the ticks into it and hands it to the manager
 * if something changed. An engine's index is its position in working_ throughout, so that order
 * must not change in between.
 */
#include "settingsview/machine_translation_page.h"

#include "mt/local/model_package.h"
#include "settingsview/parameter_list_view.h"
#include "textcore/utf8.h"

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

// Rows and parameters are matched by position, not by name, so the rows must keep the order
// rows_of_engine gave them. Surplus rows are ignored, and a row holding a float leaves its
// parameter as it was.
void store_engine_rows(mt::MT_ENGINE_SETTINGS& engine, const std::vector<PARAMETER_ROW>& rows) {
    for (std::size_t i = 0; i < rows.size() && i < engine.params.size(); ++i) {
        if (const auto* text = std::get_if<std::string>(&rows[i].value))
            engine.params[i].value = *text;
        else if (const auto* number = std::get_if<std::int32_t>(&rows[i].value))
            engine.params[i].value = *number;
    }
}

CMachineTranslationPage::CMachineTranslationPage(wxWindow* parent, mt::CMTEngineManager* manager)
    : CEngineListPage(parent, u"机器翻译", u"模型文件(*.model)", u"model"), manager_(manager) {}

std::vector<CEngineListPage::ENGINE_ENTRY> CMachineTranslationPage::load_engines() {
    if (manager_)
        working_ = manager_->get_engine_settings();
    std::vector<ENGINE_ENTRY> entries;
    for (const mt::MT_ENGINE_SETTINGS& engine : working_)
        entries.push_back({engine.name, engine.disabled});
    return entries;
}

std::vector<PARAMETER_ROW> CMachineTranslationPage::engine_rows(std::size_t engine) {
    return rows_of_engine(working_[engine]);
}

void CMachineTranslationPage::store_engine_rows(std::size_t engine, const std::vector<PARAMETER_ROW>& rows) {
    // The qualifier is needed because the member of the same name hides the free function.
    qelt::store_engine_rows(working_[engine], rows);
}

bool CMachineTranslationPage::refuse_model_file(const std::u16string& path) {
    const std::optional<std::u16string> error = mt::local::check_model_file(path);
    if (error)
        show_settings_error(parameters(), wide_to_utf8(*error), "模型文件");
    return error.has_value();
}

void CMachineTranslationPage::commit() {
    keep_shown_rows();
    const bool changed = parameters()->modified || ticks_changed();
    // A tick means enabled, the opposite of the stored flag.
    for (std::size_t i = 0; i < working_.size(); ++i)
        working_[i].disabled = !is_ticked(i);
    if (changed && manager_)
        save_error = manager_->apply_settings(working_);
}

}  // namespace qelt
