// The project's side of its group binding: the installed client factory, and the operations that
// ask the group for terms, memory matches and phrases or hand new terms and pairs to it.
#include "project/project_group_binding.h"

#include "project/memory_lookup.h"
#include "project/phrase_search.h"
#include "project/project_file.h"

#include <atomic>

namespace qelt {

namespace {

std::atomic<PROJECT_GROUP_CLIENT_FACTORY> installed_factory{nullptr};

constexpr std::uint32_t reviewed_mark = 0x80000000u;

}  // namespace

void install_project_group_client_factory(PROJECT_GROUP_CLIENT_FACTORY factory) { installed_factory.store(factory); }

std::unique_ptr<IProjectGroupClient> new_project_group_client(CProjectFile& project) {
    // Loaded once, so the null test and the call below use the same pointer even when another
    // thread installs or removes a factory in between.
    const PROJECT_GROUP_CLIENT_FACTORY factory = installed_factory.load();
    return factory ? factory(project) : nullptr;
}

// An empty target outweighs the count: no target with 3 hits gives 0, a target with 1 hit gives 1,
// and with 3 hits 2.
int group_exact_match_kind(std::string_view target, std::size_t hit_count) {
    if (target.empty()) return 0;
    return hit_count == 1 ? 1 : 2;
}

void append_note_line(std::string& note, std::string_view line) {
    if (!note.empty()) note += '\n';
    note += line;
}

std::string group_result_info(const GROUP_TM_RESULT& result, const IProjectGroupClient& client) {
    std::string info = result.note;
    // Either sign of review is enough to leave the unreviewed line out: a negative state, or the
    // mark in the creator field.
    if (result.review_state >= 0 && (result.creator & reviewed_mark) == 0) append_note_line(info, group_unreviewed_note);
    // The mark is cleared before the id is used: 0x80000005 is user 5, while 0x80000000 leaves 0
    // and gets no creator line, as does an id without a known name.
    if (const std::uint32_t creator = result.creator & ~reviewed_mark; creator != 0) {
        if (const std::optional<std::string> name = client.user_display_name(creator))
            append_note_line(info, std::string(group_creator_label) + *name);
    }
    return info;
}

// A window passed while the project has no client is not kept, so it has to be passed again once
// there is one.
void CProjectFile::set_group_notify_window(std::shared_ptr<platform::IMessageSink> window) {
    if (group_client) group_client->set_notify_sink(std::move(window));
}

bool CProjectFile::is_group_connected() const { return group_client && group_client->is_attached(); }

void CProjectFile::request_sentence_info(std::uint32_t job_id, std::string_view sentence) {
    if (!is_group_connected()) return;
    group_client->post_job(job_id, "get_sentence_info\n" + std::string(sentence));
}

void CProjectFile::request_tm_phrases(std::uint32_t job_id, std::string_view text) {
    // The limit counts bytes, not characters: 255 pass, 256 are dropped without a job.
    if (text.size() > max_group_phrase_request || !is_group_connected()) return;
    group_client->post_job(job_id, "search_tm_phrase\n" + std::string(text));
}

void CProjectFile::get_group_tm_matches(std::vector<CReferenceSentenceRecord>& results, std::string_view sentence) {
    results.clear();
    // Needs a client but no live connection, as it reads cached answers.
    if (!group_client) return;
    // The client hands out copies, so moving their strings into the records leaves its cache
    // intact.
    for (GROUP_TM_RESULT& found : group_client->find_cached_tm_matches(sentence)) {
        if (found.similarity < min_match_rate) continue;
        std::string info = group_result_info(found, *group_client);
        // A negative state wraps in the unsigned field, -5 to 0xFFFFFFFB, and converts back
        // unchanged.
        results.push_back({GROUP_RECORD_VALUE, static_cast<std::uint32_t>(found.review_state), std::move(found.source),
                           std::move(found.target), std::move(info), found.similarity, 0, nullptr});
    }
}

void CProjectFile::get_group_tm_phrases(std::vector<CSentencePhraseRecord>& results, std::string_view text) {
    results.clear();
    if (!group_client) return;
    for (GROUP_TM_RESULT& found : group_client->find_cached_tm_phrases(text)) {
        std::string info = group_result_info(found, *group_client);
        // Offset and length stand where a match record has its similarity and 0; phrases are not
        // held to min_match_rate.
        results.push_back({GROUP_RECORD_VALUE, static_cast<std::uint32_t>(found.review_state), std::move(found.source),
                           std::move(found.target), std::move(info), found.offset, found.length, nullptr});
    }
}

GROUP_EXACT_MATCH CProjectFile::find_group_exact_match(std::string& target, std::string_view sentence) {
    std::size_t hit_count = 0;
    // The connection test comes first because it also proves the client non-null; an error text
    // gives the same answer as no connection: not found, kind 0.
    if (!is_group_connected() || !group_client->find_exact_tm_match(target, hit_count, sentence).empty()) return {};
    return {true, group_exact_match_kind(target, hit_count)};
}

bool CProjectFile::collect_group_terms(CDynamicDictionaryDatabase& terms, std::string_view sentence) {
    // False stands for no connection as well as for a failed request.
    return is_group_connected() && group_client->lookup_group_terms(terms, sentence);
}

void CProjectFile::get_cached_group_terms(CDynamicDictionaryDatabase& terms, std::string_view text) {
    if (group_client) group_client->add_cached_group_terms(terms, text);
}

void CProjectFile::add_group_tm_record(std::string_view source, std::string_view target) {
    if (source.empty() || target.empty() || !is_group_connected()) return;
    group_client->add_translation_memory(source, target);
}

}  // namespace qelt
