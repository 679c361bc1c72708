#pragma once
// Batch translation and batch revision of a document by a language model: one command run on
// every eligible record, one request at a time. The task builds its results off the window
// thread; the window thread writes them into the document after the task has returned.

#include "assistant/llm_command_conditions.h"
#include "base/tick_source.h"
#include "llm/llm_commands.h"
#include "project/data_file.h"
#include "project/language_variables.h"
#include "project/project_term_matcher.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qelt {

class CLanguageSupport;
class CProjectFile;
class CTaskProgress;

namespace llm {
class CLLMEngineManager;
}

enum class LLM_BATCH_KIND { translation, revision };

// How long the task waits for one answer, on the process's tick source.
inline constexpr TICK llm_batch_answer_wait_ms = 60'000;

inline constexpr const char* LLM_BATCH_POST_REFUSED = "大语言模型无法接受请求。";
inline constexpr const char* LLM_BATCH_NO_ANSWER = "大语言模型在60秒内没有回答。";
// Goes before the engine's own error text, which is often not in Chinese.
inline constexpr const char* LLM_BATCH_ENGINE_ERROR = "大语言模型返回错误：";
inline constexpr const char* LLM_BATCH_ORIGIN = "LLM";

// What a run does with a record: send it, pass over it, or pass over it without moving the bar.
enum class BATCH_RECORD { process, skip, skip_unmoved };

// Translation takes records without a translation (no target text, no target codes, not marked as
// translated by their source); revision takes unlocked translated records whose revision entry
// holds no review text and no revised translation. Non-translatable sources are passed over last.
BATCH_RECORD batch_record_eligibility(LLM_BATCH_KIND kind, const CTranslationRecord& record,
                                      const REVISION_ENTRY* revision, const NON_TRANSLATABLE_TEST& non_translatable);

// The terms found in a source that the prompts' "TermList" shows: one line "term(translation)"
// per source term in byte order, the first term base that has a term giving its translation;
// translations made only of bracketed notes are left out.
class CBatchTermList {
public:
    // Searches the term bases of the source matcher, without its own dictionary.
    CBatchTermList(const CLanguageSupport& language, const CProjectTermMatcher& source);
    // Empty when no term was found.
    std::string terms_of(std::string_view source);

private:
    CProjectTermMatcher matcher_;
};

struct LLM_BATCH_SETUP {
    LLM_BATCH_KIND kind = LLM_BATCH_KIND::translation;
    std::string engine_code;
    llm::LLM_COMMAND command;
    // Empty: non-translatable sources are sent like any other.
    NON_TRANSLATABLE_TEST non_translatable;
    // The project's four language names.
    TEMPLATE_VARIABLES languages;
    // The matcher whose term bases "TermList" searches (its own dictionary left out), and the
    // language it matches in; term lists are made only when the chat prompt names
    // "{{TermList}}" and there is such a term base.
    const CLanguageSupport* source_language = nullptr;
    const CProjectTermMatcher* term_source = nullptr;
};

struct LLM_BATCH_OUTPUT {
    std::uint32_t index = 0;
    std::string text;     // the translation, or the review text
    std::string revised;  // revision: the revised translation, empty when the command makes none
};

struct LLM_BATCH_RESULT {
    std::vector<LLM_BATCH_OUTPUT> outputs;
    // Why the run ended early; empty when it went through or was stopped.
    std::string error;
};

// The commands a run offers: those of the list with a chat prompt; for translation only those
// that make translations.
std::vector<llm::LLM_COMMAND> llm_batch_commands(llm::CLLMEngineManager& manager, LLM_BATCH_KIND kind, int list);

// The setup of a run over the project: its languages, its rule table's non-translatable test
// (when asked for) and the term bases of the work panel's matcher (may be null).
LLM_BATCH_SETUP make_llm_batch_setup(const CProjectFile& project, LLM_BATCH_KIND kind, std::string engine_code,
                                     llm::LLM_COMMAND command, bool skip_non_translatable,
                                     const CProjectTermMatcher* term_source);

// The task: reads the file's records (nothing else may change them meanwhile) and asks the engine
// for each eligible one, waiting for each answer. Ends early on a stop request, a refused request,
// an error of the engine or an answer that does not come in time. Progress is records gone
// through out of the record count.
LLM_BATCH_RESULT run_llm_batch(llm::CLLMEngineManager& manager, const LLM_BATCH_SETUP& setup, const CDataFile& file,
                               CTaskProgress& progress);

// Window thread, after the task: writes the outputs into the file ("LLM" as the origin of a
// translation; revision entries keep their messages) and marks it modified when anything was
// written. True then.
bool apply_llm_batch_result(CProjectFile& project, CDataFile& file, LLM_BATCH_KIND kind, const LLM_BATCH_RESULT& result);

}  // namespace qelt
