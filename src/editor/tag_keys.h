#pragma once
// What the sentence editor's tag and unit keys do to an editor's styled content, apart from
// the windows: the missing-tag key, the tag toggle, typing over tags, and where a split or a
// merge of units may happen.

#include <cstddef>
#include <optional>
#include <vector>

#include "editor/tag_display.h"
#include "project/file_format_processor.h"

namespace qelt {

// Inserts at the caret the first tag shown in the source that the target lacks (matched by
// kind, number and closing flag, each target tag used once), styled as a tag; true when one was
// inserted. The caret moves behind it.
bool insert_missing_tag(STYLED_TEXT& cells, std::size_t& caret, const std::vector<TAG_SPAN>& source_tags);

// With a tag-styled character in [start, end) the whole range becomes plain text; otherwise each
// "{name}" in it whose name parses becomes a tag. True when any style changed.
bool toggle_tags(STYLED_TEXT& cells, std::size_t start, std::size_t end);

// Replaces [start, end) by plain text, tags included, as cutting, pasting or deleting does.
void replace_range(STYLED_TEXT& cells, std::size_t start, std::size_t end, std::string_view text);

// The byte position in the unit's source at which a split at the caret cuts it: the bytes before
// the caret that are no tag text. Nothing when the caret is at either end, or when no letter
// stands before it or none after it.
std::optional<std::size_t> split_position(const STYLED_TEXT& cells, std::size_t caret);

// Whether a merge with the next unit may start from the caret: not at the start, and only blanks
// (space, tab, CR, LF) after it.
bool caret_allows_merge(const STYLED_TEXT& cells, std::size_t caret);

// What a split or merge key did: nothing (the caret does not allow it), refused by the data file
// (the beep sounds), or done.
enum class UNIT_KEY_RESULT { nothing, refused, done };

// Alt+Enter in the source editor: splits the unit at the caret's split position.
UNIT_KEY_RESULT split_at_caret(CDataFile& file, int unit, const STYLED_TEXT& cells, std::size_t caret,
                               PREVIEW_CHANGE& change);
// Delete in the source editor: merges the unit with the next one when only blanks follow the caret.
UNIT_KEY_RESULT merge_at_caret(CDataFile& file, int unit, const STYLED_TEXT& cells, std::size_t caret,
                               PREVIEW_CHANGE& change);

// After a merge or split of the unit: the file's own memory forgets the unit merged away (its id,
// 0 for none) and holds the changed unit's pair again when it has a translation. The caller holds
// the project's memories lock.
void update_memory_after_unit_change(CDataFile& file, int unit, std::uint32_t merged_away);

}  // namespace qelt
