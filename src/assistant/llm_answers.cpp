/*
 * Holds the answers of the current run for a view and starts new runs. start_command_run stores a
 * fresh request id and posts one request per engine; the answers come back through deliver, which
 * checks them against that id and writes either the single answer or the matching engine's row.
 * Readers get copies made under the same lock, so nothing they hold changes when a later answer
 * arrives.
 */
#include "assistant/llm_answers.h"

#include "assistant/prompt_template.h"
#include "assistant/result_transform.h"
#include "llm/llm_engine_manager.h"

#include <algorithm>

namespace qelt {

std::string LLM_TRANSFORM::translation_of(const std::string& answer) const {
    if (!generate_translation)
        return {};
    return apply_result_transform(match_pattern, replacement, answer);
}

ANSWER_ROUTE CLLMAnswers::deliver(const std::string& code, std::int32_t request_id, const char* error,
                                  const std::string& answer) {
    // Needs no lock because the id is atomic. With run 8 current, a late answer of run 7 ends here
    // and leaves the stored texts alone.
    if (request_id != request_id_.load())
        return ANSWER_ROUTE::dropped;
    const bool multiple = multiple_mode_.load();
    const std::lock_guard guard(lock_);
    if (!multiple) {
        // Another engine's answer can still arrive after the view switched engines, so the code
        // must match too.
        if (code != current_engine_)
            return ANSWER_ROUTE::dropped;
        single_.text = answer;
        single_.error = error != nullptr ? error : "";
        return ANSWER_ROUTE::single;
    }
    const auto row = std::find_if(rows_.begin(), rows_.end(), [&](const LLM_RESULT_ITEM& item) { return item.code == code; });
    if (row == rows_.end())
        return ANSWER_ROUTE::dropped;
    // An error leaves the row's earlier content in place; row_answer withholds it for as long as
    // the error text is non-empty.
    if (error != nullptr) {
        row->error = error;
    } else {
        row->error.clear();
        row->content = answer;
    }
    return ANSWER_ROUTE::multiple;
}

void CLLMAnswers::set_current_engine(std::string code) {
    const std::lock_guard guard(lock_);
    current_engine_ = std::move(code);
}

std::string CLLMAnswers::current_engine() const {
    const std::lock_guard guard(lock_);
    return current_engine_;
}

CLLMAnswers::SINGLE_ANSWER CLLMAnswers::single_answer() const {
    const std::lock_guard guard(lock_);
    return single_;
}

void CLLMAnswers::reset_rows(const std::vector<LLM_ENGINE_ENTRY>& engines) {
    const std::lock_guard guard(lock_);
    rows_.clear();
    for (const LLM_ENGINE_ENTRY& engine : engines) rows_.push_back({engine.code, engine.name, {}, {}});
}

void CLLMAnswers::clear_contents() {
    const std::lock_guard guard(lock_);
    for (LLM_RESULT_ITEM& row : rows_) row.content.clear();
}

std::size_t CLLMAnswers::row_count() const {
    const std::lock_guard guard(lock_);
    return rows_.size();
}

LLM_RESULT_ITEM CLLMAnswers::row(std::size_t index) const {
    const std::lock_guard guard(lock_);
    // The rows may have been reset since the caller asked for row_count, as each call locks
    // separately; an index past the end gives a blank row.
    return index < rows_.size() ? rows_[index] : LLM_RESULT_ITEM{};
}

std::optional<std::string> CLLMAnswers::row_answer(std::size_t index) const {
    const std::lock_guard guard(lock_);
    // A row without an error whose answer has not come yet gives an empty string, not nullopt.
    if (index >= rows_.size() || !rows_[index].error.empty())
        return std::nullopt;
    return rows_[index].content;
}

std::vector<std::string> CLLMAnswers::row_codes() const {
    const std::lock_guard guard(lock_);
    std::vector<std::string> codes;
    for (const LLM_RESULT_ITEM& row : rows_) codes.push_back(row.code);
    return codes;
}

bool start_command_run(llm::CLLMEngineManager& manager, std::int32_t callback_id, CLLMAnswers& answers,
                       const llm::LLM_COMMAND& command, const TEMPLATE_VARIABLES& variables,
                       const NON_TRANSLATABLE_TEST& non_translatable, bool force, LLM_TRANSFORM& transform) {
    // Tested before start_run, so a refused command keeps the old id and answers to the earlier
    // run are still accepted.
    if (command.chat_prompt.empty() || !command_runs_on_sentence(command, variables, non_translatable))
        return false;
    // The id must be stored before the first post, or deliver would drop a fast answer as foreign.
    answers.start_run(manager.next_request_id());
    transform = {(command.flags & llm::LLM_CMD_GENERATE_TRANSLATION) != 0, command.match_pattern, command.replacement};
    const std::string system_prompt = expand_prompt_template(variables, command.system_prompt);
    const std::string chat_prompt = expand_prompt_template(variables, command.chat_prompt);
    if (chat_prompt.empty())
        return true;
    // Codes are copied out first, so post_request runs without the lock that deliver takes on the
    // workers. With no rows or no current engine the list stays empty and nothing is posted.
    std::vector<std::string> codes;
    if (answers.multiple_mode())
        codes = answers.row_codes();
    else if (std::string engine = answers.current_engine(); !engine.empty())
        codes.push_back(std::move(engine));
    for (const std::string& code : codes)
        manager.post_request(code, callback_id, answers.request_id(), system_prompt, chat_prompt, force, true);
    return true;
}

}  // namespace qelt
