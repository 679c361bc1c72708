/*
 * Keeps the engine list, the current command and the answers behind the language-model panes,
 * without touching a window. set_engines lays out the answer rows, run_command looks the command
 * up and starts a run that fills them, and the panes read them back through the overrides of
 * IEngineAnswers. Engines are addressed by their code inside and by their list index from the
 * panes.
 */
#include "editor/llm_view_state.h"

#include "llm/llm_engine_manager.h"

namespace qelt {

void CLLMViewState::set_engines(std::vector<LLM_ENGINE_ENTRY> engines) {
    // The member is filled first because the rows and the first engine's code are taken from it;
    // the parameter is empty of use after the move.
    engines_ = std::move(engines);
    answers_.reset_rows(engines_);
    answers_.set_current_engine(engines_.empty() ? std::string() : engines_.front().code);
}

bool CLLMViewState::set_current_command(std::string name) {
    if (name == current_command_)
        return false;
    current_command_ = std::move(name);
    return true;
}

bool CLLMViewState::run_command(llm::CLLMEngineManager& manager, std::int32_t callback_id, PROJECT_KIND kind,
                                const std::function<void(TEMPLATE_VARIABLES&)>& variable_provider,
                                const NON_TRANSLATABLE_TEST& non_translatable, bool force) {
    llm::LLM_COMMAND command;
    // A run that stops here leaves the answers and the transform of the previous run untouched.
    if (!variable_provider || !manager.find_command(command, current_command_, llm_command_list_of(kind)))
        return false;
    TEMPLATE_VARIABLES variables;
    variable_provider(variables);
    return start_command_run(manager, callback_id, answers_, command, variables, non_translatable, force, transform_);
}

std::vector<std::string> CLLMViewState::engine_names() const {
    std::vector<std::string> names;
    for (const LLM_ENGINE_ENTRY& engine : engines_)
        names.push_back(engine.name);
    return names;
}

bool CLLMViewState::choose_engine(int index) {
    // With two engines, indexes 0 and 1 choose one; -1 or 2 sets an empty code and returns false.
    const bool valid = index >= 0 && static_cast<std::size_t>(index) < engines_.size();
    answers_.set_current_engine(valid ? engines_[static_cast<std::size_t>(index)].code : std::string());
    return valid;
}

ENGINE_ANSWER_ROW CLLMViewState::chosen_answer() const {
    CLLMAnswers::SINGLE_ANSWER answer = answers_.single_answer();
    return {{}, std::move(answer.text), std::move(answer.error)};
}

std::vector<ENGINE_ANSWER_ROW> CLLMViewState::answer_rows() const {
    std::vector<ENGINE_ANSWER_ROW> rows;
    for (std::size_t index = 0; index < answers_.row_count(); ++index) {
        // The item is a local object, so moving its strings out takes nothing from the stored
        // answers.
        LLM_RESULT_ITEM item = answers_.row(index);
        rows.push_back({std::move(item.name), std::move(item.content), std::move(item.error)});
    }
    return rows;
}

std::string CLLMViewState::row_answer(int row) const {
    // A negative row means that no row is current; cast to an unsigned index it would become a
    // huge number.
    if (row < 0)
        return {};
    return answers_.row_answer(static_cast<std::size_t>(row)).value_or(std::string());
}

}  // namespace qelt
