#include "assistant/llm_batch.h"

#include "assistant/prompt_template.h"
#include "assistant/result_transform.h"
#include "base/task_runner.h"
#include "llm/llm_engine_manager.h"
#include "project/project_file.h"
#include "textcore/translation_notes.h"
#include "textcore/utf8.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace qelt {

namespace {

using namespace std::chrono_literals;

// How often a waiting task looks at its stop request and the clock.
constexpr auto wait_slice = 20ms;

// A record's request, ready to be posted.
struct BATCH_REQUEST {
    std::int32_t id = 0;
    std::string system_prompt;
    std::string chat_prompt;
};

// What came back for the request in flight: the answer, or an error text.
struct BATCH_ANSWER {
    std::string error;
    std::string text;
};

enum class WAIT_END { answered, stopped, timed_out };

// The task's requests at the engine manager, one in flight at a time. Between two units the
// engine's worker would sleep until the task had woken, taken the answer and posted again; on a
// busy machine each of those wake-ups waits for a processor. So the task hands the next request
// over while the current one is generated, and the callback posts it the moment a good answer
// came and no stop was asked for: the worker goes straight on to it. After an error or a stop
// nothing more is posted.
class CBatchRequests {
public:
    CBatchRequests(llm::CLLMEngineManager& manager, std::string_view engine_code, const CTaskProgress& progress)
        : manager_(manager), state_(std::make_shared<STATE>(manager, engine_code, progress)) {
        state_->callback_id = manager_.register_callback(
            [state = state_](const std::string&, std::uint32_t request_id, const char* error, const std::string& answer) {
                state->deliver(static_cast<std::int32_t>(request_id), error, answer);
            });
    }
    // Unregistering waits for a callback under way and drops a request still queued, so the
    // state is never used after the task let go of it.
    ~CBatchRequests() { manager_.unregister_callback(state_->callback_id); }
    CBatchRequests(const CBatchRequests&) = delete;
    CBatchRequests& operator=(const CBatchRequests&) = delete;

    // Posts at once; false when the manager refuses it.
    bool post(BATCH_REQUEST request) {
        const std::lock_guard guard(state_->lock);
        return state_->post(std::move(request));
    }
    // The request to post once the answer in flight came without an error.
    void post_after_answer(BATCH_REQUEST request) {
        const std::lock_guard guard(state_->lock);
        state_->next = std::move(request);
    }
    // After a good answer: posts the handed-over request unless the callback did or a stop was
    // asked for; false when the manager refused it.
    bool post_handed_over() {
        const std::lock_guard guard(state_->lock);
        if (state_->next && !state_->progress.stop_requested()) {
            BATCH_REQUEST request = std::move(*state_->next);
            state_->next.reset();
            state_->post(std::move(request));
        }
        return !state_->refused;
    }

    // Waits for the answer to the request in flight, looking at the stop request and the clock
    // every slice; the clock is read outside the lock, so that a late clock never holds up an
    // answer.
    WAIT_END wait(BATCH_ANSWER& answer) {
        const TICK started = tick_source().now();
        for (;;) {
            {
                std::unique_lock guard(state_->lock);
                if (take_answer(answer)) return WAIT_END::answered;
                if (state_->progress.stop_requested()) return WAIT_END::stopped;
                state_->arrived.wait_for(guard, wait_slice);
                if (take_answer(answer)) return WAIT_END::answered;
            }
            if (ticks_between(started, tick_source().now()) >= llm_batch_answer_wait_ms) return WAIT_END::timed_out;
        }
    }

private:
    struct STATE {
        STATE(llm::CLLMEngineManager& manager, std::string_view engine_code, const CTaskProgress& progress)
            : manager(manager), engine_code(engine_code), progress(progress) {}

        // Called with the lock held.
        bool post(BATCH_REQUEST request) {
            awaited = request.id;
            if (manager.post_request(engine_code, callback_id, request.id, std::move(request.system_prompt),
                                     std::move(request.chat_prompt), false, false))
                return true;
            awaited = 0;
            refused = true;
            return false;
        }

