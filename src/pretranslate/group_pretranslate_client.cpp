#include "pretranslate/group_pretranslate_client.h"

namespace qelt {

bool CGroupPretranslateClient::collect_sentence_terms(CDynamicDictionaryDatabase& terms, std::string_view sentence) {
    const auto cache = client_.term_cache();
    std::vector<server::REMOTE_RECORD_KEY> keys;
    if (!cache || !client_.collect_term_list(keys, sentence, client_.reviewed_terms_only()).empty() ||
        !client_.fetch_term_records(keys).empty())
        return false;
    for (const auto& key : keys) {
        // Whatever version the cache holds: the list named the term.
        if (const auto record = cache->find_record(key.first))
            terms.add_word(record->source, record->target, true, record->part_of_speech, false);
    }
    return true;
}

GROUP_TM_MATCH CGroupPretranslateClient::find_exact_tm_match(std::string_view sentence) {
    std::uint32_t stamp = 0;
    std::vector<server::REMOTE_TM_HIT> hits;
    if (!client_.is_attached() ||
        !client_.search_tm_database(stamp, hits, sentence, client_.reviewed_tm_only(), 1).empty())
        return {};
    std::vector<server::REMOTE_RECORD_KEY> keys;
    for (const server::REMOTE_TM_HIT& hit : hits) keys.emplace_back(hit.id, hit.version);
    const auto cache = client_.memory_cache();
    if (!cache || !client_.fetch_tm_records(keys).empty()) return {};
    GROUP_TM_MATCH match{true, 0, {}};
    for (const server::REMOTE_TM_HIT& hit : hits) {
        const auto record = cache->find_record(hit.id);
        if (record && !record->target.empty()) {
            match.translation = record->target;
            match.kind = hits.size() == 1 ? 1 : 2;
            break;
        }
    }
    return match;
}

}  // namespace qelt
