#pragma once
// The answers a language-model view shows for the current sentence, and how one run of a
// command asks for them. Runs start on the window thread; answers arrive on the engines' workers
// and are stored here under one lock, then the window is told which presentation changed.

#include "assistant/llm_command_conditions.h"
#include "assistant/llm_engines.h"
#include "llm/llm_commands.h"
#include "project/language_variables.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qelt {

namespace llm {
class CLLMEngineManager;
}

// One engine's row in the presentation of all engines.
struct LLM_RESULT_ITEM {
    std::string code;
    std::string name;
    std::string content;  // the answer of the latest run
    std::string error;    // the error of the engine's last answer; empty when it succeeded

    bool operator==(const LLM_RESULT_ITEM&) const = default;
};

enum class ANSWER_ROUTE { dropped, single, multiple };

// What a run copies from its command to turn an answer into a translation.
struct LLM_TRANSFORM {
    bool generate_translation = false;
    std::string match_pattern;
    std::string replacement;

    // Empty when the command makes no translation or its match leaves nothing.
    std::string translation_of(const std::string& answer) const;
};

class CLLMAnswers {
public:
    // Window thread. Answers of earlier runs are dropped from here on.
    void start_run(std::int32_t request_id) { request_id_.store(request_id); }
    std::int32_t request_id() const { return request_id_.load(); }
    void set_multiple_mode(bool on) { multiple_mode_.store(on); }
    bool multiple_mode() const { return multiple_mode_.load(); }

    // Any thread: stores the answer (or the error) of the latest run where the presentation of
    // the moment shows it, and says which presentation to repaint.
    ANSWER_ROUTE deliver(const std::string& code, std::int32_t request_id, const char* error, const std::string& answer);

    // The engine shown alone; its answer and error.
    void set_current_engine(std::string code);
    std::string current_engine() const;
    struct SINGLE_ANSWER {
        std::string text;
        std::string error;
    };
    SINGLE_ANSWER single_answer() const;

    // One row per engine, contents and errors empty.
    void reset_rows(const std::vector<LLM_ENGINE_ENTRY>& engines);
    // Empties the contents; errors stay until the engine answers again.
    void clear_contents();
    std::size_t row_count() const;
    LLM_RESULT_ITEM row(std::size_t index) const;
    // The row's answer when it has one and no error.
    std::optional<std::string> row_answer(std::size_t index) const;
    std::vector<std::string> row_codes() const;

private:
    // Read by the engines' workers without the lock: written by the window thread only.
    std::atomic<std::int32_t> request_id_{0};
    std::atomic<bool> multiple_mode_{false};

    mutable std::mutex lock_;
    std::string current_engine_;
    SINGLE_ANSWER single_;
    std::vector<LLM_RESULT_ITEM> rows_;
};

// The run of a command on the current sentence, after the window cleared what it shows: checks
// the command's conditions, takes a new run id (answers of older runs are dropped from then
// on, also when nothing is sent), copies the transform and posts the expanded prompts to every
// engine of the presentation (each row's engine, or the engine shown alone), dropping this
// view's requests that have not started yet. False when it stopped before taking a new id.
bool start_command_run(llm::CLLMEngineManager& manager, std::int32_t callback_id, CLLMAnswers& answers,
                       const llm::LLM_COMMAND& command, const TEMPLATE_VARIABLES& variables,
                       const NON_TRANSLATABLE_TEST& non_translatable, bool force, LLM_TRANSFORM& transform);

}  // namespace qelt