        // On the engine's worker, under the manager's lock.
        void deliver(std::int32_t request_id, const char* error, const std::string& text) {
            const std::lock_guard guard(lock);
            BATCH_ANSWER answer;
            if (request_id != awaited) answer.error = "Unknown";
            else if (error != nullptr) answer.error = *error != '\0' ? error : "Unknown";
            else answer.text = text;
            awaited = 0;
            const bool go_on = answer.error.empty() && next && !progress.stop_requested();
            answers.push_back(std::move(answer));
            if (go_on) {
                BATCH_REQUEST request = std::move(*next);
                next.reset();
                post(std::move(request));
            }
            arrived.notify_all();
        }

        llm::CLLMEngineManager& manager;
        const std::string engine_code;
        const CTaskProgress& progress;
        std::int32_t callback_id = 0;
        std::mutex lock;
        std::condition_variable arrived;
        std::int32_t awaited = 0;  // the request in flight, 0 when none
        bool refused = false;
        std::optional<BATCH_REQUEST> next;
        // In the order they came; the worker may answer the next request before the task took
        // the answer before it.
        std::deque<BATCH_ANSWER> answers;
    };

    bool take_answer(BATCH_ANSWER& answer) {
        if (state_->answers.empty()) return false;
        answer = std::move(state_->answers.front());
        state_->answers.pop_front();
        return true;
    }

    llm::CLLMEngineManager& manager_;
    std::shared_ptr<STATE> state_;
};

bool wants_term_list(const LLM_BATCH_SETUP& setup) {
    const CProjectTermMatcher* source = setup.term_source;
    if (setup.source_language == nullptr || source == nullptr ||
        setup.command.chat_prompt.find("{{TermList}}") == std::string::npos)
        return false;
    return source->project_dictionary != nullptr ||
           std::any_of(source->dictionaries.begin(), source->dictionaries.end(),
                       [source](const CDictionaryDatabase* dictionary) { return dictionary != &source->own_dictionary; });
}

TEMPLATE_VARIABLES record_variables(const LLM_BATCH_SETUP& setup, const CTranslationRecord& record,
                                    CBatchTermList* terms) {
    TEMPLATE_VARIABLES variables = setup.languages;
    variables["SourceSentence"] = record.source;
    if (setup.kind == LLM_BATCH_KIND::revision)
        variables["TargetSentence"] = record.target;
    if (terms != nullptr) {
        if (std::string list = terms->terms_of(record.source); !list.empty())
            variables["TermList"] = std::move(list);
    }
    return variables;
}

LLM_BATCH_OUTPUT output_of(const LLM_BATCH_SETUP& setup, std::uint32_t index, const std::string& answer) {
    const llm::LLM_COMMAND& command = setup.command;
    const std::string translation = apply_result_transform(command.match_pattern, command.replacement, answer);
    if (setup.kind == LLM_BATCH_KIND::translation)
        return {index, translation, {}};
    const bool makes_translation = (command.flags & llm::LLM_CMD_GENERATE_TRANSLATION) != 0;
    return {index, answer, makes_translation ? translation : std::string()};
}

// A record that gets a request, and the last record before it that was passed over with the bar
// moved.
struct BATCH_STEP {
    std::uint32_t index = 0;
    std::optional<std::uint32_t> passed;
    BATCH_REQUEST request;
};

// The records in order, each looked at once, ahead of the answers: the next request is ready
// before the one in flight was answered.
class CRecordWalk {
public:
    CRecordWalk(llm::CLLMEngineManager& manager, const LLM_BATCH_SETUP& setup, const CDataFile& file,
                const CTaskProgress& progress)
        : manager_(manager), setup_(setup), file_(file), progress_(progress) {
        if (wants_term_list(setup))
            terms_ = std::make_unique<CBatchTermList>(*setup.source_language, *setup.term_source);
    }

