/*
 * Stores the user's rules per language, saves them as a binary image, and applies their compiled
 * form to lists of sentence starts. set_segment_rules updates the store and hands the rules to the
 * language support, which compiles and publishes them. The store and its changed flag share
 * language_support_lock(), while the published list has a lock of its own. Applying rules first
 * gathers decisions at UTF-16 positions, then converts these to byte offsets and edits the starts.
 */
#include "text/segment_rules.h"

#include <algorithm>
#include <map>

#include "base/binary_io.h"
#include "base/file_io.h"
#include "platform/file_descriptor.h"
#include "base/user_data_folder.h"
#include "text/language_support.h"
#include "textcore/utf8.h"

namespace qelt {

namespace {

constexpr std::string_view segment_rule_magic = "SEGM";
constexpr const char* segment_rule_file_name = "segment.rule";
constexpr size_t minimum_rule_size = 2 + 4 + 4;

struct SEGMENT_RULE_STATE {
    SEGMENT_RULE_STORE rules;
    // Raised by set_segment_rules and lowered by a load or a successful save; a save does nothing
    // while it is down.
    bool changed = false;
};

// Guarded by language_support_lock().
SEGMENT_RULE_STATE& rule_state() {
    static SEGMENT_RULE_STATE state;
    return state;
}

std::unique_ptr<TEXT_REGEX> compile_pattern(std::u16string_view pattern) {
    auto compiled = std::make_unique<TEXT_REGEX>();
    // The compiler returns an error text, so an empty one means success. A null result tells
    // compile_rule_list that the pattern is unusable.
    if (!compile_text_regex(pattern, *compiled).empty())
        return nullptr;
    return compiled;
}

bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The engine refuses ill-formed UTF-16, and damaged UTF-8 converts to lone surrogates: the rules
// search a copy in which each of them is U+FFFD, one unit for one, so positions stay the same.
std::u16string searchable_units(std::u16string_view units) {
    std::u16string searchable(units);
    for (size_t k = 0; k < searchable.size(); ++k) {
        // A proper pair such as D83D DE00 is stepped over whole, while D83D without its partner is
        // replaced.
        if (is_high_surrogate(searchable[k]) && k + 1 < searchable.size() && is_low_surrogate(searchable[k + 1]))
            ++k;
        else if (is_high_surrogate(searchable[k]) || is_low_surrogate(searchable[k]))
            searchable[k] = u'\uFFFD';
    }
    return searchable;
}

// A search may not begin between the two units of a character.
size_t character_start(std::u16string_view units, size_t p) {
    // For the units 'A', D83D, DE00 and p = 2 the result is 3. A p at the end of the text comes
    // back as it is, without reading past the end.
    const bool inside_pair = p > 0 && p < units.size() && is_low_surrogate(units[p]) && is_high_surrogate(units[p - 1]);
    return inside_pair ? p + 1 : p;
}

// Collects the decisions of one rule into decisions (position -> break). A search the engine gives
// up on ends the rule; the decisions found before it stand.
void decide_rule(const COMPILED_SEGMENT_RULE& rule, std::u16string_view units, std::map<size_t, bool>& decisions) {
    const bool decision = rule.break_sentence != 0;
    size_t p = 0;
    while (p <= units.size()) {
        // Each search sees the rest of the text as a text of its own, so ^ and \b at p behave as at
        // the start of a text.
        TEXT_MATCH found;
        if (!find_first_text_match(*rule.search, units.substr(p), found).empty() || found.empty())
            return;
        // An empty match marks no text to decide on, so it ends the rule just as a failed search
        // does.
        if (found.length(0) == 0)
            return;
        size_t step = 1;
        // With a following pattern, search has matched both parts, but the decision belongs where
        // the first part ends. For match "\." and following " [A-Z]" in "A. B", search finds ".
        // B", match_only finds "." inside it, and the decision falls at position 2. If match_only
        // finds nothing there, step stays 1 and the search still moves on.
        if (rule.match_only) {
            const std::u16string_view matched(found[0].first, static_cast<size_t>(found.length(0)));
            TEXT_MATCH inner;
            if (find_first_text_match(*rule.match_only, matched, inner).empty() && !inner.empty() &&
                inner.length(0) > 0) {
                // Both patterns run on views into units, so subtracting its start gives a position
                // in the whole text. A decision already made at this position is overwritten.
                decisions[static_cast<size_t>(inner[0].second - units.data())] = decision;
                step = static_cast<size_t>(inner.length(0));
            }
        } else {
            decisions[static_cast<size_t>(found[0].second - units.data())] = decision;
            step = static_cast<size_t>(found.length(0));
        }
        p = character_start(units, p + step);
    }
}

// Keeps starts ascending and free of duplicates: a break already present or a removal of an absent
// start changes nothing.
void apply_decision(std::vector<size_t>& starts, size_t offset, bool decision) {
    const auto at = std::lower_bound(starts.begin(), starts.end(), offset);
    const bool present = at != starts.end() && *at == offset;
    if (!present && decision)
        starts.insert(at, offset);
    else if (present && !decision)
        starts.erase(at);
}

void write_rule(std::string& image, const SEGMENT_RULE& rule) {
    // The flags go into the high byte and the break value into the low one: flags 1 and break 1
    // give 257, which read_rule splits back into 1 and 1. Each value must fit in a byte to survive
    // this.
    append_u16(image, static_cast<std::uint16_t>(rule.error_flags * 256 + rule.break_sentence));
    append_wide_string(image, rule.match);
    append_wide_string(image, rule.following);
}

bool read_rule(BINARY_READER& reader, SEGMENT_RULE& rule) {
    std::uint16_t options = 0;
    // The order must match that of write_rule. A failure can leave the rule partly filled, and the
    // caller then drops the list it belongs to.
    if (!reader.read_u16(options) || !reader.read_wide_string(rule.match) || !reader.read_wide_string(rule.following))
        return false;
    rule.break_sentence = options & 0xFF;
    rule.error_flags = options >> 8;
    return true;
}

std::filesystem::path segment_rule_path() { return get_user_data_folder() / segment_rule_file_name; }

}  // namespace

std::shared_ptr<const COMPILED_SEGMENT_RULES> compile_rule_list(const std::vector<SEGMENT_RULE>& rules) {
    auto compiled = std::make_shared<COMPILED_SEGMENT_RULES>();
    for (const SEGMENT_RULE& rule : rules) {
        if (rule.match.empty())
            continue;
        COMPILED_SEGMENT_RULE entry;
        entry.break_sentence = rule.break_sentence;
        if (rule.following.empty()) {
            entry.search = compile_pattern(rule.match);
        } else {
            entry.match_only = compile_pattern(rule.match);
            entry.search = compile_pattern(rule.match + rule.following);
            // The entry must not be kept without match_only: decide_rule would take it for a rule
            // with no following pattern and place the decision after the following text.
            if (!entry.match_only)
                continue;
        }
        if (!entry.search)
            continue;
        compiled->push_back(std::move(entry));
    }
    return compiled;
}

void apply_rule_list(const COMPILED_SEGMENT_RULES& rules, std::vector<size_t>& starts, std::string_view text) {
    if (rules.empty())
        return;
    const std::u16string wide = utf8_view_to_wide(text);
    // The searches use this copy, while byte offsets are measured on wide, which keeps the units
    // that the conversion gave for damaged bytes.
    const std::u16string units = searchable_units(wide);
    // One map serves all rules, so where two rules decide the same position the later one in the
    // list wins.
    std::map<size_t, bool> decisions;
    for (const COMPILED_SEGMENT_RULE& rule : rules)
        decide_rule(rule, units, decisions);

    size_t position = 0;
    size_t offset = 0;
    for (const auto& [decided_at, decision] : decisions) {
        // The map is in ascending order, so each step converts just the stretch since the last
        // decision. In "é. A" a decision at unit 2 gives offset 3, as é takes two bytes, and one
        // at unit 3 then adds a single byte for offset 4.
        offset += wide_to_utf8(wide.data() + position, decided_at - position).size();
        position = decided_at;
        apply_decision(starts, offset, decision);
    }
}

void CLanguageSupport::compile_segment_rules(const std::vector<SEGMENT_RULE>& rules) {
    // Compiling happens before the lock is taken, so readers do not wait for it. After the swap,
    // compiled holds the old list, which is released once the guard has unlocked.
    std::shared_ptr<const COMPILED_SEGMENT_RULES> compiled = compile_rule_list(rules);
    std::lock_guard guard(segment_rules_lock_);
    segment_rules_.swap(compiled);
}

std::shared_ptr<const COMPILED_SEGMENT_RULES> CLanguageSupport::segment_rules() const {
    // The pointer is copied under the lock because compile_segment_rules may be swapping it at the
    // same time.
    std::lock_guard guard(segment_rules_lock_);
    return segment_rules_;
}

void CLanguageSupport::apply_segment_rules(std::vector<size_t>& starts, std::string_view text) const {
    // Holding the list keeps it alive even when set_segment_rules publishes a new one meanwhile.
    const std::shared_ptr<const COMPILED_SEGMENT_RULES> rules = segment_rules();
    apply_rule_list(*rules, starts, text);
}

size_t CLanguageSupport::get_sentences(std::vector<std::string_view>& out, std::string_view text, bool trim) const {
    out.clear();
    if (text.empty())
        return 0;
    std::vector<size_t> bounds;
    if (split_sentences(bounds, text, true) == 0)
        return 0;
    // Closing the list with the text's end turns starts into ranges: starts 0 and 4 in a text of
    // 10 bytes give the pieces 0-4 and 4-10.
    if (bounds.back() < text.size())
        bounds.push_back(text.size());
    if (bounds.size() < 2)
        return 0;
    // The explicit length keeps the zero byte in the set; without it the view would end before
    // that byte.
    constexpr std::string_view trimmed_bytes{" \t\r\n\0", 5};
    for (size_t k = 0; k + 1 < bounds.size(); ++k) {
        std::string_view piece = text.substr(bounds[k], bounds[k + 1] - bounds[k]);
        if (trim) {
            const size_t first = piece.find_first_not_of(trimmed_bytes);
            // A piece of nothing but these bytes is dropped, though only when trimming. Past this
            // check find_last_not_of must succeed.
            if (first == std::string_view::npos)
                continue;
            piece = piece.substr(first, piece.find_last_not_of(trimmed_bytes) - first + 1);
        }
        out.push_back(piece);
    }
    return out.size();
}

// The layout is the magic, a u16 language count, then for each language its id, a u16 rule count
// and the rules.
std::string write_segment_rule_image(const SEGMENT_RULE_STORE& store) {
    std::string image(segment_rule_magic);
    append_u16(image, static_cast<std::uint16_t>(store.size()));
    for (const auto& [id, rules] : store) {
        append_u16(image, id);
        append_u16(image, static_cast<std::uint16_t>(rules.size()));
        for (const SEGMENT_RULE& rule : rules)
            write_rule(image, rule);
    }
    return image;
}

bool read_segment_rule_image(SEGMENT_RULE_STORE& store, std::string_view image) {
    if (image.size() <= segment_rule_magic.size() || !image.starts_with(segment_rule_magic))
        return false;
    if (image.size() < segment_rule_magic.size() + 2)
        return false;
    store.clear();
    BINARY_READER reader(image.substr(segment_rule_magic.size()));
    std::uint16_t language_count = 0;
    reader.read_u16(language_count);
    for (std::uint16_t k = 0; k < language_count; ++k) {
        std::uint16_t id = 0;
        std::uint16_t rule_count = 0;
        if (!reader.read_u16(id) || !reader.read_u16(rule_count))
            return false;
        // Each rule takes at least its options and two lengths: a count the bytes cannot hold fails
        // before anything is allocated for it.
        if (rule_count > reader.remaining() / minimum_rule_size)
            return false;
        // Rules are gathered in a local list and moved into the store once complete, so damage in
        // the middle of a language leaves no partial entry.
        std::vector<SEGMENT_RULE> rules(rule_count);
        for (SEGMENT_RULE& rule : rules) {
            if (!read_rule(reader, rule))
                return false;
        }
        // An empty list makes no entry, and an id that occurs twice keeps its later nonempty list.
        if (!rules.empty())
            store[id] = std::move(rules);
    }
    return true;
}

bool load_segment_rules() {
    // The file is read before the lock is taken, so other users of the lock do not wait for the
    // disk. A missing file leaves the store as it was.
    const std::optional<std::string> image = read_whole_file(segment_rule_path());
    std::lock_guard guard(language_support_lock());
    SEGMENT_RULE_STATE& state = rule_state();
    state.changed = false;
    return image && read_segment_rule_image(state.rules, *image);
}

std::string save_segment_rules() {
    // The lock is held across the write, so no rule can change between building the image and
    // clearing the flag.
    std::lock_guard guard(language_support_lock());
    SEGMENT_RULE_STATE& state = rule_state();
    if (!state.changed)
        return {};
    std::string error = platform::write_file_atomically(segment_rule_path(), write_segment_rule_image(state.rules));
    if (error.empty())
        state.changed = false;
    return error;
}

void get_segment_rules(std::vector<SEGMENT_RULE>& out, LANGUAGE_ID id) {
    std::lock_guard guard(language_support_lock());
    out = stored_segment_rules_locked(id);
}

std::vector<SEGMENT_RULE> stored_segment_rules_locked(LANGUAGE_ID id) {
    const SEGMENT_RULE_STORE& rules = rule_state().rules;
    // The caller must hold language_support_lock(). Using find rather than the index operator
    // keeps a query from adding an empty entry to the store.
    const auto found = rules.find(id);
    return found == rules.end() ? std::vector<SEGMENT_RULE>{} : found->second;
}

void set_segment_rules(const std::vector<SEGMENT_RULE>& rules, LANGUAGE_ID id) {
    // A support being created reads the stored rules under the same lock, so it is fetched before
    // the lock is taken here.
    CLanguageSupport* support = get_language_support(id);
    std::lock_guard guard(language_support_lock());
    SEGMENT_RULE_STATE& state = rule_state();
    state.rules[id] = rules;
    state.changed = true;
    // Compiling under the same lock keeps the store and the published list in step when two
    // threads set rules for one language.
    support->compile_segment_rules(rules);
}

}  // namespace qelt
