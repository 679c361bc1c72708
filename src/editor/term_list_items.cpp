/*
 * Flattens the dictionary matches of a unit into a list of terms and presents it as rows and as a
 * template variable. Each item takes two rows, the term on the even one and its translation on the
 * odd one, so the row functions halve the row to find the item. Rows past the end give empty text.
 */
#include "editor/term_list_items.h"

#include <set>
#include <utility>

#include "textcore/utf8.h"

namespace qelt {

namespace {

// Flag bits of an entry that the group term bases set on terms nobody has confirmed yet.
constexpr std::uint16_t unconfirmed_mask = 0x1080;
// Under the mask, 0x1000 qualifies but 0x1080 does not: the lower bit must be clear.
constexpr std::uint16_t unconfirmed_value = 0x1000;

}  // namespace

std::vector<TERM_LIST_ITEM> build_term_items(const std::map<TERM_SPAN, std::vector<TERM_MATCH>>& matches) {
    std::vector<TERM_LIST_ITEM> items;
    std::set<std::pair<std::string, std::string>> listed;
    std::string source;
    for (const auto& [span, entries] : matches) {
        for (const TERM_MATCH& match : entries) {
            if (match.dictionary == nullptr || match.entry == nullptr ||
                !(match.entry->flags & DICTIONARY_TERM_FLAG))
                continue;
            const std::string term = match.dictionary->source_text(source, *match.entry);
            std::string translation(match.entry->translation_text());
            // Of entries with the same term and translation the first is kept, with its note and
            // flags.
            if (!listed.emplace(term, translation).second)
                continue;
            items.push_back({match.entry->flags, match.entry->part_of_speech,
                             utf8_view_to_wide(match.entry->note_text()), utf8_view_to_wide(translation),
                             utf8_view_to_wide(term)});
        }
    }
    return items;
}

std::u16string term_number_text(const std::vector<TERM_LIST_ITEM>& items, std::size_t row) {
    const std::size_t index = row / 2;
    if (index >= items.size())
        return {};
    if (row % 2 == 0) {
        if (index >= 10)
            return u"#";
        // Items 1 to 9 show their own digit and the tenth shows 0; row 18 is index 9, and from row
        // 20 on "#" appears.
        return std::u16string(1, char16_t(u'0' + (index + 1) % 10));
    }
    const TERM_LIST_ITEM& item = items[index];
    // Tested before the note, so an unconfirmed term with a note shows "?".
    if ((item.flags & unconfirmed_mask) == unconfirmed_value)
        return u"?";
    if (!item.note.empty())
        return u"*";
    return {};
}

std::u16string term_row_text(const std::vector<TERM_LIST_ITEM>& items, std::size_t row) {
    const std::size_t index = row / 2;
    if (index >= items.size())
        return {};
    return row % 2 == 0 ? items[index].term : items[index].translation;
}

// An empty list leaves the variables untouched.
void add_term_list_variable(const std::vector<TERM_LIST_ITEM>& items, TEMPLATE_VARIABLES& variables) {
    if (items.empty())
        return;
    std::string lines;
    for (const TERM_LIST_ITEM& item : items) {
        if (!lines.empty())
            lines += '\n';
        lines += wide_to_utf8(item.term) + "(" + wide_to_utf8(item.translation) + ")";
    }
    variables["TermList"] = std::move(lines);
}

}  // namespace qelt
