#pragma once
// Batch translation and batch revision of the current document by a language model: the question
// of engine and command, the run under the progress window, and the results written back.

#include "assistant/llm_batch.h"
#include "assistant/llm_engines.h"

#include <wx/dialog.h>

#include <vector>

class wxCheckBox;
class wxChoice;

namespace qelt {

class CDataFile;
class CProjectFile;
class CProjectTermMatcher;

inline constexpr int ID_BATCH_ENGINE_LIST = 10001;
inline constexpr int ID_BATCH_COMMAND_LIST = 10002;
inline constexpr int ID_BATCH_SKIP_NON_TRANSLATABLE = 10003;

inline constexpr const char* LLM_NO_ENGINE = "没有可用的大语言模型。";
inline constexpr const char* LLM_NO_TRANSLATION_COMMAND = "没有可用的翻译指令。";
inline constexpr const char* LLM_NO_REVISION_COMMAND = "没有可用的审核指令。";

// Which engine and which command a batch run uses; the first of each starts selected and
// "忽略非译成分" starts ticked.
class CLLMBatchOptionsDlg final : public wxDialog {
public:
    CLLMBatchOptionsDlg(wxWindow* parent, LLM_BATCH_KIND kind, const std::vector<LLM_ENGINE_ENTRY>& engines,
                        const std::vector<llm::LLM_COMMAND>& commands);

    std::size_t engine_index() const { return engine_index_; }
    std::size_t command_index() const { return command_index_; }
    bool skip_non_translatable() const { return skip_non_translatable_; }

private:
    void on_ok(wxCommandEvent& event);

    wxChoice* engines_;
    wxChoice* commands_;
    wxCheckBox* skip_;
    std::size_t engine_index_ = 0;
    std::size_t command_index_ = 0;
    bool skip_non_translatable_ = true;
};

// Runs the command over the document: asks for engine and command, runs under the progress
// window, then writes what was answered into the document (marked modified) and shows an error
// that ended the run early. True when the document changed. The term matcher (may be null) gives
// the term bases of "TermList". The caller stops the lookups of the document first.
bool run_llm_batch_translation(wxWindow* owner, CProjectFile& project, CDataFile& file, const CProjectTermMatcher* terms);
// The same for a proofreading project's review texts and revised translations.
bool run_llm_batch_revision(wxWindow* owner, CProjectFile& project, CDataFile& file, const CProjectTermMatcher* terms);

}  // namespace qelt
