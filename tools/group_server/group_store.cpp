#include "group_server/group_store.h"

#include "base/binary_io.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>
#include <sstream>

namespace qelt::peers {

namespace {

constexpr std::uint32_t confirmed_record = 0x80000000u;
constexpr std::uint16_t confirmed_term = 0x80;
// The most hits a memory search returns; the client reads at most 4096.
constexpr std::size_t max_hits = 50;

void append_short_text(std::string& out, std::string_view text) {
    append_u16(out, static_cast<std::uint16_t>(text.size()));
    out += text;
}

void append_f64(std::string& out, double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    append_u32(out, static_cast<std::uint32_t>(bits));
    append_u32(out, static_cast<std::uint32_t>(bits >> 32));
}

std::string sized_text(BINARY_READER& reader) {
    std::string_view text;
    reader.read_sized_bytes(text);
    return std::string(text);
}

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

std::set<std::string> words_of(std::string_view text) {
    std::istringstream words{std::string(text)};
    return {std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
}

// Shared words over all words of both, 1.0 for equal texts.
double similarity(std::string_view a, std::string_view b) {
    if (a == b) return 1.0;
    const std::set<std::string> first = words_of(a);
    const std::set<std::string> second = words_of(b);
    if (first.empty() || second.empty()) return 0;
    std::size_t shared = 0;
    for (const std::string& word : first) shared += second.count(word);
    return std::min(0.99, 2.0 * static_cast<double>(shared) / static_cast<double>(first.size() + second.size()));
}

std::string stamped_hits(std::uint32_t stamp, std::uint32_t count, std::string_view hits) {
    std::string reply;
    append_u32(reply, stamp);
    append_u32(reply, count);
    return reply + std::string(hits);
}

// The confirmed-only byte, then the text.
bool read_search(std::string_view fields, bool& confirmed_only, std::string_view& text) {
    if (fields.empty()) return false;
    confirmed_only = fields[0] != 0;
    text = fields.substr(1);
    return true;
}

}  // namespace

CGroupStore::CGroupStore(std::map<std::string, std::uint32_t> members, std::map<std::uint32_t, std::string> groups)
    : members_(std::move(members)) {
    for (auto& [id, name] : groups) groups_[id].name = std::move(name);
}

std::string CGroupStore::answer(std::uint32_t user_id, std::uint32_t context, std::string_view body) {
    const std::size_t line_end = body.find('\n');
    if (line_end == std::string_view::npos) return answer_line(body);
    const std::string_view verb = body.substr(0, line_end);
    std::string_view fields = body.substr(line_end + 1);
    if (verb == "get_user_info") return user_records(fields);
    const auto group = groups_.find(context);
    // Every group request carries the language pair first.
    if (group == groups_.end() || fields.size() < 4) return {};
    return answer_group(user_id, group->second, verb, fields.substr(4));
}

std::string CGroupStore::answer_line(std::string_view line) {
    std::istringstream words{std::string(line)};
    std::string verb;
    std::string argument;
    words >> verb >> argument;
    if (verb == "get_group_list") {
        std::string reply;
        append_u32(reply, static_cast<std::uint32_t>(groups_.size()));
        for (const auto& [id, group] : groups_) append_u32(reply, id);
        return reply;
    }
    if (verb == "get_group_info" && argument.starts_with('#')) {
        for (const auto& [id, group] : groups_)
            if (group.name == line.substr(line.find('#') + 1)) return group_record(id);
        return {};
    }
    if (verb == "get_group_info") return group_record(static_cast<std::uint32_t>(std::stoul("0" + argument)));
    if (verb == "attach_group") {
        const std::uint32_t id = static_cast<std::uint32_t>(std::stoul("0" + argument));
        return groups_.count(id) != 0 ? std::to_string(100000 + id) : "401";
    }
    if (verb == "get_user_info") {
        const std::uint32_t id = static_cast<std::uint32_t>(std::stoul("0" + argument));
        for (const auto& [name, user] : members_)
            if (user == id) return name + "\t";
    }
    return {};
}

std::string CGroupStore::user_records(std::string_view fields) const {
    std::vector<std::uint32_t> ids = ids_of(fields);
    if (!ids.empty()) ids.erase(ids.begin());  // the count
    std::string records;
    std::uint16_t count = 0;
    for (const std::uint32_t id : ids) {
        for (const auto& [name, user] : members_) {
            if (user != id) continue;
            append_u32(records, id);
            append_sized_bytes(records, name);
            append_sized_bytes(records, "");
            ++count;
        }
    }
    std::string reply;
    append_u16(reply, count);
    return reply + records;
}

std::string CGroupStore::group_record(std::uint32_t id) const {
    const auto group = groups_.find(id);
    if (group == groups_.end()) return {};
    std::string reply;
    append_u32(reply, id);
    append_sized_bytes(reply, group->second.name);
    append_u16(reply, 4);  // a translator
    append_sized_bytes(reply, "");
    return reply;
}

std::string CGroupStore::answer_group(std::uint32_t user_id, GROUP& group, std::string_view verb,
                                      std::string_view fields) {
    if (std::string reply = answer_terms(user_id, group, verb, fields); !reply.empty()) return reply;
    return answer_memory(user_id, group, verb, fields);
}

std::string CGroupStore::answer_terms(std::uint32_t user_id, GROUP& group, std::string_view verb,
                                      std::string_view fields) {
    BINARY_READER reader(fields);
    if (verb == "add_term" || verb == "define_term") {
        TERM term{static_cast<std::uint32_t>(group.terms.size() + 1), 1, user_id, 0, 0, {}, {}, {}};
        term.source = sized_text(reader);
        if (verb == "add_term") reader.read_u16(term.part_of_speech);
        term.target = sized_text(reader);
        if (verb == "add_term") term.note = sized_text(reader);
        else reader.read_u16(term.part_of_speech);
        group.terms.push_back(term);
        ++group.term_stamp;
        return id_and_version(term.id, term.version);
    }
    if (verb == "collect_word_list" || verb == "collect_term_list") {
        bool confirmed_only = false;
        std::string_view text;
        if (!read_search(fields, confirmed_only, text)) return {};
        std::string pairs;
        std::uint32_t count = 0;
        for (const TERM& term : group.terms) {
            if ((confirmed_only && (term.flags & confirmed_term) == 0) || text.find(term.source) == std::string_view::npos)
                continue;
            pairs += id_and_version(term.id, term.version);
            ++count;
        }
        std::string reply;
        if (verb == "collect_word_list") append_u32(reply, group.term_stamp);
        append_u32(reply, count);
        return reply + pairs;
    }
    if (verb == "get_dict_record") {
        std::string records;
        for (const std::uint32_t id : ids_of(fields)) {
            if (id == 0 || id > group.terms.size()) continue;
            const TERM& term = group.terms[id - 1];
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
    if (verb == "get_last_dict_updated") {
        std::string reply;
        append_u32(reply, group.term_stamp);
        return reply;
    }
    return {};
}

std::string CGroupStore::answer_memory(std::uint32_t user_id, GROUP& group, std::string_view verb,
                                       std::string_view fields) {
    BINARY_READER reader(fields);
    if (verb == "add_tm_record" || verb == "add_translation_memory") {
        MEMORY_RECORD record{static_cast<std::uint32_t>(group.memory.size() + 1), 1, user_id & ~confirmed_record,
                             {}, {}, {}};
        record.source = sized_text(reader);
        record.target = sized_text(reader);
        if (verb == "add_tm_record") record.note = sized_text(reader);
        group.memory.push_back(record);
        ++group.memory_stamp;
        return id_and_version(record.id, record.version);
    }
    if (verb == "search_tm_phrase") {
        bool confirmed_only = false;
        std::string_view text;
        if (!read_search(fields, confirmed_only, text) || text.empty()) return {};
        std::string hits;
        std::uint32_t count = 0;
        for (const MEMORY_RECORD& record : group.memory) {
            const std::size_t at = record.source.find(text);
            if (count == max_hits) break;
            if ((confirmed_only && (record.flags & confirmed_record) == 0) || at == std::string::npos) continue;
            append_u32(hits, static_cast<std::uint32_t>(text.size()));
            append_u32(hits, static_cast<std::uint32_t>(at));
            append_u32(hits, record.version);
            append_u32(hits, record.id);
            ++count;
        }
        return stamped_hits(group.memory_stamp, count, hits);
    }
    if (verb == "search_tm_database") {
        bool confirmed_only = false;
        std::string_view rest;
        if (!read_search(fields, confirmed_only, rest) || rest.empty()) return {};
        const bool exact = (rest[0] & 3) == 1;
        const std::string_view text = rest.substr(1);
        std::vector<std::pair<double, const MEMORY_RECORD*>> found;
        for (const MEMORY_RECORD& record : group.memory) {
            const double score = similarity(text, record.source);
            if ((confirmed_only && (record.flags & confirmed_record) == 0) || (exact && score < 1.0) || score < 0.3)
                continue;
            found.emplace_back(score, &record);
        }
        // The best first, so that the cut at the limit keeps them.
        std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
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
            if (id == 0 || id > group.memory.size()) continue;
            const MEMORY_RECORD& record = group.memory[id - 1];
            records += id_and_version(record.id, record.version);
            append_u32(records, record.flags);
            append_short_text(records, record.source);
            append_short_text(records, record.target);
            append_short_text(records, record.note);
        }
        return records;
    }
    if (verb == "get_last_tm_updated") {
        std::string reply;
        append_u32(reply, group.memory_stamp);
        return reply;
    }
    return {};
}

}  // namespace qelt::peers
