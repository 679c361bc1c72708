// Group terms as entries of a project dictionary: the cached answers of the term worker for the
// term panel, and a direct lookup for pre-translation.
#include "server/project_group_client.h"

#include "project/dictionary_database.h"

namespace qelt::server {

namespace {

// Entries that came from the group term base rather than a local dictionary.
constexpr std::uint16_t group_term_entry_flag = 0x1000;
constexpr std::uint16_t term_confirmed_flag = 0x80;
constexpr std::uint32_t reviewed_id_mark = 0x80000000u;

}  // namespace

void CProjectGroupClient::add_cached_group_terms(CDynamicDictionaryDatabase& dictionary, std::string_view sentence) {
    // Copied under the lock; the user cache is read after it is released.
    const std::vector<REMOTE_TERM_RECORD> terms = cached_terms(sentence);
    std::uint32_t named_creator = 0;
    std::string creator_name;
    for (const REMOTE_TERM_RECORD& term : terms) {
        std::string note = term.note;
        if ((term.id & reviewed_id_mark) == 0) {
            if (term.creator != 0 && term.creator != named_creator) {
                named_creator = term.creator;
                creator_name = user_display_name(term.creator).value_or(std::string());
            }
            if (term.creator != 0 && !creator_name.empty())
                append_note_line(note, std::string(group_creator_label) + creator_name);
            if ((term.flags & term_confirmed_flag) == 0) append_note_line(note, group_unreviewed_note);
        }
        dictionary.insert_entry({static_cast<std::uint16_t>(term.flags | group_term_entry_flag), 0,
                                 dictionary.encode_text(term.source), term.target, std::move(note)});
    }
}

bool CProjectGroupClient::lookup_group_terms(CDynamicDictionaryDatabase& dictionary, std::string_view sentence) {
    const auto cache = term_cache();
    std::vector<REMOTE_RECORD_KEY> keys;
    if (!cache || !collect_term_list(keys, sentence, reviewed_terms_only()).empty() ||
        !fetch_term_records(keys).empty())
        return false;
    for (const auto& key : keys) {
        // Whatever version the cache holds: the list named the term.
        if (const auto record = cache->find_record(key.first))
            dictionary.add_word(record->source, record->target, true, record->part_of_speech, false);
    }
    return true;
}

}  // namespace qelt::server
