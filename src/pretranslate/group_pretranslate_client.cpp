/*
 * Passes sentences to the group client and turns its answer into a GROUP_TM_MATCH.
 */
#include "pretranslate/group_pretranslate_client.h"

namespace qelt {

bool CGroupPretranslateClient::collect_sentence_terms(CDynamicDictionaryDatabase& terms, std::string_view sentence) {
    return client_.lookup_group_terms(terms, sentence);
}

GROUP_TM_MATCH CGroupPretranslateClient::find_exact_tm_match(std::string_view sentence) {
    std::string target;
    std::size_t hit_count = 0;
    // Detached, or with a non-empty result text, the default match is returned.
    if (!client_.is_attached() || !client_.find_exact_tm_match(target, hit_count, sentence).empty()) return {};
    // Must read target before the move below.
    const int kind = group_exact_match_kind(target, hit_count);
    return {true, kind, std::move(target)};
}

}  // namespace qelt
