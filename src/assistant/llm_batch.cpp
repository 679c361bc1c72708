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
#include <map>
#include <memory>
#include <mutex>

namespace qelt {

namespace {

using namespace std::chrono_literals;

// How often a waiting task looks at its stop request and the clock.
constexpr auto wait_slice = 20ms;

// The one request in flight, shared by the task and the engine's worker.
struct ANSWER_SLOT {
    std::mutex lock;
    std::condition_variable arrived;
    std::int32_t awaited = 0;
    bool answered = false;
    std::string error;
    std::string answer;
};

// The task's registration at the engine manager; unregistering waits for a callback under way,
// so the slot is never used after the task let go of it.
class CAnswerRegistration {
public:
    CAnswerRegistration(llm::CLLMEngineManager& manager, std::shared_ptr<ANSWER_SLOT> slot)
        : manager_(manager), slot_(std::move(slot)) {
        id_ = manager_.register_callback(
            [slot = slot_](const std::string&, std::uint32_t request_id, const char* error, const std::string& answer) {
                const std::lock_guard guard(slot->lock);
                if (static_cast<std::int32_t>(request_id) != slot->awaited)
                    slot->error = "Unknown";
                else if (error != nullptr)
                    slot->error = *error != '\0' ? error : "Unknown";
                else
                    slot->answer = answer;
                slot->answered = true;
                slot->arrived.notify_all();
            });
    }
    ~CAnswerRegistration() { manager_.unregister_callback(id_); }
    CAnswerRegistration(const CAnswerRegistration&) = delete;
    CAnswerRegistration& operator=(const CAnswerRegistration&) = delete;

    std::int32_t id() const { return id_; }

private:
    llm::CLLMEngineManager& manager_;
    std::shared_ptr<ANSWER_SLOT> slot_;
    std::int32_t id_ = 0;
};

enum class WAIT_END { answered, stopped, timed_out };

WAIT_END wait_for_answer(ANSWER_SLOT& slot, const CTaskProgress& progress) {
    const TICK started = tick_source().now();
    std::unique_lock guard(slot.lock);
    while (!slot.answered) {
        if (progress.stop_requested())
            return WAIT_END::stopped;
        if (ticks_between(started, tick_source().now()) >= llm_batch_answer_wait_ms)
            return WAIT_END::timed_out;
        slot.arrived.wait_for(guard, wait_slice);
    }
    return WAIT_END::answered;
}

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
    const std::size_t count = file.records.size();
    progress.set_total(count);
    std::unique_ptr<CBatchTermList> terms;
    if (wants_term_list(setup))
        terms = std::make_unique<CBatchTermList>(*setup.source_language, *setup.term_source);
    auto slot = std::make_shared<ANSWER_SLOT>();
    const CAnswerRegistration registration(manager, slot);
    for (std::size_t i = 0; i < count && !progress.stop_requested(); ++i) {
        const CTranslationRecord& record = file.records[i];
        const auto index = static_cast<std::uint32_t>(i);
        const REVISION_ENTRY* revision = nullptr;
        if (file.revisions) {
            if (const auto found = file.revisions->find(index); found != file.revisions->end())
                revision = &found->second;
        }
        const BATCH_RECORD eligibility = batch_record_eligibility(setup.kind, record, revision, setup.non_translatable);
        if (eligibility == BATCH_RECORD::skip_unmoved)
            continue;
        if (eligibility == BATCH_RECORD::process) {
            const TEMPLATE_VARIABLES variables = record_variables(setup, record, terms.get());
            const std::int32_t request_id = manager.next_request_id();
            std::string system_prompt = expand_prompt_template(variables, setup.command.system_prompt);
            std::string chat_prompt = expand_prompt_template(variables, setup.command.chat_prompt);
            if (!chat_prompt.empty()) {
                {
                    const std::lock_guard guard(slot->lock);
                    slot->awaited = request_id;
                    slot->answered = false;
                    slot->error.clear();
                    slot->answer.clear();
                }
                if (!manager.post_request(setup.engine_code, registration.id(), request_id, std::move(system_prompt),
                                          std::move(chat_prompt), false, false)) {
                    result.error = LLM_BATCH_POST_REFUSED;
                    return result;
                }
                const WAIT_END end = wait_for_answer(*slot, progress);
                if (end == WAIT_END::stopped)
                    return result;
                if (end == WAIT_END::timed_out) {
                    result.error = LLM_BATCH_NO_ANSWER;
                    return result;
                }
                const std::lock_guard guard(slot->lock);
                if (!slot->error.empty()) {
                    result.error = LLM_BATCH_ENGINE_ERROR + slot->error;
                    return result;
                }
                result.outputs.push_back(output_of(setup, index, slot->answer));
            }
        }
        progress.set_position(i);
    }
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