    // The next record that gets a request; none at the end or once a stop was asked for.
    std::optional<BATCH_STEP> next() {
        for (; at_ < file_.records.size() && !progress_.stop_requested(); ++at_) {
            const auto index = static_cast<std::uint32_t>(at_);
            const CTranslationRecord& record = file_.records[at_];
            const BATCH_RECORD eligibility =
                batch_record_eligibility(setup_.kind, record, revision_of(index), setup_.non_translatable);
            if (eligibility == BATCH_RECORD::skip_unmoved)
                continue;
            if (eligibility == BATCH_RECORD::process) {
                if (std::optional<BATCH_REQUEST> request = request_for(record)) {
                    ++at_;
                    return BATCH_STEP{index, std::exchange(passed_, std::nullopt), std::move(*request)};
                }
            }
            passed_ = index;
        }
        return std::nullopt;
    }

    // The last record passed over with the bar moved after the last request.
    std::optional<std::uint32_t> passed() const { return passed_; }

private:
    const REVISION_ENTRY* revision_of(std::uint32_t index) const {
        if (!file_.revisions)
            return nullptr;
        const auto found = file_.revisions->find(index);
        return found == file_.revisions->end() ? nullptr : &found->second;
    }

    // None when the chat prompt expands to nothing: such a record is passed over.
    std::optional<BATCH_REQUEST> request_for(const CTranslationRecord& record) {
        const TEMPLATE_VARIABLES variables = record_variables(setup_, record, terms_.get());
        BATCH_REQUEST request;
        request.id = manager_.next_request_id();
        request.system_prompt = expand_prompt_template(variables, setup_.command.system_prompt);
        request.chat_prompt = expand_prompt_template(variables, setup_.command.chat_prompt);
        if (request.chat_prompt.empty())
            return std::nullopt;
        return request;
    }

    llm::CLLMEngineManager& manager_;
    const LLM_BATCH_SETUP& setup_;
    const CDataFile& file_;
    const CTaskProgress& progress_;
    std::unique_ptr<CBatchTermList> terms_;
    std::size_t at_ = 0;
    std::optional<std::uint32_t> passed_;
};

}  // namespace

BATCH_RECORD batch_record_eligibility(LLM_BATCH_KIND kind, const CTranslationRecord& record,
                                      const REVISION_ENTRY* revision, const NON_TRANSLATABLE_TEST& non_translatable) {
    if (kind == LLM_BATCH_KIND::revision && (record.flags & RECORD_LOCKED))
        return BATCH_RECORD::skip_unmoved;
    if (record.flags & RECORD_TARGET_IS_SOURCE)
        return BATCH_RECORD::skip;
    if (kind == LLM_BATCH_KIND::translation) {
        if (!record.target.empty() || !record.target_tags.empty())
            return BATCH_RECORD::skip;
    } else {
        if (revision != nullptr && (!revision->first_text.empty() || !revision->revised_translation.empty()))
            return BATCH_RECORD::skip;
        if (record.target.empty())
            return BATCH_RECORD::skip;
    }
    if (non_translatable && non_translatable(utf8_to_wide_replacing(record.source)))
        return BATCH_RECORD::skip_unmoved;
    return BATCH_RECORD::process;
}

CBatchTermList::CBatchTermList(const CLanguageSupport& language, const CProjectTermMatcher& source) : matcher_(language) {
    matcher_.copy_dictionary_list(source);
}

std::string CBatchTermList::terms_of(std::string_view source) {
    matcher_.match(source, true);
    std::map<std::string, std::string> terms;
    std::string term;
    for (const auto& [span, candidates] : matcher_.matches) {
        for (const TERM_MATCH& candidate : candidates) {
            if (!(candidate.entry->flags & DICTIONARY_TERM_FLAG))
                continue;
            std::string translation = strip_bracketed_text(candidate.entry->translation_text());
            if (translation.empty())
                continue;
            candidate.dictionary->source_text(term, *candidate.entry);
            terms.try_emplace(term, std::move(translation));
        }
    }
    std::string list;
    for (const auto& [source_term, translation] : terms) {
        if (!list.empty())
            list += '\n';
        list += source_term + "(" + translation + ")";
    }
    return list;
}

