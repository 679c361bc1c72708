#pragma once
// A project's binding to a group on a group server, as the project sees it. The client lives in
// the server folder above this one; it implements IProjectGroupClient and the start-up list
// installs the factory that builds one for every project. Without a factory a project has no
// client and behaves as one bound to no group.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qelt::platform {
class IMessageSink;
}

namespace qelt {

class CDynamicDictionaryDatabase;
class CProjectFile;

// Written into the notes of group answers shown beside local ones.
inline constexpr std::string_view group_unreviewed_note = "未审核";
inline constexpr std::string_view group_creator_label = "创建者: ";
// First field of the match and phrase records made from group answers.
inline constexpr std::uint32_t GROUP_RECORD_VALUE = 0x8000000;
// Longer phrase lookups are not sent to the group.
inline constexpr std::size_t max_group_phrase_request = 255;

// Posted by the group client's workers to the notify sink, with the lookup's job id (a
// std::uint32_t) as payload, when a background lookup has answers for the text of that job.
inline constexpr unsigned WM_GROUP_TERMS_READY = 3025;
inline constexpr unsigned WM_GROUP_TM_MATCHES_READY = 3026;
inline constexpr unsigned WM_GROUP_TM_PHRASES_READY = 3027;

// A cached answer of the group memory: a match (similarity) or a phrase (length and offset).
struct GROUP_TM_RESULT {
    double similarity = 0;
    std::uint32_t length = 0;
    std::uint32_t offset = 0;
    std::uint32_t creator = 0;      // bit 31 the reviewed mark, bits 0-30 the creator's user id
    std::int32_t review_state = 0;  // negative when reviewed; also the record's key
    std::string source;
    std::string target;
    std::string note;
};

// The project's group client: background lookups through a job queue, their cached answers, and
// the few synchronous group requests the project makes. Requests block for at most the request
// wait, so windows call them off their thread.
class IProjectGroupClient {
public:
    virtual ~IProjectGroupClient() = default;

    // Takes the connection of the project's server; empty, or the text for the user.
    virtual std::string connect() = 0;
    // Attaches the project to its group (connecting first); empty, or the text for the user.
    virtual std::string ensure_attached() = 0;
    // With `announce`, the workers drop their queued jobs and cached answers too.
    virtual void disconnect(bool announce) = 0;
    virtual bool is_connected() const = 0;
    // Attached to a group over a connection that is up.
    virtual bool is_attached() const = 0;

    // Queues a background job ("name\ntext"); never waits.
    virtual void post_job(std::uint32_t id, std::string text) = 0;
    // Where the ready messages of the background lookups go.
    virtual void set_notify_sink(std::shared_ptr<platform::IMessageSink> sink) = 0;
    // Copies of the cached answers for exactly this text; empty when none.
    virtual std::vector<GROUP_TM_RESULT> find_cached_tm_matches(std::string_view text) = 0;
    virtual std::vector<GROUP_TM_RESULT> find_cached_tm_phrases(std::string_view text) = 0;
    // The cached group terms of the sentence, as dictionary entries with their notes.
    virtual void add_cached_group_terms(CDynamicDictionaryDatabase& dictionary, std::string_view sentence) = 0;
    // The nickname, else the name, of a user the group knows; none when it does not.
    virtual std::optional<std::string> user_display_name(std::uint32_t user_id) const = 0;

    // Asks the group term base for the terms of the sentence and adds them; false when a request
    // failed, and then nothing was added.
    virtual bool lookup_group_terms(CDynamicDictionaryDatabase& dictionary, std::string_view sentence) = 0;
    // The target of the first exact hit with one, and the number of hits; empty or the error text.
    virtual std::string find_exact_tm_match(std::string& target, std::size_t& hit_count, std::string_view text) = 0;
    // Sent without waiting for an answer; empty, or the error text.
    virtual std::string define_term(std::string_view source, std::string_view target,
                                    std::uint16_t part_of_speech) = 0;
    virtual std::string add_translation_memory(std::string_view source, std::string_view target) = 0;
};

using PROJECT_GROUP_CLIENT_FACTORY = std::unique_ptr<IProjectGroupClient> (*)(CProjectFile& project);

// Set by the start-up list (and by tests); null removes it.
void install_project_group_client_factory(PROJECT_GROUP_CLIENT_FACTORY factory);
// The installed factory's client for the project; null when none is installed.
std::unique_ptr<IProjectGroupClient> new_project_group_client(CProjectFile& project);

// Whether the group memory has the sentence, and how many translations it offers: 0 when no hit
// has a target, 1 for one hit, 2 for several.
struct GROUP_EXACT_MATCH {
    bool found = false;
    int kind = 0;
    bool operator==(const GROUP_EXACT_MATCH&) const = default;
};
int group_exact_match_kind(std::string_view target, std::size_t hit_count);

// Appends a line to a note, with a line feed before it unless the note is empty.
void append_note_line(std::string& note, std::string_view line);
// The note shown with a group memory answer: its own note, then whether it is unreviewed and who
// made it.
std::string group_result_info(const GROUP_TM_RESULT& result, const IProjectGroupClient& client);

}  // namespace qelt
