#pragma once
// Tags inside an editor's text: a unit's text with each style code shown as a protected "{name}"
// text, and the editor's styled content read back into plain text and codes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/sentence_commit.h"
#include "project/tag_code.h"

namespace qelt {

class CDataFile;

// One tag in a display text: where its brace text stands and how long it is, in bytes.
struct TAG_SPAN {
    std::uint64_t position = 0;
    std::uint64_t length = 0;
    TAG_CODE code = 0;

    bool operator==(const TAG_SPAN&) const = default;
};

// Editor styles of tag text; both carry the tag bit, which typing cannot produce.
inline constexpr std::uint8_t STYLE_TAG_BIT = 0x10;
inline constexpr std::uint8_t STYLE_FORMATTING_TAG = 17;
inline constexpr std::uint8_t STYLE_ELEMENT_TAG = 18;

// Which tags a display shows: elements only, also the common formatting, or every tag.
inline constexpr int TAG_LEVEL_ELEMENTS = 0;
inline constexpr int TAG_LEVEL_FORMATTING = 1;
inline constexpr int TAG_LEVEL_ALL = 2;

// The lowest level that shows the code.
int tag_level(TAG_CODE code);
std::uint8_t tag_style(TAG_CODE code);

// One character byte of an editor with its style.
struct STYLED_CELL {
    char ch = 0;
    std::uint8_t style = 0;

    bool operator==(const STYLED_CELL&) const = default;
};
using STYLED_TEXT = std::vector<STYLED_CELL>;

// The text with the valid codes up to the level inserted at their offsets; a code past the end of
// the text ends the walk.
std::string build_tagged_display_text(std::string_view text, const std::vector<TAG_CODE>& codes, int level,
                                      std::vector<TAG_SPAN>& spans);

// The display text of a unit's source: a patched source without tags, else the source with the
// processor's codes up to the level, else the processor's unit text. False beyond the records.
bool build_display_text(const CDataFile& file, int unit, int level, std::string& text, std::vector<TAG_SPAN>& spans);

// What the target editor shows for a unit: while the record stands for its source, the source's
// display text with every tag; otherwise the translation with every one of its tags. False beyond
// the records.
bool build_target_display_text(const CDataFile& file, int unit, std::string& text, std::vector<TAG_SPAN>& spans);

// The display text as an editor holds it, each span in its tag style.
STYLED_TEXT styled_display_text(std::string_view text, const std::vector<TAG_SPAN>& spans);

// The plain text (characters without the tag bit) and a code for each tag-styled "{name}" whose
// name parses, at the plain text's length; other tag-styled characters are dropped. Reading
// stops at the first zero character.
TARGET_CONTENT get_text_and_tags(const STYLED_TEXT& cells);

}  // namespace qelt
