/*
 * Carries the review of search hits from the typed patterns to pending replacements, all of it in
 * the hits' flags and replacement texts; no record is written here. Replacements are either
 * computed first and applied in a second step, or, when plain, applied in one pass. Both ways go
 * through the same two helpers, so they agree on which hits qualify and what counts as a change.
 * The default options are kept in one atomic for the whole process.
 */
#include "search/search_review.h"

#include <atomic>

#include "search/match_format.h"
#include "textcore/utf8.h"

namespace qelt {
namespace {

std::atomic<std::uint16_t> g_default_options = SEARCH_WHOLE_WORD;

bool is_ticked(const CMatchSegmentInfo& hit) { return (hit.flags & HIT_TICKED) != 0; }

// A ticked hit with a match on the replaced side.
bool is_replaceable(const CMatchSegmentInfo& hit, bool source_mode) {
    return is_ticked(hit) && (source_mode ? hit.source_length : hit.target_length) > 0;
}

// Makes the replacement pending on the hit's side; whether the hit changed.
bool make_pending(CMatchSegmentInfo& hit, std::u16string_view replacement, bool source_mode) {
    // The side bit is cleared before it is set again, so a hit pending for the source can turn to
    // the target. A ticked hit, 0x80000000, becomes 0x80000003 for the source and 0x80000001 for
    // the target.
    const std::uint32_t flags =
        (hit.flags & ~HIT_REPLACES_SOURCE) | HIT_REPLACEMENT_PENDING | (source_mode ? HIT_REPLACES_SOURCE : 0);
    if (hit.replacement == replacement && hit.flags == flags) return false;
    hit.replacement.assign(replacement);
    hit.flags = flags;
    return true;
}

// The replacement of one hit, empty when it is left as it is.
std::optional<std::u16string> hit_replacement(const CMatchSegmentInfo& hit, const COMPILED_SEARCH_PARAMETER& parameter,
                                              bool source_mode, std::string& error) {
    if (!is_replaceable(hit, source_mode)) return std::nullopt;
    // A plain replacement is the same for each hit, so the record's text is not read.
    if ((parameter.flags & SEARCH_REPLACE_FORMAT) == 0) return parameter.replacement;
    const std::optional<TEXT_REGEX>& expression = source_mode ? parameter.source_expression : parameter.target_expression;
    if (!expression) return std::nullopt;
    // The hit's offsets count UTF-16 units, so the UTF-8 text is converted before the match is
    // looked up at its offset.
    const std::u16string text = utf8_to_wide_replacing(source_mode ? hit.provider->get_source_text(hit.record_index)
                                                                   : hit.provider->get_target_text(hit.record_index));
    TEXT_MATCH match;
    // The hit holds only offset and length, but a format may refer to groups, so the match is made
    // again. With the pattern "(\d+)kg", the format "$1 kg" turns "5kg" into "5 kg".
    const std::string message =
        find_match_at(*expression, text, source_mode ? hit.source_offset : hit.target_offset, match);
    if (!message.empty()) {
        error = message;
        return std::nullopt;
    }
    if (match.empty()) return std::nullopt;
    return format_ecmascript_replacement(text, match, parameter.replacement);
}

}  // namespace

std::string search_dialog_caption(std::size_t hit_count) {
    std::string caption = SEARCH_DIALOG_CAPTION;
    if (hit_count > 0) caption += "(共" + std::to_string(hit_count) + "个记录)";
    return caption;
}

SEARCH_REVIEW_BUTTONS search_review_buttons(const std::vector<CMatchSegmentInfo>& hits, bool source_mode) {
    SEARCH_REVIEW_BUTTONS buttons;
    buttons.select_all = buttons.clear = !hits.empty();
    for (const CMatchSegmentInfo& hit : hits) {
        // Depends on the mode, since a hit may have a match on one side only; withdrawing below
        // needs neither a tick nor a matching side.
        if (is_replaceable(hit, source_mode)) buttons.replace = true;
        if ((hit.flags & HIT_REPLACEMENT_PENDING) != 0) buttons.withdraw = true;
    }
    return buttons;
}

bool set_all_ticks(std::vector<CMatchSegmentInfo>& hits, bool ticked) {
    bool changed = false;
    for (CMatchSegmentInfo& hit : hits) {
        if (is_ticked(hit) == ticked) continue;
        // Only hits whose tick differs get here, so flipping the bit sets the wanted state and
        // leaves the pending bits alone.
        hit.flags ^= HIT_TICKED;
        changed = true;
    }
    return changed;
}

std::string search_pattern_message(SEARCH_PATTERN_ERROR error) {
    switch (error) {
    case SEARCH_PATTERN_ERROR::none: return {};
    case SEARCH_PATTERN_ERROR::no_pattern: return "查找条件未定义。";
    case SEARCH_PATTERN_ERROR::bad_source:
    case SEARCH_PATTERN_ERROR::bad_target: return "不正确的正则表达式。";
    }
    return {};
}

std::unique_ptr<COMPILED_SEARCH_PARAMETER> make_search_parameter(std::u16string_view source_pattern,
                                                                 std::u16string_view target_pattern,
                                                                 std::uint16_t options, SEARCH_PATTERN_ERROR& error) {
    error = SEARCH_PATTERN_ERROR::none;
    if (source_pattern.empty() && target_pattern.empty()) {
        error = SEARCH_PATTERN_ERROR::no_pattern;
        return nullptr;
    }
    auto parameter = std::make_unique<COMPILED_SEARCH_PARAMETER>();
    // Set before the patterns, because these flags decide whether they are compiled and whether
    // case counts. The mask drops SEARCH_REPLACE_FORMAT, so a new parameter starts with a plain
    // replacement.
    parameter->flags = options & SEARCH_OPTION_MASK;
    if (!parameter->set_source_pattern(source_pattern)) {
        error = SEARCH_PATTERN_ERROR::bad_source;
        return nullptr;
    }
    if (!parameter->set_target_pattern(target_pattern)) {
        error = SEARCH_PATTERN_ERROR::bad_target;
        return nullptr;
    }
    return parameter;
}

std::uint16_t default_search_options() { return g_default_options.load(std::memory_order_relaxed); }

void set_default_search_options(std::uint16_t options) {
    g_default_options.store(options & SEARCH_OPTION_MASK, std::memory_order_relaxed);
}

bool can_preview_replacements(const COMPILED_SEARCH_PARAMETER& parameter, bool source_mode) {
    if ((parameter.flags & SEARCH_REPLACE_FORMAT) == 0) return true;
    // An expression exists only for a non-empty pattern in regular-expression mode, so a search by
    // source pattern alone cannot preview a format on the target.
    return (source_mode ? parameter.source_expression : parameter.target_expression).has_value();
}

REPLACEMENT_PREVIEW compute_replacements(const std::vector<CMatchSegmentInfo>& hits,
                                         const COMPILED_SEARCH_PARAMETER& parameter, bool source_mode,
                                         CTaskProgress* progress) {
    REPLACEMENT_PREVIEW preview;
    // Sized up front, so that texts[i] belongs to hits[i] even after a stop; entries not reached
    // stay empty and apply_replacements skips them.
    preview.texts.resize(hits.size());
    if (progress) progress->set_total(hits.size());
    for (std::size_t i = 0; i < hits.size(); ++i) {
        if (progress) {
            if (progress->stop_requested()) break;
            progress->set_position(i);
        }
        // An error does not end the loop: the failing hit stays without a text, the following hits
        // are still computed, and a later message overwrites an earlier one.
        preview.texts[i] = hit_replacement(hits[i], parameter, source_mode, preview.error);
    }
    return preview;
}

bool apply_replacements(std::vector<CMatchSegmentInfo>& hits, const REPLACEMENT_PREVIEW& preview, bool source_mode) {
    bool changed = false;
    for (std::size_t i = 0; i < hits.size() && i < preview.texts.size(); ++i) {
        // An empty optional leaves the hit alone, whereas an empty string is a real replacement
        // that deletes the match.
        if (preview.texts[i] && make_pending(hits[i], *preview.texts[i], source_mode)) changed = true;
    }
    return changed;
}

bool apply_plain_replacement(std::vector<CMatchSegmentInfo>& hits, std::u16string_view replacement, bool source_mode) {
    bool changed = false;
    for (CMatchSegmentInfo& hit : hits) {
        if (is_replaceable(hit, source_mode) && make_pending(hit, replacement, source_mode)) changed = true;
    }
    return changed;
}

bool accept_replacement(COMPILED_SEARCH_PARAMETER& parameter, std::u16string_view replacement, bool use_format,
                        const std::function<bool()>& confirm_delete) {
    if (use_format) {
        parameter.flags |= SEARCH_REPLACE_FORMAT;
    } else {
        parameter.flags &= static_cast<std::uint16_t>(~SEARCH_REPLACE_FORMAT);
    }
    // Stored before the question is asked, so a refusal still leaves the empty text and the chosen
    // format bit in the parameter.
    parameter.replacement.assign(replacement);
    if (!replacement.empty()) return true;
    if (!confirm_delete()) return false;
    // As plain text, the deletion needs no compiled expression on the replaced side and no second
    // matching.
    parameter.flags &= static_cast<std::uint16_t>(~SEARCH_REPLACE_FORMAT);
    return true;
}

bool withdraw_replacements(std::vector<CMatchSegmentInfo>& hits) {
    bool changed = false;
    for (CMatchSegmentInfo& hit : hits) {
        if ((hit.flags & HIT_REPLACEMENT_PENDING) == 0) continue;
        // Keeps the tick and clears the side bit along with the pending bit: 0x80000003 becomes
        // 0x80000000.
        hit.flags &= HIT_TICKED;
        hit.replacement.clear();
        changed = true;
    }
    return changed;
}

}  // namespace qelt
