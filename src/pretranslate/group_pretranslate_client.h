#pragma once
// Pre-translation's use of the project's group client: the group terms of a sentence into the
// run's term dictionary, and the group memory's exact match of a sentence.

#include "pretranslate/pretranslate_run.h"
#include "project/project_group_binding.h"

namespace qelt {

class CGroupPretranslateClient final : public IPretranslateGroupClient {
public:
    explicit CGroupPretranslateClient(IProjectGroupClient& client) : client_(client) {}

    bool is_connected() override { return client_.is_attached(); }
    // Adds every group term of the sentence the term cache holds; false when a request failed,
    // and then nothing was added.
    bool collect_sentence_terms(CDynamicDictionaryDatabase& terms, std::string_view sentence) override;
    // Kind 1 for one exact hit, 2 for several, 0 when no hit has a translation.
    GROUP_TM_MATCH find_exact_tm_match(std::string_view sentence) override;

private:
    IProjectGroupClient& client_;
};

}  // namespace qelt
