/*
 * Converts style codes to their name texts and back, both ways through one table of kinds. Writing
 * looks up the kind without its closing flag; reading strips a leading "/", splits at the first
 * ":" and looks up the name between. The table's flags then decide which forms exist, except that
 * links and strikes get their own tests in both directions. Byte offsets take no part: they are
 * not written, and a parsed code has offset 0.
 */
#include "project/tag_code.h"

#include <array>
#include <optional>

namespace qelt {

namespace {

struct TAG_NAME {
    TAG_CODE kind;
    std::string_view name;
    bool paired;    // has a closing form written with a leading "/"
    // False for the strike, whose number is optional; both conversions test for that kind by
    // itself.
    bool numbered;  // written and read with ":" and a number
};

constexpr std::array<TAG_NAME, 16> tag_names{{
    {TAG_OBJECT, "o", false, true},
    {TAG_FIELD, "fld", false, true},
    {TAG_FOOTNOTE, "ref", false, true},
    {TAG_MARK, "m", false, true},
    {TAG_BOLD, "b", true, false},
    {TAG_ITALIC, "i", true, false},
    {TAG_UNDERLINE, "u", true, false},
    {TAG_SUPERSCRIPT, "sup", true, false},
    {TAG_SUBSCRIPT, "sub", true, false},
    {TAG_STRIKE, "str", true, false},
    {TAG_HIDDEN, "h", true, false},
    {TAG_STYLE, "s", false, true},
    {TAG_FONT, "f", false, true},
    {TAG_FONT_SIZE, "fs", false, true},
    {TAG_COLOR, "clr", false, true},
    {TAG_LINK, "lnk", true, true},
}};

const TAG_NAME* find_kind(TAG_CODE kind) {
    for (const TAG_NAME& entry : tag_names)
        if (entry.kind == kind)
            return &entry;
    return nullptr;
}

const TAG_NAME* find_name(std::string_view name) {
    for (const TAG_NAME& entry : tag_names)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

// One or more decimal digits up to the end, at most the largest code number.
std::optional<std::uint32_t> parse_tag_number(std::string_view digits) {
    if (digits.empty())
        return std::nullopt;
    std::uint32_t number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        number = number * 10 + static_cast<std::uint32_t>(c - '0');
        // Checked after each digit, so the number is at most 63 before it is multiplied and cannot
        // wrap however long the text; "64" is refused, "007" gives 7.
        if (number > TAG_MAX_NUMBER)
            return std::nullopt;
    }
    return number;
}

}  // namespace

std::string tag_code_to_text(TAG_CODE code) {
    if ((code & TAG_VALID_BIT) == 0)
        return {};
    const TAG_NAME* entry = find_kind(tag_kind(code));
    if (entry == nullptr)
        return {};
    const std::string name(entry->name);
    const std::uint32_t number = tag_number(code);
    // Must come before the numbered test, which would write a closing link as "lnk:0".
    if (entry->kind == TAG_LINK)
        return is_closing_tag(code) ? "/lnk" : "lnk:" + std::to_string(number);
    if (entry->numbered)
        return name + ":" + std::to_string(number);
    if (entry->kind == TAG_STRIKE && number != 0)
        return "str:" + std::to_string(number);
    return is_closing_tag(code) ? "/" + name : name;
}

TAG_CODE parse_tag_code(std::string_view text) {
    const bool closing = text.starts_with('/');
    if (closing)
        text.remove_prefix(1);
    const std::size_t colon = text.find(':');
    const TAG_NAME* entry = find_name(text.substr(0, colon));
    if (entry == nullptr)
        return 0;
    // Bit 28 is clear in every kind of the table, so bold 0xC1000000 becomes 0xD1000000 and
    // tag_kind gets it back.
    const TAG_CODE kind = entry->kind | (closing ? TAG_CLOSING_BIT : 0);
    if (colon == std::string_view::npos) {
        // "/lnk" is the only closing form of a numbered kind, and it carries no number.
        if (entry->kind == TAG_LINK)
            return closing ? kind : 0;
        return entry->paired ? kind : 0;
    }
    // "str:2" gives 0xC6080000, while "b:1" and "/lnk:3" take no number and end as 0.
    const bool takes_number = entry->kind == TAG_STRIKE || (entry->numbered && !closing);
    const std::optional<std::uint32_t> number =
        takes_number ? parse_tag_number(text.substr(colon + 1)) : std::nullopt;
    return number ? tag_with_number(kind, *number) : 0;
}

}  // namespace qelt
