#pragma once
// The review of the hits of "查找和替换" before anything is written: the check marks, the
// replacements previewed on the ticked hits and withdrawn again, and what the dialog's caption and
// buttons say about the hits.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/task_runner.h"
#include "search/search_engine.h"
#include "search/search_parameter.h"

namespace qelt {

inline constexpr const char* SEARCH_DIALOG_CAPTION = "查找和替换";

// "查找和替换", followed by "(共N个记录)" when there are hits.
std::string search_dialog_caption(std::size_t hit_count);

// Which buttons of the hit list can be used. The replace mode is the state of "替换原文": true
// when replacements act on the source text.
struct SEARCH_REVIEW_BUTTONS {
    bool select_all = false;    // "全选"
    bool clear = false;         // "清除"
    bool replace = false;       // "替换译文" / "替换原文": a ticked hit with a match on the replaced side
    bool withdraw = false;      // "取消替换": a replacement is pending
    bool operator==(const SEARCH_REVIEW_BUTTONS&) const = default;
};
SEARCH_REVIEW_BUTTONS search_review_buttons(const std::vector<CMatchSegmentInfo>& hits, bool source_mode);

// Ticks ("全选") or unticks ("清除") every hit; whether any changed.
bool set_all_ticks(std::vector<CMatchSegmentInfo>& hits, bool ticked);

// Why "搜索" made no parameter.
enum class SEARCH_PATTERN_ERROR { none, no_pattern, bad_source, bad_target };
// The message of the error, empty for none.
std::string search_pattern_message(SEARCH_PATTERN_ERROR error);
// The parameter of the patterns as typed and the option bits; null with the error when both
// patterns are empty or one does not compile.
std::unique_ptr<COMPILED_SEARCH_PARAMETER> make_search_parameter(std::u16string_view source_pattern,
                                                                 std::u16string_view target_pattern,
                                                                 std::uint16_t options, SEARCH_PATTERN_ERROR& error);

// The option bits of "正则表达式", "忽略大小写" and "全字匹配". The dialogs of a process open with the
// bits the last one closed with; the first opens with "全字匹配" alone.
inline constexpr std::uint16_t SEARCH_OPTION_MASK = SEARCH_REGEX | SEARCH_IGNORE_CASE | SEARCH_WHOLE_WORD;
std::uint16_t default_search_options();
void set_default_search_options(std::uint16_t options);

// The replacements that "替换译文" / "替换原文" previews: one entry per hit, empty where the hit is
// left as it is (unticked, no match on the replaced side, or, with SEARCH_REPLACE_FORMAT, no match
// of the expression starting at the hit any more). With SEARCH_REPLACE_FORMAT the replacement is
// an ECMAScript format applied to the hit's match, found again in its record's text. Reads the
// providers' texts only, so it may run as a task; with a progress the position counts hits and a
// stop leaves the rest unchanged. error: the engine's message when it gave up on a record.
struct REPLACEMENT_PREVIEW {
    std::vector<std::optional<std::u16string>> texts;
    std::string error;
};
REPLACEMENT_PREVIEW compute_replacements(const std::vector<CMatchSegmentInfo>& hits,
                                         const COMPILED_SEARCH_PARAMETER& parameter, bool source_mode,
                                         CTaskProgress* progress = nullptr);
// Makes the computed replacements pending on their side; whether any hit changed.
bool apply_replacements(std::vector<CMatchSegmentInfo>& hits, const REPLACEMENT_PREVIEW& preview, bool source_mode);
// A plain replacement previewed in one pass: the same hits as compute_replacements and
// apply_replacements would change, without a text per hit in between; whether any hit changed.
bool apply_plain_replacement(std::vector<CMatchSegmentInfo>& hits, std::u16string_view replacement, bool source_mode);

// Whether a regular-expression replacement can be previewed: it needs a compiled expression on
// the replaced side. A plain replacement always can.
bool can_preview_replacements(const COMPILED_SEARCH_PARAMETER& parameter, bool source_mode);

// "确定" in the replacement dialog: the replacement as typed and whether it is a format. An empty
// replacement deletes the matches: confirm_delete is asked first, and without its yes the dialog
// stays open (false), what was typed staying stored; with it the replacement is plain text.
bool accept_replacement(COMPILED_SEARCH_PARAMETER& parameter, std::u16string_view replacement, bool use_format,
                        const std::function<bool()>& confirm_delete);

// "取消替换": every pending hit keeps only its check mark and loses its replacement; whether any
// changed.
bool withdraw_replacements(std::vector<CMatchSegmentInfo>& hits);

}  // namespace qelt
