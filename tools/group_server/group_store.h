#pragma once
// The store mode of the stand-in group server: groups, users, and per group a term base and a
// translation memory held in memory, with ids, versions and change stamps, answering the requests
// as the client sends them, so that tests can walk a project through real lookups.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qelt::peers {

class CGroupStore {
public:
    // Every user (account -> user id) is a member of every group (id -> name), in the role
    // `roles` gives (a translator when it gives none); the common term bases and memories that
    // groups may refer to are `common`. Requests the user's role does not allow get "403" and
    // change nothing.
    CGroupStore(std::map<std::string, std::uint32_t> users, const std::map<std::uint32_t, std::uint16_t>& roles,
                std::map<std::uint32_t, std::string> groups, std::vector<std::string> common);

    // The reply body to a request that `user_id` sent in `context` (the attached group, 0 for
    // none); empty for what the store does not know.
    std::string answer(std::uint32_t user_id, std::uint32_t context, std::string_view body);

    struct TERM {
        std::uint32_t id = 0;
        std::uint32_t version = 1;
        std::uint32_t creator = 0;
        std::uint16_t flags = 0;  // bit 7 confirmed
        std::uint16_t part_of_speech = 0;
        std::string source;
        std::string target;
        std::string note;
    };
    struct MEMORY_RECORD {
        std::uint32_t id = 0;
        std::uint32_t version = 1;
        std::uint32_t flags = 0;  // bit 31 confirmed, bits 0-30 the creator
        std::string source;
        std::string target;
        std::string note;
    };
    struct MEMBER {
        std::uint16_t role = 4;  // a translator
        std::string note;
        std::uint32_t value = 0;
    };
    // Where a group's last download block ended: the filter it passed, how many records the
    // filter passed up to there, and the id it stopped before; good while the stamp stays.
    struct DOWNLOAD_CURSOR {
        std::uint32_t stamp = 0;
        std::uint32_t member = 0;
        std::uint8_t state = 0;
        std::size_t passed = 0;
        std::uint32_t next_id = 0;
        bool ended = false;
    };
    struct GROUP {
        std::string name;
        std::string note;
        std::map<std::uint32_t, MEMBER> members;  // by user id
        std::vector<std::string> reference_dictionaries;
        std::vector<std::string> reference_memories;
        std::map<std::uint32_t, TERM> terms;  // by id
        std::map<std::uint32_t, MEMORY_RECORD> memory;
        std::uint32_t next_term_id = 1;
        std::uint32_t next_record_id = 1;
        // Every change of the term base (memory) moves its stamp on.
        std::uint32_t term_stamp = 1;
        std::uint32_t memory_stamp = 1;
        DOWNLOAD_CURSOR term_download;
        DOWNLOAD_CURSOR memory_download;
    };

private:
    std::string answer_line(std::uint32_t user_id, std::string_view line);
    std::string answer_members(std::uint32_t user_id, std::string_view verb, std::string_view fields);
    // Whether the user's role in the group allows the term-base, memory or reference-list request.
    bool permits(std::uint32_t user_id, const GROUP& group, std::string_view verb, std::string_view fields) const;
    std::string answer_names(GROUP& group, std::string_view verb, std::string_view fields);
    std::string answer_group(std::uint32_t user_id, GROUP& group, std::string_view verb, std::string_view fields);
    std::string answer_terms(std::uint32_t user_id, GROUP& group, std::string_view verb, std::string_view fields);
    std::string answer_memory(std::uint32_t user_id, GROUP& group, std::string_view verb, std::string_view fields);
    std::string user_records(std::string_view fields) const;
    std::string group_record(std::uint32_t user_id, std::uint32_t id) const;
    std::string user_name(std::uint32_t user_id) const;

    std::map<std::string, std::uint32_t> users_;
    std::map<std::uint32_t, std::string> nicknames_;
    std::map<std::uint32_t, GROUP> groups_;
    std::vector<std::string> common_;
};

}  // namespace qelt::peers
