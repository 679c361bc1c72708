/*
 * Answers the text and binary requests of a group server from maps held in memory: users, groups
 * with their members, and each group's term base and translation memory. The entry point, answer,
 * sends one-line requests and member changes to handlers of their own; other group requests must
 * pass permits first, then go from handler to handler until one gives a reply that is not empty. A
 * change to terms or memory records must raise their stamp, which is sent to clients and tells
 * block_of whether its saved place still holds. The permission checks parse the same fields as the
 * handlers, so both must agree on the layout.
 */
#include "group_server/group_store.h"

#include "base/binary_io.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

namespace qelt::peers {

namespace {

using TERM = CGroupStore::TERM;
using MEMORY_RECORD = CGroupStore::MEMORY_RECORD;

// In a memory record bit 31 of the flags is the confirmation and the 31 bits below it are the
// creator's id: 0x80000007 is a confirmed record of user 7.
constexpr std::uint32_t confirmed_record = 0x80000000u;
// A term keeps its creator in a field of its own, so its confirmation is just bit 7 of the flags.
constexpr std::uint16_t confirmed_term = 0x80;
// The download blocks carry the part of speech in bits 0-11 and the confirmation in bit 15.
constexpr std::uint16_t transfer_confirmed = 0x8000;
constexpr std::uint16_t transfer_part_of_speech = 0x0FFF;
// The most hits a memory search returns; the client reads at most 4096.
constexpr std::size_t max_hits = 50;

// Gives 0 for text that does not start with a digit or does not fit 32 bits, since from_chars
// leaves the number alone on failure. Digits followed by other text count: "12ab" gives 12.
std::uint32_t number_of(std::string_view text) {
    std::uint32_t number = 0;
    std::from_chars(text.data(), text.data() + text.size(), number);
    return number;
}

void append_short_text(std::string& out, std::string_view text) {
    append_u16(out, static_cast<std::uint16_t>(text.size()));
    out += text;
}

// A cut-off entry gives an empty text, which callers cannot tell from a text of length 0.
std::string read_short_text(BINARY_READER& reader) {
    std::uint16_t length = 0;
    std::string_view text;
    if (!reader.read_u16(length) || !reader.read_bytes(length, text)) return {};
    return std::string(text);
}

// The bits of the double go out as two 32-bit words, the low one first; memcpy reads them without
// breaking the aliasing rules.
void append_f64(std::string& out, double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    append_u32(out, static_cast<std::uint32_t>(bits));
    append_u32(out, static_cast<std::uint32_t>(bits >> 32));
}

std::string u32_reply(std::uint32_t value) {
    std::string reply;
    append_u32(reply, value);
    return reply;
}

std::string sized_text(BINARY_READER& reader) {
    std::string_view text;
    reader.read_sized_bytes(text);
    return std::string(text);
}

// Reads until fewer than four bytes are left, so a count in front of the ids comes back as the
// first id and the caller has to drop it.
std::vector<std::uint32_t> ids_of(std::string_view fields) {
    BINARY_READER reader(fields);
    std::vector<std::uint32_t> ids;
    for (std::uint32_t id = 0; reader.read_u32(id);) ids.push_back(id);
    return ids;
}

std::string id_and_version(std::uint32_t id, std::uint32_t version) {
    std::string reply;
    append_u32(reply, id);
    append_u32(reply, version);
    return reply;
}

// Splits at whitespace only: case and punctuation stay part of a word, and a repeated word counts
// once.
std::set<std::string> words_of(std::string_view text) {
    std::istringstream words{std::string(text)};
    return {std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
}

// Shared words over all words of both, 1.0 for equal texts.
double similarity(std::string_view a, std::string_view b) {
    // Comes before the test for empty sets, so two empty texts score 1.0 and not 0.
    if (a == b) return 1.0;
    const std::set<std::string> first = words_of(a);
    const std::set<std::string> second = words_of(b);
    if (first.empty() || second.empty()) return 0;
    std::size_t shared = 0;
    for (const std::string& word : first) shared += second.count(word);
    // "red car" and "red bus" share one word of two each: 2 * 1 / 4 = 0.5. The cap at 0.99 keeps
    // 1.0 for identical texts, as "a b" and "b a" would reach it too; the exact search relies on
    // that.
    return std::min(0.99, 2.0 * static_cast<double>(shared) / static_cast<double>(first.size() + second.size()));
}

// The confirmed-only byte, then the text.
bool read_search(std::string_view fields, bool& confirmed_only, std::string_view& text) {
    // The byte must be there before fields[0] may be read. The text after it may be empty, and it
    // stays a view into the request.
    if (fields.empty()) return false;
    confirmed_only = fields[0] != 0;
    text = fields.substr(1);
    return true;
}

std::string stamped_hits(std::uint32_t stamp, std::uint32_t count, std::string_view hits) {
    return u32_reply(stamp) + u32_reply(count) + std::string(hits);
}

// These overloads hide where each record type keeps its creator and confirmation, so the templates
// below serve terms and memory records alike.
bool is_confirmed(const TERM& term) { return (term.flags & confirmed_term) != 0; }
bool is_confirmed(const MEMORY_RECORD& record) { return (record.flags & confirmed_record) != 0; }
std::uint32_t creator_of(const TERM& term) { return term.creator; }
std::uint32_t creator_of(const MEMORY_RECORD& record) { return record.flags & ~confirmed_record; }
void confirm(TERM& term) { term.flags |= confirmed_term; }
void confirm(MEMORY_RECORD& record) { record.flags |= confirmed_record; }

// The member filter (0 for everyone) and the state filter (0 all, 1 unconfirmed, 2 confirmed).
struct FILTER {
    std::uint32_t member = 0;
    std::uint8_t state = 0;

    template <typename Record>
    bool matches(const Record& record) const {
        // Both conditions have to hold. State 3, which the two-bit masks let through, passes
        // everything just as 0 does.
        if (member != 0 && creator_of(record) != member) return false;
        if (state == 1) return !is_confirmed(record);
        if (state == 2) return is_confirmed(record);
        return true;
    }
};

// Reads the member id and then one state byte, of which the low two bits count. Without that byte
// the state stays 0, which passes confirmed and unconfirmed records.
FILTER read_filter(BINARY_READER& reader) {
    FILTER filter;
    std::string_view state;
    reader.read_u32(filter.member);
    if (reader.read_bytes(1, state)) filter.state = static_cast<std::uint8_t>(state[0] & 3);
    return filter;
}

// The names of the requests that the term base and the memory answer alike.
struct COMMON_VERBS {
    std::string_view confirm;
    std::string_view remove;
    std::string_view clear;
    std::string_view statistic;
    std::string_view list;
};
constexpr COMMON_VERBS term_verbs{"confirm_term", "remove_dict_record", "clear_dict_record", "get_term_statistic",
                                  "get_dict_record_list"};
constexpr COMMON_VERBS memory_verbs{"confirm_tm_record", "remove_tm_record", "clear_tm_record", "get_tm_statistic",
                                    "get_tm_record_list"};

// One of the requests both answer alike; the empty reply when `verb` is none of them.
template <typename Record>
std::string answer_common(const COMMON_VERBS& verbs, std::map<std::uint32_t, Record>& records, std::uint32_t& stamp,
                          std::string_view verb, std::string_view argument, std::string_view fields) {
    // An empty reply means either "not my request" or "done, nothing to say". answer_group then
    // goes on to the later handlers, so none of them may act on a verb that is handled here.
    BINARY_READER reader(fields);
    if (verb == verbs.confirm || verb == verbs.remove) {
        const bool confirming = verb == verbs.confirm;
        std::uint32_t count = 0;
        reader.read_u32(count);
        // The version is read only to get past it and is not compared. The loop ends at the count
        // or at the first incomplete pair, and an unknown id is skipped but still uses up one of
        // the count.
        for (std::uint32_t id = 0, version = 0; count > 0 && reader.read_u32(id) && reader.read_u32(version); --count) {
            const auto found = records.find(id);
            if (found == records.end()) continue;
            if (!confirming) {
                records.erase(found);
            } else {
                confirm(found->second);
                ++found->second.version;
            }
        }
        // Raised once for the whole batch, even when no id was found; that makes block_of drop its
        // saved place, which may name an erased record.
        ++stamp;
        return confirming ? "200" : "";
    }
    if (verb == verbs.clear) {
        const FILTER filter = read_filter(reader);
        // Member 0 with state 0 or 3 passes every record and so empties the map.
        std::erase_if(records, [&filter](const auto& entry) { return filter.matches(entry.second); });
        ++stamp;
        return {};
    }
    if (verb == verbs.statistic) {
        const FILTER filter = read_filter(reader);
        return u32_reply(static_cast<std::uint32_t>(
            std::count_if(records.begin(), records.end(), [&filter](const auto& entry) { return filter.matches(entry.second); })));
    }
    if (verb == verbs.list) {
        FILTER filter;
        std::uint32_t limit = 0;
        reader.read_u32(filter.member);
        reader.read_u32(limit);
        // Here the state comes from the word on the request line and not from the fields: "6" is 2
        // + 4, confirmed records in the order of their source text.
        filter.state = static_cast<std::uint8_t>(number_of(argument) & 3);
        // Bit 4 of the filter word orders the list by source text instead of by id.
        std::vector<const Record*> listed;
        for (const auto& [id, record] : records)
            if (filter.matches(record)) listed.push_back(&record);
        if (number_of(argument) & 4)
            std::stable_sort(listed.begin(), listed.end(), [](const Record* a, const Record* b) { return a->source < b->source; });
        // Cut after sorting, so the limit keeps the first records of the order asked for. The
        // stable sort leaves equal sources in id order, which is how the map was walked.
        if (listed.size() > limit) listed.resize(limit);
        std::string keys;
        for (const Record* record : listed) keys += id_and_version(record->id, record->version);
        // Even an empty list gives four bytes of count, so answer_group takes the reply as final.
        return u32_reply(static_cast<std::uint32_t>(listed.size())) + keys;
    }
    return {};
}

// Stores a new record; its id and version are the reply.
template <typename Record>
std::string store_new(std::map<std::uint32_t, Record>& records, std::uint32_t& stamp, Record record) {
    // Built before the record is moved into the map. The callers take the id from a counter, so
    // the assignment adds an entry and does not replace one.
    std::string reply = id_and_version(record.id, record.version);
    records[record.id] = std::move(record);
    ++stamp;
    return reply;
}

// Changes the record whose id the fields start with; its id and new version are the reply, none
// when there is no such record.
template <typename Record, typename Edit>
std::string update_record(std::map<std::uint32_t, Record>& records, std::uint32_t& stamp, BINARY_READER& reader,
                          const Edit& edit) {
    // The id must be read first, because `edit` goes on with the same reader and takes the new
    // values from behind it. An unknown id leaves records and stamp as they were.
    std::uint32_t id = 0;
    reader.read_u32(id);
    const auto found = records.find(id);
    if (found == records.end()) return {};
    edit(found->second);
    ++found->second.version;
    ++stamp;
    return id_and_version(id, found->second.version);
}

// Download blocks: `size` records of those the filter passes, from `first` on. A block that
// follows the last one of the same download, with nothing changed since, starts where that one
// ended: a walk from the first record for every block made a download of n records take n² / size
// steps (minutes for 100,000 memory records).
template <typename Record>
std::vector<const Record*> block_of(const std::map<std::uint32_t, Record>& records, std::uint32_t stamp,
                                    const FILTER& filter, std::size_t first, std::size_t size,
                                    CGroupStore::DOWNLOAD_CURSOR& cursor) {
    // With records 1 to 5 all passing and size 2, the block from 0 holds 1 and 2 and saves passed
    // = 2, next_id = 3. The block from 2 then starts at record 3. Asking for 0 again finds more
    // passed than wanted and walks from the start.
    auto at = records.begin();
    std::size_t passed = 0;
    if (cursor.stamp == stamp && cursor.member == filter.member && cursor.state == filter.state &&
        cursor.passed <= first) {
        // The saved id is looked up with lower_bound instead of keeping an iterator, which an
        // erase could leave dangling.
        at = cursor.ended ? records.end() : records.lower_bound(cursor.next_id);
        passed = cursor.passed;
    }
    std::vector<const Record*> block;
    for (; at != records.end() && block.size() < size; ++at) {
        if (!filter.matches(at->second)) continue;
        // `passed` also counts the matches in front of `first`, so it is the position of the next
        // match in the filtered list and can be compared with a later `first`.
        if (passed++ >= first) block.push_back(&at->second);
    }
    // The saved place is the first record not yet looked at. `ended` is kept apart because the
    // next_id of 0 stored at the end could also be a real id. There is one cursor per group and
    // record kind, so downloads with different filters that alternate replace each other's place;
    // that costs a new walk but gives the same records.
    cursor = {stamp, filter.member, filter.state, passed, at == records.end() ? 0 : at->first, at == records.end()};
    return block;
}

// What each role may do; the same rules the windows follow, so a refusal here is a request the
// windows would not have offered.
constexpr std::uint16_t administrator = 1;
constexpr std::uint16_t leader = 2;
constexpr std::uint16_t reviewer = 3;
// The highest role number: answer_members refuses numbers above it, so a new role needs that check
// changed too.
constexpr std::uint16_t translator = 4;
const std::string refusal = "403";

bool leads(std::uint16_t role) { return role == administrator || role == leader; }
bool confirms(std::uint16_t role) { return leads(role) || role == reviewer; }

// Gives 0 for a user who is not in the group, which counts neither as leading nor as confirming.
std::uint16_t role_of(const CGroupStore::GROUP& group, std::uint32_t user_id) {
    const auto member = group.members.find(user_id);
    return member == group.members.end() ? 0 : member->second.role;
}

// Administrators manage the members who are not administrators.
bool manages_member(std::uint16_t role, const CGroupStore::GROUP& group, std::uint32_t member) {
    // A user outside the group has role 0 and passes, so removing one is not refused; the erase
    // then finds nothing and the reply is empty.
    return role == administrator && role_of(group, member) != administrator;
}

// Leaders delete any entry, reviewers their own, translators their own unconfirmed ones.
template <typename Record>
bool may_remove(std::uint16_t role, std::uint32_t user_id, const Record& record) {
    if (leads(role)) return true;
    if (creator_of(record) != user_id) return false;
    return role == reviewer || !is_confirmed(record);
}

// Judges the filter alone, without looking at the records. A translator has to name their own id
// and state 1, a reviewer just their own id; member 0, meaning everyone, needs a role that leads.
bool may_clear(std::uint16_t role, std::uint32_t user_id, const FILTER& filter) {
    if (leads(role)) return true;
    if (filter.member != user_id) return false;
    return role == reviewer || filter.state == 1;
}

// The owner changes an unconfirmed entry's texts, those who confirm a confirmed one's; anybody
// changes a note.
template <typename Record>
bool may_change_texts(std::uint16_t role, std::uint32_t user_id, const Record& record) {
    // The state decides which rule applies, with no exception for leaders: an unconfirmed entry of
    // another member is closed to them as well, and a translator loses their own entry once it is
    // confirmed.
    return is_confirmed(record) ? confirms(role) : creator_of(record) == user_id;
}

// Walks the same count and id-version pairs as the removal in answer_common, but before anything
// is erased, so one forbidden entry refuses the whole batch. Unknown ids do not count against it,
// since the removal skips them.
template <typename Record>
bool may_remove_all(std::uint16_t role, std::uint32_t user_id, const std::map<std::uint32_t, Record>& records,
                    BINARY_READER& reader) {
    std::uint32_t count = 0;
    reader.read_u32(count);
    for (std::uint32_t id = 0, version = 0; count > 0 && reader.read_u32(id) && reader.read_u32(version); --count) {
        const auto found = records.find(id);
        if (found != records.end() && !may_remove(role, user_id, found->second)) return false;
    }
    return true;
}

// Uploads credited to another member or marked confirmed need a role that confirms.
bool uploads_only_own_unconfirmed(std::uint32_t user_id, BINARY_READER& reader, bool terms) {
    // The steps through the fields must match those of upload_term and upload_tm_record, or the
    // check would judge other bytes than those that are stored.
    std::uint16_t count = 0;
    reader.read_u16(count);
    for (; count > 0; --count) {
        bool own_unconfirmed = false;
        if (terms) {
            std::uint16_t flags = 0;
            std::uint32_t creator = 0;
            if (!reader.read_u16(flags) || !reader.read_u32(creator)) return true;
            own_unconfirmed = (flags & transfer_confirmed) == 0 && creator == user_id;
        } else {
            std::uint32_t flags = 0;
            // The loop in upload_tm_record ends at this same failed read, so there are no further
            // records to judge.
            if (!reader.read_u32(flags)) return true;
            // One comparison tests both rules: a confirmed record has bit 31 set, so for user 7
            // the flags 0x80000007 differ from 7 just as another creator's id would.
            own_unconfirmed = flags == user_id;
        }
        if (!own_unconfirmed) return false;
        // Source, target and note are read only to bring the reader to the next entry.
        for (int text = 0; text < 3; ++text) read_short_text(reader);
    }
    return true;
}

// The body that get_tm_record and download_tm_records share. It holds no id; get_tm_record puts id
// and version in front, a download sends the body alone.
void append_record_body(std::string& out, const MEMORY_RECORD& record) {
    append_u32(out, record.flags);
    append_short_text(out, record.source);
    append_short_text(out, record.target);
    append_short_text(out, record.note);
}

}  // namespace

// Makes every user a member of every group, with the role given for their id, or translator if
// there is none. A user's role is therefore the same in all groups until set_member_info changes
// it in one of them.
CGroupStore::CGroupStore(std::map<std::string, std::uint32_t> users, const std::map<std::uint32_t, std::uint16_t>& roles,
                         std::map<std::uint32_t, std::string> groups, std::vector<std::string> common)
    : users_(std::move(users)), common_(std::move(common)) {
    for (auto& [id, name] : groups) {
        GROUP& group = groups_[id];
        group.name = std::move(name);
        // Has to go through users_, as the parameter has been moved from by now.
        for (const auto& [account, user] : users_) {
            const auto role = roles.find(user);
            group.members[user].role = role == roles.end() ? translator : role->second;
        }
    }
}

// The first line break separates the request line from the binary fields; a body without one is a
// plain line request. An unknown group, or fields too short for the language pair, gets an empty
// reply and not a refusal.
std::string CGroupStore::answer(std::uint32_t user_id, std::uint32_t context, std::string_view body) {
    const std::size_t line_end = body.find('\n');
    if (line_end == std::string_view::npos) return answer_line(user_id, body);
    const std::string_view verb = body.substr(0, line_end);
    std::string_view fields = body.substr(line_end + 1);
    // These requests do without the context: user records belong to no group, and member changes
    // carry the group id in their own fields.
    if (verb == "get_user_info") return user_records(fields);
    if (verb == "add_group_member" || verb == "set_member_info") return answer_members(user_id, verb, fields);
    const auto group = groups_.find(context);
    // Every group request carries the language pair first.
    if (group == groups_.end() || fields.size() < 4) return {};
    // Checked before anything is changed. permits gets the bare verb, while answer_group gets the
    // whole line, because the list requests carry an argument there. Both get the fields without
    // the four bytes of the language pair.
    if (!permits(user_id, group->second, verb.substr(0, verb.find(' ')), fields.substr(4))) return refusal;
    return answer_group(user_id, group->second, verb, fields.substr(4));
}

std::string CGroupStore::answer_line(std::uint32_t user_id, std::string_view line) {
    // Missing words stay empty and number_of turns them into 0, so the group lookup can be made
    // for all verbs, including those that name no group.
    std::istringstream words{std::string(line)};
    std::string verb;
    std::string argument;
    std::string second;
    words >> verb >> argument >> second;
    const auto group = groups_.find(number_of(argument));
    const bool known_group = group != groups_.end();
    if (verb == "get_group_list") {
        std::string reply = u32_reply(static_cast<std::uint32_t>(groups_.size()));
        for (const auto& [id, known] : groups_) append_u32(reply, id);
        return reply;
    }
    // The name is taken from the line and not from `argument`, which ends at the first blank. When
    // two groups have the same name, the one with the lower id answers.
    if (verb == "get_group_info" && argument.starts_with('#')) {
        for (const auto& [id, known] : groups_)
            if (known.name == line.substr(line.find('#') + 1)) return group_record(user_id, id);
        return {};
    }
    if (verb == "get_group_info") return group_record(user_id, number_of(argument));
    // Group 7 is answered with "100007". An unknown group and one the user is not in give the same
    // "401".
    if (verb == "attach_group")
        return known_group && group->second.members.contains(user_id) ? std::to_string(100000 + group->first) : "401";
    if (verb == "get_user_info") {
        const std::string name = user_name(number_of(argument));
        if (name.empty()) return {};
        const auto nickname = nicknames_.find(number_of(argument));
        return name + "\t" + (nickname == nicknames_.end() ? std::string() : nickname->second);
    }
    if (verb == "set_nickname") {
        // The nickname is the rest of the line, blanks included. Without the min, a line that ends
        // with the verb would make substr start past the end and throw.
        const std::string nickname(line.substr(std::min(line.size(), verb.size() + 1)));
        // The user's own entry is left out, so setting the same nickname again is not refused.
        for (const auto& [user, taken] : nicknames_)
            if (user != user_id && taken == nickname) return "403";
        nicknames_[user_id] = nickname;
        return {};
    }
    if (verb == "get_user_list") {
        std::string reply = u32_reply(static_cast<std::uint32_t>(users_.size()));
        for (const auto& [account, user] : users_) append_u32(reply, user);
        return reply;
    }
    // The requests below use `group`, which is the end iterator for an unknown id.
    if (!known_group) return {};
    if (verb == "get_group_member") {
        std::string reply;
        append_u16(reply, static_cast<std::uint16_t>(group->second.members.size()));
        for (const auto& [user, member] : group->second.members) {
            append_u32(reply, user);
            append_u16(reply, member.role);
            append_sized_bytes(reply, member.note);
            append_u32(reply, member.value);
        }
        return reply;
    }
    const std::uint16_t role = role_of(group->second, user_id);
    if (verb == "remove_group_member") {
        // The second word is the member to remove, the first is the group.
        if (!manages_member(role, group->second, number_of(second))) return refusal;
        return group->second.members.erase(number_of(second)) != 0 ? "200" : "";
    }
    if (verb == "set_group_comment" && leads(role)) {
        // The comment is the rest of the line, blanks included.
        const std::size_t comment = line.find(' ', verb.size() + 1);
        group->second.note = comment == std::string_view::npos ? std::string() : std::string(line.substr(comment + 1));
    }
    return {};
}

// Only decides and changes nothing. It has a reader of its own, so the handlers start again at the
// beginning of the fields.
bool CGroupStore::permits(std::uint32_t user_id, const GROUP& group, std::string_view verb,
                          std::string_view fields) const {
    const std::uint16_t role = role_of(group, user_id);
    BINARY_READER reader(fields);
    if (verb == "confirm_term" || verb == "confirm_tm_record") return confirms(role);
    if (verb == "remove_dict_record") return may_remove_all(role, user_id, group.terms, reader);
    if (verb == "remove_tm_record") return may_remove_all(role, user_id, group.memory, reader);
    if (verb == "clear_dict_record" || verb == "clear_tm_record") return may_clear(role, user_id, read_filter(reader));
    if (verb == "upload_term" || verb == "upload_tm_record")
        return confirms(role) || uploads_only_own_unconfirmed(user_id, reader, verb == "upload_term");
    if (verb.starts_with("add_ref_") || verb.starts_with("remove_ref_")) return leads(role);
    std::uint32_t id = 0;
    if (verb == "update_term" && reader.read_u32(id) && group.terms.contains(id)) {
        const TERM& term = group.terms.at(id);
        std::uint16_t part_of_speech = 0;
        reader.read_u16(part_of_speech);
        // Only the target is compared, since the request carries no new source. With an unchanged
        // target the request passes for anybody, which is how notes stay open to all.
        return sized_text(reader) == term.target || may_change_texts(role, user_id, term);
    }
    if (verb == "update_tm_record" && reader.read_u32(id) && group.memory.contains(id)) {
        const MEMORY_RECORD& record = group.memory.at(id);
        const std::string source = sized_text(reader);
        const std::string target = sized_text(reader);
        // Source and target must both be unchanged for a pure note change, because this request
        // can replace either.
        return (source == record.source && target == record.target) || may_change_texts(role, user_id, record);
    }
    // Lookups, downloads and additions end up here; additions need no check of the creator because
    // the handlers enter the caller. An update of an unknown id passes too, and update_record
    // answers it with nothing.
    return true;
}

// The fields start with the group id, which takes the place of the context, and no language pair
// comes before it.
std::string CGroupStore::answer_members(std::uint32_t user_id, std::string_view verb, std::string_view fields) {
    BINARY_READER reader(fields);
    std::uint32_t group_id = 0;
    reader.read_u32(group_id);
    const auto group = groups_.find(group_id);
    if (group == groups_.end()) return {};
    auto& members = group->second.members;
    if (role_of(group->second, user_id) != administrator) return refusal;
    if (verb == "add_group_member") {
        std::uint32_t count = 0;
        reader.read_u32(count);
        // try_emplace leaves the role and note of somebody who is a member already as they are.
        for (std::uint32_t user = 0; count > 0 && reader.read_u32(user); --count) members.try_emplace(user);
        return "200";
    }
    std::uint32_t user = 0;
    reader.read_u32(user);
    const auto member = members.find(user);
    if (member == members.end()) return {};
    std::uint16_t role = 0;
    reader.read_u16(role);
    // Nobody is made an administrator, and administrators are not changed.
    if (member->second.role == administrator || role == administrator || role > translator) return refusal;
    member->second.role = role;
    // The note follows the role in the fields and is read only after the role was accepted, so a
    // refusal changes neither.
    member->second.note = sized_text(reader);
    return "200";
}

// The last handler of the chain, so its empty reply is the final one for a verb that no handler
// knows. The common names are one list, sent for dictionaries and memories alike.
std::string CGroupStore::answer_names(GROUP& group, std::string_view verb, std::string_view fields) {
    const auto name_list = [](const std::vector<std::string>& names) {
        std::string reply = u32_reply(static_cast<std::uint32_t>(names.size()));
        for (const std::string& name : names) append_sized_bytes(reply, name);
        return reply;
    };
    if (verb == "get_common_dictionary_list" || verb == "get_common_tm_database_list") return name_list(common_);
    // "dict" in the verb picks the dictionaries, and every other verb gets the memories, so a new
    // dictionary request needs "dict" in its name.
    auto& names = verb.find("dict") != std::string_view::npos ? group.reference_dictionaries : group.reference_memories;
    if (verb == "get_ref_dict_list" || verb == "get_ref_tm_database_list") return name_list(names);
    if (verb == "add_ref_dict" || verb == "add_ref_tm_database") {
        BINARY_READER reader(fields);
        std::uint32_t count = 0;
        reader.read_u32(count);
        for (; count > 0; --count) {
            const std::string name = sized_text(reader);
            // A name on the list already is skipped, and new ones go to the end, so the list keeps
            // the order in which names were added.
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        }
    }
    // The whole of the fields is the name, without a count or length, unlike the request that adds
    // names. An unknown name changes nothing.
    if (verb == "remove_ref_dict" || verb == "remove_ref_tm_database") std::erase(names, std::string(fields));
    return {};
}

// The map is keyed by account name, so finding an id means going through it. Callers take an empty
// name as "no such user".
std::string CGroupStore::user_name(std::uint32_t user_id) const {
    for (const auto& [name, user] : users_)
        if (user == user_id) return name;
    return {};
}

std::string CGroupStore::user_records(std::string_view fields) const {
    std::vector<std::uint32_t> ids = ids_of(fields);
    if (!ids.empty()) ids.erase(ids.begin());  // the count
    // The records are collected first because the count in front covers only the ids that were
    // found.
    std::string records;
    std::uint16_t count = 0;
    for (const std::uint32_t id : ids) {
        const std::string name = user_name(id);
        if (name.empty()) continue;
        const auto nickname = nicknames_.find(id);
        append_u32(records, id);
        append_sized_bytes(records, name);
        append_sized_bytes(records, nickname == nicknames_.end() ? std::string() : nickname->second);
        ++count;
    }
    std::string reply;
    append_u16(reply, count);
    return reply + records;
}

// Somebody outside the group gets the record too, with 0 for their role.
std::string CGroupStore::group_record(std::uint32_t user_id, std::uint32_t id) const {
    const auto group = groups_.find(id);
    if (group == groups_.end()) return {};
    const auto member = group->second.members.find(user_id);
    std::string reply = u32_reply(id);
    append_sized_bytes(reply, group->second.name);
    append_u16(reply, member == group->second.members.end() ? 0 : member->second.role);
    append_sized_bytes(reply, group->second.note);
    return reply;
}

std::string CGroupStore::answer_group(std::uint32_t user_id, GROUP& group, std::string_view line,
                                      std::string_view fields) {
    // "get_dict_record_list" and "get_tm_record_list" carry the filter word on their line.
    const std::size_t space = line.find(' ');
    const std::string_view verb = line.substr(0, space);
    const std::string_view argument = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    // The order of the handlers does not matter as long as each verb belongs to one of them. One
    // that did its work but replies with nothing, as an upload does, lets the request run on
    // through the rest.
    if (std::string reply = answer_common(term_verbs, group.terms, group.term_stamp, verb, argument, fields); !reply.empty())
        return reply;
    if (std::string reply = answer_common(memory_verbs, group.memory, group.memory_stamp, verb, argument, fields); !reply.empty())
        return reply;
    if (std::string reply = answer_terms(user_id, group, verb, fields); !reply.empty()) return reply;
    if (std::string reply = answer_memory(user_id, group, verb, fields); !reply.empty()) return reply;
    return answer_names(group, verb, fields);
}

std::string CGroupStore::answer_terms(std::uint32_t user_id, GROUP& group, std::string_view verb,
                                      std::string_view fields) {
    BINARY_READER reader(fields);
    if (verb == "add_term" || verb == "define_term") {
        // The id is taken before the search for a held term, so a repeated term leaves a gap in
        // the ids. It gets the id and version of the held entry, whose part of speech and note
        // stay, and the stamp does not move.
        TERM term{group.next_term_id++, 1, user_id, 0, 0, {}, {}, {}};
        term.source = sized_text(reader);
        // The two requests order their fields differently: add_term sends source, part of speech,
        // target and note, while define_term sends source, target and part of speech and has no
        // note.
        if (verb == "add_term") reader.read_u16(term.part_of_speech);
        term.target = sized_text(reader);
        if (verb == "add_term") term.note = sized_text(reader);
        else reader.read_u16(term.part_of_speech);
        // A term the base holds already is answered with that entry.
        for (const auto& [id, held] : group.terms)
            if (held.source == term.source && held.target == term.target) return id_and_version(id, held.version);
        return store_new(group.terms, group.term_stamp, std::move(term));
    }
    if (verb == "update_term") {
        // The fields hold no source text, so a term keeps the one it was stored with; its creator
        // and confirmation stay as well.
        return update_record(group.terms, group.term_stamp, reader, [&reader](TERM& term) {
            reader.read_u16(term.part_of_speech);
            term.target = sized_text(reader);
            term.note = sized_text(reader);
        });
    }
    // Looks for each term inside the given text, the other way round from search_tm_phrase. It
    // compares bytes without regard to word limits, so "art" is found in "start".
    if (verb == "collect_word_list" || verb == "collect_term_list") {
        bool confirmed_only = false;
        std::string_view text;
        if (!read_search(fields, confirmed_only, text)) return {};
        std::string pairs;
        std::uint32_t count = 0;
        for (const auto& [id, term] : group.terms) {
            if ((confirmed_only && !is_confirmed(term)) || text.find(term.source) == std::string_view::npos) continue;
            pairs += id_and_version(id, term.version);
            ++count;
        }
        const std::string list = u32_reply(count) + pairs;
        // Only the word list starts with the stamp; the term list starts with its count.
        return verb == "collect_word_list" ? u32_reply(group.term_stamp) + list : list;
    }
    if (verb == "get_dict_record") {
        std::string records;
        // Unknown ids are left out without a mark and no count is sent, so each record carries its
        // id to be matched by.
        for (const std::uint32_t id : ids_of(fields)) {
            const auto found = group.terms.find(id);
            if (found == group.terms.end()) continue;
            const TERM& term = found->second;
            records += id_and_version(term.id, term.version);
            append_u32(records, term.creator);
            append_u16(records, term.flags);
            append_u16(records, term.part_of_speech);
            append_short_text(records, term.source);
            append_short_text(records, term.target);
            append_short_text(records, term.note);
        }
        return records;
    }
    if (verb == "get_last_dict_updated") return u32_reply(group.term_stamp);
    if (verb == "download_term") {
        std::uint32_t index = 0;
        std::uint16_t size = 0;
        reader.read_u32(index);
        reader.read_u16(size);
        const FILTER filter = read_filter(reader);
        std::string reply = u32_reply(index);
        // The index counts blocks: index 3 with size 100 starts at record 300. It is widened
        // before multiplying, so that a 64-bit size_t keeps a product that 32 bits would wrap.
        for (const TERM* term : block_of(group.terms, group.term_stamp, filter, std::size_t{index} * size, size,
                                             group.term_download)) {
            // The part of speech is cut to its 12 bits, so that a stray high bit cannot be taken
            // for the confirmation; upload_term splits the word in the same way.
            append_u16(reply, static_cast<std::uint16_t>((term->part_of_speech & transfer_part_of_speech) |
                                                         (is_confirmed(*term) ? transfer_confirmed : 0)));
            append_u32(reply, term->creator);
            append_short_text(reply, term->source);
            append_short_text(reply, term->target);
            append_short_text(reply, term->note);
        }
        return reply;
    }
    if (verb == "upload_term") {
        std::uint16_t count = 0;
        reader.read_u16(count);
        // Each term gets a new id and version 1, and unlike add_term there is no search for one
        // already held. The loop ends early when no further flags word can be read.
        for (std::uint16_t flags = 0; count > 0 && reader.read_u16(flags); --count) {
            TERM term{group.next_term_id++, 1, 0, 0, static_cast<std::uint16_t>(flags & transfer_part_of_speech),
                      {}, {}, {}};
            if ((flags & transfer_confirmed) != 0) confirm(term);
            reader.read_u32(term.creator);
            term.source = read_short_text(reader);
            term.target = read_short_text(reader);
            term.note = read_short_text(reader);
            group.terms[term.id] = term;
        }
        // One step for the whole upload, after the last term is stored.
        ++group.term_stamp;
    }
    return {};
}

std::string CGroupStore::answer_memory(std::uint32_t user_id, GROUP& group, std::string_view verb,
                                       std::string_view fields) {
    BINARY_READER reader(fields);
    if (verb == "add_tm_record" || verb == "add_translation_memory") {
        // Clearing bit 31 makes sure that a new record starts unconfirmed, whatever the user id.
        // Equal records are not merged here, as add_term does with terms.
        MEMORY_RECORD record{group.next_record_id++, 1, user_id & ~confirmed_record, {}, {}, {}};
        record.source = sized_text(reader);
        record.target = sized_text(reader);
        if (verb == "add_tm_record") record.note = sized_text(reader);
        return store_new(group.memory, group.memory_stamp, std::move(record));
    }
    if (verb == "update_tm_record") {
        // The flags are left alone, so the record keeps its creator and its confirmation.
        return update_record(group.memory, group.memory_stamp, reader, [&reader](MEMORY_RECORD& record) {
            record.source = sized_text(reader);
            record.target = sized_text(reader);
            record.note = sized_text(reader);
        });
    }
    if (verb == "search_tm_phrase") {
        bool confirmed_only = false;
        std::string_view text;
        // An empty phrase would be found at position 0 of every record, so it is not searched for.
        if (!read_search(fields, confirmed_only, text) || text.empty()) return {};
        std::string hits;
        std::uint32_t count = 0;
        for (const auto& [id, record] : group.memory) {
            const std::size_t at = record.source.find(text);
            // Stops at 50 hits, which are those with the lowest ids, as the map is walked in id
            // order.
            if (count == max_hits) break;
            if ((confirmed_only && !is_confirmed(record)) || at == std::string::npos) continue;
            // A hit is the length and byte position of the phrase, then version and id, in the
            // reverse order of id_and_version. Only the first place in a record is reported.
            append_u32(hits, static_cast<std::uint32_t>(text.size()));
            append_u32(hits, static_cast<std::uint32_t>(at));
            append_u32(hits, record.version);
            append_u32(hits, id);
            ++count;
        }
        return stamped_hits(group.memory_stamp, count, hits);
    }
    if (verb == "search_tm_database") {
        bool confirmed_only = false;
        std::string_view rest;
        if (!read_search(fields, confirmed_only, rest) || rest.empty()) return {};
        // The byte after the confirmed-only byte selects the search: 1 in its low two bits asks
        // for equal texts only, anything else for similar ones.
        const bool exact = (rest[0] & 3) == 1;
        const std::string_view text = rest.substr(1);
        std::vector<std::pair<double, const MEMORY_RECORD*>> found;
        for (const auto& [id, record] : group.memory) {
            const double score = similarity(text, record.source);
            // One shared word between texts of three and four words gives 2 / 7, about 0.29, and
            // is dropped; between two texts of three words it gives 0.33 and stays.
            if ((confirmed_only && !is_confirmed(record)) || (exact && score < 1.0) || score < 0.3) continue;
            found.emplace_back(score, &record);
        }
        // The best first, so that the cut at the limit keeps them.
        std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        // Records with equal scores are still in id order after the stable sort, so at the limit
        // the lower ids stay.
        found.resize(std::min(found.size(), max_hits));
        std::string hits;
        for (const auto& [score, record] : found) {
            append_f64(hits, score);
            hits += id_and_version(record->id, record->version);
        }
        return stamped_hits(group.memory_stamp, static_cast<std::uint32_t>(found.size()), hits);
    }
    if (verb == "get_tm_record") {
        std::string records;
        for (const std::uint32_t id : ids_of(fields)) {
            const auto found = group.memory.find(id);
            if (found == group.memory.end()) continue;
            records += id_and_version(id, found->second.version);
            append_record_body(records, found->second);
        }
        return records;
    }
    if (verb == "get_last_tm_updated") return u32_reply(group.memory_stamp);
    if (verb == "download_tm_records") {
        std::uint32_t position = 0;
        std::uint16_t size = 0;
        reader.read_u32(position);
        reader.read_u16(size);
        const FILTER filter = read_filter(reader);
        const auto block = block_of(group.memory, group.memory_stamp, filter, position, size, group.memory_download);
        // The reply starts with the position for the next request: 200 with a block of 40 records
        // gives 240. Here the position counts records, where download_term counts blocks.
        std::string reply = u32_reply(position + static_cast<std::uint32_t>(block.size()));
        for (const MEMORY_RECORD* record : block) append_record_body(reply, *record);
        return reply;
    }
    if (verb == "upload_tm_record") {
        std::uint16_t count = 0;
        reader.read_u16(count);
        for (std::uint32_t flags = 0; count > 0 && reader.read_u32(flags); --count) {
            // The flags are stored as sent, with creator and confirmation in one word; permits has
            // already settled whether this user may set them.
            MEMORY_RECORD record{group.next_record_id++, 1, flags, {}, {}, {}};
            record.source = read_short_text(reader);
            record.target = read_short_text(reader);
            record.note = read_short_text(reader);
            group.memory[record.id] = record;
        }
        ++group.memory_stamp;
    }
    return {};
}

}  // namespace qelt::peers