std::vector<llm::LLM_COMMAND> llm_batch_commands(llm::CLLMEngineManager& manager, LLM_BATCH_KIND kind, int list) {
    std::vector<llm::LLM_COMMAND> commands;
    manager.get_commands(commands, list);
    std::erase_if(commands, [kind](const llm::LLM_COMMAND& command) {
        return command.chat_prompt.empty() ||
               (kind == LLM_BATCH_KIND::translation && !(command.flags & llm::LLM_CMD_GENERATE_TRANSLATION));
    });
    return commands;
}

LLM_BATCH_SETUP make_llm_batch_setup(const CProjectFile& project, LLM_BATCH_KIND kind, std::string engine_code,
                                     llm::LLM_COMMAND command, bool skip_non_translatable,
                                     const CProjectTermMatcher* term_source) {
    LLM_BATCH_SETUP setup;
    setup.kind = kind;
    setup.engine_code = std::move(engine_code);
    setup.command = std::move(command);
    if (skip_non_translatable)
        setup.non_translatable = project_non_translatable_test(project);
    fill_language_variables(project, setup.languages);
    setup.source_language = project.source_language_support;
    setup.term_source = term_source;
    return setup;
}

LLM_BATCH_RESULT run_llm_batch(llm::CLLMEngineManager& manager, const LLM_BATCH_SETUP& setup, const CDataFile& file,
                               CTaskProgress& progress) {
    LLM_BATCH_RESULT result;
    progress.set_total(file.records.size());
    CRecordWalk walk(manager, setup, file, progress);
    CBatchRequests requests(manager, setup.engine_code, progress);
    std::optional<BATCH_STEP> step = walk.next();
    if (step && !requests.post(std::move(step->request))) {
        result.error = LLM_BATCH_POST_REFUSED;
        return result;
    }
    while (step) {
        if (step->passed)
            progress.set_position(*step->passed);
        std::optional<BATCH_STEP> upcoming = walk.next();
        if (upcoming)
            requests.post_after_answer(std::move(upcoming->request));
        BATCH_ANSWER answer;
        const WAIT_END end = requests.wait(answer);
        if (end == WAIT_END::stopped)
            return result;
        if (end == WAIT_END::timed_out) {
            result.error = LLM_BATCH_NO_ANSWER;
            return result;
        }
        if (!answer.error.empty()) {
            result.error = LLM_BATCH_ENGINE_ERROR + answer.error;
            return result;
        }
        result.outputs.push_back(output_of(setup, step->index, answer.text));
        progress.set_position(step->index);
        if (upcoming && !requests.post_handed_over()) {
            result.error = LLM_BATCH_POST_REFUSED;
            return result;
        }
        step = std::move(upcoming);
    }
    if (walk.passed())
        progress.set_position(*walk.passed());
    return result;
}

bool apply_llm_batch_result(CProjectFile& project, CDataFile& file, LLM_BATCH_KIND kind, const LLM_BATCH_RESULT& result) {
    bool changed = false;
    for (const LLM_BATCH_OUTPUT& output : result.outputs) {
        if (output.index >= file.records.size())
            continue;
        CTranslationRecord& record = file.records[output.index];
        if (kind == LLM_BATCH_KIND::translation) {
            // An answer the command's match leaves nothing of is no translation.
            if (output.text.empty())
                continue;
            record.target = output.text;
            record.note = LLM_BATCH_ORIGIN;
            const std::unique_lock lock(project.memories_mutex);
            file.memory.add_record(record.id, record.source, record.target, "");
        } else {
            if (!file.revisions)
                continue;
            REVISION_ENTRY& entry = (*file.revisions)[output.index];
            entry.first_text = output.text;
            entry.revised_translation = output.revised;
        }
        changed = true;
    }
    if (changed)
        file.modified = true;
    return changed;
}

}  // namespace qelt
