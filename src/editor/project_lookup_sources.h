#pragma once
// The lookups of a project's shown data file: the memories through the parallel memory lookup,
// the terms through a term matcher over the project's dictionaries, the matches of the
// regular-expression rules and the group terms cached for the sentence, and the group server through the project's binding, which asks nothing while the
// project has no group connection.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/sentence_lookup.h"
#include "project/project_term_matcher.h"
#include "project/tm_search_task_manager.h"

namespace qelt {

class CDataFile;
class CProjectFile;
class CRegexRuleTable;

class CProjectLookupSources final : public ILookupSources {
public:
    explicit CProjectLookupSources(CProjectFile& project, CWorkerPool& pool = CWorkerPool::shared());
    // The rules come from the given table instead of the process's.
    CProjectLookupSources(CProjectFile& project, CRegexRuleTable& rules, CWorkerPool& pool = CWorkerPool::shared());

    // The shown data file (null: none). Changed only while the lookups are stopped and idle.
    void set_data_file(const CDataFile* file) { file_ = file; }
    const CDataFile* data_file() const { return file_; }
    // Rebuilds the matchers' dictionary lists: the project dictionary (as published when a parse
    // starts), the loaded reference projects' dictionaries, the referenced term bases that hold
    // entries, and last each matcher's own dictionary of the sentence's group terms. Only while
    // idle.
    void update_dictionaries();
    // The terms of the last parse; the owner reads them only while the lookup's terms are ready.
    // Null when the project's source language has no language support.
    const CProjectTermMatcher* term_matcher() const { return terms_.get(); }
    // Window thread: the dictionary entries that span the whole word or phrase, from the same
    // dictionaries as the terms.
    std::vector<const DICTIONARY_ENTRY*> lookup_word(std::string_view word);

    void parse_terms(const std::string& text) override;
    void request_group_info(std::uint32_t id, const std::string& text) override;
    bool search_memories(std::size_t index, const MATCH_CALLBACK& report) override;
    void stop_memory_search() override;
    void cancel_memory_search() override;
    bool memory_search_finished() override;
    std::vector<CReferenceSentenceRecord> group_matches(const std::string& text) override;

private:
    // Before each parse: the matcher's own dictionary holds what the rules find in the text and
    // the group terms cached for it.
    void fill_sentence_dictionary(CDynamicDictionaryDatabase& dictionary, std::string_view text);
    // The general rules, then those of the project's pair of languages when it has one.
    void add_rule_matches(CDynamicDictionaryDatabase& dictionary, std::string_view text);

    CProjectFile& project_;
    CRegexRuleTable& rules_;
    std::atomic<const CDataFile*> file_ = nullptr;
    CTMSearchTaskManager memory_;
    std::unique_ptr<CProjectTermMatcher> terms_;
    // Looks single words up on the window thread, apart from the parse of the lookup threads.
    std::unique_ptr<CProjectTermMatcher> words_;
};

}  // namespace qelt
