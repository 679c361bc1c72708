#pragma once
// The language-model view apart from its windows: the engines it may ask, the command chosen in
// the panel's command box, the panel's switches, and the answers of the latest run as the two
// result panes show them.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "assistant/llm_answers.h"
#include "assistant/llm_engines.h"
#include "editor/engine_answers.h"
#include "project/project_file.h"

namespace qelt {

namespace llm {
class CLLMEngineManager;
}

class CLLMViewState final : public IEngineAnswers {
public:
    // The engines in the manager's order: one empty row each, the first shown alone.
    void set_engines(std::vector<LLM_ENGINE_ENTRY> engines);
    const std::vector<LLM_ENGINE_ENTRY>& engines() const { return engines_; }

    bool enabled() const { return enabled_; }
    void set_enabled(bool on) { enabled_ = on; }
    bool multiple_mode() const { return answers_.multiple_mode(); }
    void set_multiple_mode(bool on) { answers_.set_multiple_mode(on); }
    const std::string& current_command() const { return current_command_; }
    // True when the name differs from the current one (which it then becomes).
    bool set_current_command(std::string name);
    const LLM_TRANSFORM& transform() const { return transform_; }
    std::int32_t request_id() const { return answers_.request_id(); }

    // The run of the current command (from the project's list) on the sentence the variables
    // describe: conditions checked, prompts expanded and posted to the engines of the shown pane.
    // False when it stopped before a new run began.
    bool run_command(llm::CLLMEngineManager& manager, std::int32_t callback_id, PROJECT_KIND kind,
                     const std::function<void(TEMPLATE_VARIABLES&)>& variable_provider,
                     const NON_TRANSLATABLE_TEST& non_translatable, bool force);
    // Any thread: an engine's answer; says which pane to repaint.
    ANSWER_ROUTE deliver(const std::string& code, std::int32_t request_id, const char* error, const std::string& answer) {
        return answers_.deliver(code, request_id, error, answer);
    }
    // Empties the rows' answers; their errors stay until the engine answers again.
    void clear_contents() { answers_.clear_contents(); }

    // The text a generating command makes of an answer; empty for one that makes none.
    std::string translation_of(const std::string& answer) const { return transform_.translation_of(answer); }

    std::vector<std::string> engine_names() const override;
    bool choose_engine(int index) override;
    ENGINE_ANSWER_ROW chosen_answer() const override;
    std::vector<ENGINE_ANSWER_ROW> answer_rows() const override;
    std::string row_answer(int row) const override;

private:
    std::vector<LLM_ENGINE_ENTRY> engines_;
    CLLMAnswers answers_;
    bool enabled_ = false;
    std::string current_command_;
    LLM_TRANSFORM transform_;
};

}  // namespace qelt
