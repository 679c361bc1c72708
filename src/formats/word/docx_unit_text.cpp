/*
 * Turns the spans of a unit into one text with its blanks folded and joined, and into codes that
 * stand at byte offsets of that text for formatting changes, objects and marks. build_unit_text
 * looks the spans up in the element index, reads their runs with read_run_content and hands the
 * pieces in order to CUnitTextBuilder. A numbered code counts from 1 into the table entry of its
 * kind, where the XML node is kept, so codes and table belong together. A blank is held back until
 * later text or a code needs it, and the steps that write text or codes share that state.
 */
#include "formats/word/docx_unit_text.h"

#include <algorithm>
#include <array>
#include <optional>

#include "formats/word/docx_element_index.h"
#include "preview/symbol_font_map.h"
#include "office/xml_text.h"
#include "textcore/character_tables.h"

namespace qelt {

namespace {

struct STYLE_ELEMENT {
    std::string_view name;
    std::uint16_t kind;
};

// Both strike elements give one kind, so a run can hold only one of them as its current strike;
// style_code_value tells them apart by the node's name. The link kind is missing here because
// read_run_content adds it from the hyperlink around the run.
constexpr std::array<STYLE_ELEMENT, 12> style_elements{{
    {"w:rStyle", STYLE_CHARACTER_STYLE},
    {"w:rFonts", STYLE_FONT},
    {"w:sz", STYLE_FONT_SIZE},
    {"w:color", STYLE_COLOR},
    {"w:highlight", STYLE_HIGHLIGHT},
    {"w:i", STYLE_ITALIC},
    {"w:b", STYLE_BOLD},
    {"w:u", STYLE_UNDERLINE},
    {"w:strike", STYLE_STRIKE},
    {"w:dstrike", STYLE_STRIKE},
    {"w:vertAlign", STYLE_VERTICAL_ALIGN},
    {"w:vanish", STYLE_HIDDEN},
}};

std::optional<std::uint16_t> style_kind_of(std::string_view name) {
    for (const STYLE_ELEMENT& element : style_elements)
        if (element.name == name)
            return element.kind;
    return std::nullopt;
}

bool is_blank_byte(char c) { return c == ' ' || c == '\t'; }

// The text of a "w:t" with the blanks the parser trimmed next to it. A parsed text node always
// stands between the '>' of its start tag and the '<' of its end tag.
std::string_view widened_text(std::string_view text) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    // Neither loop tests for the ends of a buffer: the '>' before the text and the '<' after it
    // stop them. The view must therefore point into the parsed source itself, not into a copy of
    // the text.
    while (is_blank_byte(begin[-1]))
        --begin;
    while (is_blank_byte(*end))
        ++end;
    return {begin, static_cast<std::size_t>(end - begin)};
}

// Null for an element without text, such as an empty "w:t", which then adds nothing.
const XML_NODE* text_child(const XML_NODE& element) {
    for (const XML_NODE& child : element.children)
        if (child.kind == XML_NODE_KIND::text)
            return &child;
    return nullptr;
}

// Takes one to four digits of either case and no prefix, so the value fits 16 bits without
// overflow. "F0A7" runs through 15, 240 and 3850 to 61607, which is 0xF0A7.
std::optional<std::uint16_t> parse_hex16(std::string_view text) {
    if (text.empty() || text.size() > 4)
        return std::nullopt;
    std::uint16_t value = 0;
    for (const char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return std::nullopt;
        value = static_cast<std::uint16_t>(value * 16 + digit);
    }
    return value;
}

void append_symbol(std::string& text, const XML_NODE& symbol) {
    // A code point of 0 means that the symbol has no known character; it then leaves no trace in
    // the text.
    if (const std::uint32_t value = symbol_code_point(symbol))
        text += utf32_to_utf8(std::u32string(1, static_cast<char32_t>(value)));
}

bool is_object_name(std::string_view name) {
    return name == "w:footnoteReference" || name == "w:instrText";
}

// Appends the text of one raw run item; true when the item is an object instead.
bool append_raw_item(std::string& text, const XML_NODE& node) {
    if (node.name == "w:t") {
        // A text node keeps its text in the name field. The blanks are widened on the raw source
        // first and the entities decoded after, since the decoded string no longer lies between
        // the tags.
        if (const XML_NODE* child = text_child(node))
            text += xml_unescape(widened_text(child->name), false);
    } else if (node.name == "w:tab") {
        text += '\t';
    } else if (node.name == "w:br") {
        text += '\r';
    } else if (node.name == "w:sym") {
        append_symbol(text, node);
    } else {
        // Items of other names add neither text nor an object.
        return is_object_name(node.name);
    }
    return false;
}

// The node of a picture, drawing, embedded object or alternate content item.
const XML_NODE* object_item_node(const DOCX_RUN_ITEM& item) {
    // The numbers are the places of the alternatives in DOCX_RUN_ITEM and must follow a change of
    // their order. Alternative 0, the raw node, is handled by the caller, and 5, the run
    // properties, gives null here so that it adds nothing to the run's content.
    switch (item.index()) {
        case 1: return std::get<1>(item).node;
        case 2: return std::get<2>(item).node;
        case 3: return std::get<3>(item).node;
        case 4: return std::get<4>(item).node;
        default: return nullptr;
    }
}

// An object is noted at the byte length the text has when the item is met, so the offsets never
// fall: text "ab", a drawing and text "cd" give "abcd" with the object at 2. The text builder
// relies on that order when it stops at the first object past its end.
void read_run_items(RUN_TEXT& out, const DOCX_RUN& run) {
    for (const DOCX_RUN_ITEM& item : run.items) {
        if (const auto* node = std::get_if<0>(&item)) {
            if (append_raw_item(out.text, **node))
                out.objects.emplace_back(static_cast<std::uint32_t>(out.text.size()), *node);
        } else if (const XML_NODE* object = object_item_node(item)) {
            out.objects.emplace_back(static_cast<std::uint32_t>(out.text.size()), object);
        }
    }
}

// False for a null node and for a missing attribute, so callers test for those cases themselves
// where they matter.
bool attribute_is(const XML_NODE* node, std::string_view name, std::initializer_list<std::string_view> values) {
    const XML_ATTRIBUTE* attribute = node != nullptr ? find_xml_attribute(*node, name) : nullptr;
    return attribute != nullptr && std::find(values.begin(), values.end(), attribute->value) != values.end();
}

// Attributes are compared in the order they are written and children are not looked at. The same
// attributes in another order count as a change and cost a code, while two null nodes are equal.
bool same_style_node(const XML_NODE* a, const XML_NODE* b) {
    if (a == nullptr || b == nullptr)
        return a == b;
    if (a->name != b->name || a->attributes.size() != b->attributes.size())
        return false;
    for (std::size_t i = 0; i < a->attributes.size(); ++i)
        if (a->attributes[i].name != b->attributes[i].name || a->attributes[i].value != b->attributes[i].value)
            return false;
    return true;
}

// The code value (kind and closing flag, number 2 for a double strike) of a style; none when it
// gives no code.
std::optional<TAG_CODE> style_code_value(std::uint16_t kind, const XML_NODE* node) {
    const auto closing_if = [](TAG_CODE code, bool closing) { return closing ? code | TAG_CLOSING_BIT : code; };
    // A null node stands for the return to the default. Switches such as bold turn it into a
    // closing code, while font, size, colour, highlight and character style give their opening
    // kind again and show the return by a null entry in the table.
    switch (kind) {
        case STYLE_FONT: return TAG_FONT;
        case STYLE_FONT_SIZE: return TAG_FONT_SIZE;
        case STYLE_COLOR: return TAG_COLOR;
        case STYLE_HIGHLIGHT: return TAG_STYLE;
        // An element without "w:val" switches the style on; only the listed values or a missing
        // element close it.
        case STYLE_ITALIC: return closing_if(TAG_ITALIC, node == nullptr || attribute_is(node, "w:val", {"0", "false"}));
        case STYLE_BOLD: return closing_if(TAG_BOLD, node == nullptr || attribute_is(node, "w:val", {"0", "false"}));
        case STYLE_UNDERLINE: return closing_if(TAG_UNDERLINE, node == nullptr || attribute_is(node, "w:val", {"none"}));
        case STYLE_STRIKE:
            if (node == nullptr)
                return TAG_STRIKE | TAG_CLOSING_BIT;
            return node->name == "w:dstrike" ? tag_with_number(TAG_STRIKE, 2) : TAG_STRIKE;
        case STYLE_VERTICAL_ALIGN:
            // An element without a value says nothing about the position of the text and gives no
            // code, unlike a missing element, which closes below.
            if (node != nullptr && find_xml_attribute(*node, "w:val") == nullptr)
                return std::nullopt;
            if (attribute_is(node, "w:val", {"subscript"}))
                return TAG_SUBSCRIPT;
            if (attribute_is(node, "w:val", {"superscript"}))
                return TAG_SUPERSCRIPT;
            // One closing code ends both subscript and superscript; it also serves any other
            // value, such as "baseline".
            return TAG_SUBSCRIPT | TAG_CLOSING_BIT;
        case STYLE_HIDDEN: return closing_if(TAG_HIDDEN, node == nullptr);
        case STYLE_HYPERLINK: return closing_if(TAG_LINK, node == nullptr);
        case STYLE_CHARACTER_STYLE: return TAG_STYLE;
        default: return std::nullopt;
    }
}

// The kinds whose opening code carries the place of its node in the table. The other styles are
// told by the kind alone, and a closing code has no number here.
bool is_numbered_value(TAG_CODE value) {
    const TAG_CODE kind = tag_kind(value);
    return !is_closing_tag(value) &&
           (kind == TAG_FONT || kind == TAG_FONT_SIZE || kind == TAG_COLOR || kind == TAG_STYLE || kind == TAG_LINK);
}

std::optional<TAG_CODE> object_kind(std::string_view name) {
    if (name == "w:footnoteReference")
        return TAG_FOOTNOTE;
    for (const std::string_view object : {"w:pict", "w:object", "w:drawing", "mc:AlternateContent", "w:instrText",
                                          "w:hyperlink", "w:fldSimple", "w:smartTag", "w:r"})
        if (name == object)
            return TAG_OBJECT;
    // Without a kind the object gets no code and no table entry.
    return std::nullopt;
}

// One element of a unit as the text builder walks it, with its span and, for a run, the
// paragraph child that holds it (the run or its hyperlink, insertion or content control).
struct UNIT_PIECE {
    RUN_TEXT run;
    UNIT_SPAN span;
    // Stays null for fields and inline objects, so no mark codes are made next to them.
    const XML_NODE* holder = nullptr;
};

// An id found in none of the maps is skipped, so there may be fewer pieces than spans. The
// splitting of units makes its segments by the same lookups and expects one extent for each of
// them; a change here has to be made there as well.
std::vector<UNIT_PIECE> collect_pieces(const DOCX_ELEMENT_INDEX& index, const DOCX_UNIT& unit) {
    std::vector<UNIT_PIECE> pieces;
    for (const UNIT_SPAN& span : unit) {
        UNIT_PIECE piece;
        piece.span = span;
        if (const auto run = index.run_map.find(span.element_id); run != index.run_map.end()) {
            read_run_content(piece.run, *run->second, index);
            // Runs inside one link share the link as holder, which is how add_mark_codes knows
            // that it must not look between them.
            const DOCX_HYPERLINK* wrapper = index.hyperlink_of(run->second);
            piece.holder = wrapper != nullptr ? wrapper->node : run->second->node;
        } else if (const auto field = index.field_map.find(span.element_id); field != index.field_map.end()) {
            piece.run.objects.emplace_back(0, field->second->node);
        } else if (const auto object = index.inline_object_map.find(span.element_id);
                   object != index.inline_object_map.end()) {
            piece.run.objects.emplace_back(0, object->second);
        } else {
            continue;
        }
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

// Serves for a single build, which moves the text out at its end. The codes and the table belong
// to the caller and must be empty at the start, because the numbers are taken from the sizes of
// the table entries.
class CUnitTextBuilder {
public:
    CUnitTextBuilder(std::vector<TAG_CODE>& codes, UNIT_TAG_TABLE& table) : codes_(codes), table_(table) {}

    // Needs at least one piece. For each piece after the first, the formatting changes come first,
    // then the marks before it; then text and object codes alternate in the order of the run.
    std::string build(const std::vector<UNIT_PIECE>& pieces, std::vector<SPAN_EXTENT>* extents) {
        const UNIT_SPAN& first = pieces.front().span;
        const UNIT_SPAN& last = pieces.back().span;
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            const RUN_TEXT& run = pieces[k].run;
            const std::size_t first_code = codes_.size();
            std::size_t start = 0;
            if (k == 0) {
                start = first.offset;
                // A unit that starts with its run takes that run's formatting as the base without
                // a code: later runs are compared with it, and only differences are written.
                if (start == 0)
                    for (const auto& [kind, node] : run.styles)
                        styles_.emplace(kind, node);
            } else {
                // A run of objects alone changes no formatting of the text: its objects go back
                // with the run properties they came with.
                const std::size_t changes = codes_.size();
                if (!run.text.empty())
                    emit_style_changes(run.styles);
                // Marks need codes of their own only where no formatting code starts a new stretch
                // at this border.
                if (!cuts_stretch(changes))
                    add_mark_codes(pieces[k - 1], pieces[k]);
            }
            // Taken after the style changes, which may have written the held-back blank, so
            // extents can leave a gap. "One " followed by a bold "two" gives the extents 0 to 3
            // and 4 to 7, with the blank at 3 in neither.
            const std::size_t begin = text_.size();
            std::size_t end = run.text.size();
            // Only the last piece ends with its span; the ones before it are read to the end of
            // their run. The sum is made in std::size_t so that it cannot wrap at 32 bits.
            if (k + 1 == pieces.size())
                end = std::min<std::size_t>(end, std::size_t{last.offset} + last.length);
            for (const auto& [position, node] : run.objects) {
                // Later objects stand no earlier, so the loop can stop here. An object exactly at
                // the end still belongs to the unit.
                if (position > end)
                    break;
                if (k == 0 && position < first.offset)
                    continue;
                if (start < position) {
                    append_normalised(std::string_view(run.text).substr(start, position - start));
                    // The blank before an object is written now, so that the code stands behind
                    // it: "One ", a drawing and "two" give "One two" with the code at 4.
                    write_pending_space();
                    start = position;
                }
                add_object_code(*node);
            }
            if (start < end)
                append_normalised(std::string_view(run.text).substr(start, end - start));
            // The last field is the number of codes before the piece's own style changes, thus the
            // index of the first code the piece can have made.
            if (extents != nullptr)
                extents->push_back({begin, text_.size(), pieces[k].span.element_id, first_code});
        }
        return std::move(text_);
    }

private:
    std::uint32_t position() const { return static_cast<std::uint32_t>(text_.size()); }

    void append_normalised(std::string_view stretch) {
        const std::size_t before = text_.size();
        const bool held = pending_space_;
        append_normalised_text(text_, stretch, pending_space_);
        // If the text grew while a blank was held, that blank was written at the old end, and
        // waiting marks move behind it. A stretch of blanks alone writes nothing and leaves them
        // waiting.
        if (held && text_.size() > before)
            settle_marks(before);
    }

    // A blank held back before a code goes in front of it, so that the code keeps its place
    // after the blank (a link that follows "One " starts at the next word, not before the blank).
    void write_pending_space() {
        // A blank before the first text of the unit is dropped, not written.
        if (pending_space_ && !text_.empty()) {
            text_ += ' ';
            settle_marks(text_.size() - 1);
        }
        pending_space_ = false;
    }

    // Mark codes made while a blank was held back move behind it once it is written: the blank
    // stays one, and the mark keeps its place after it.
    void settle_marks(std::size_t blank) {
        // With text "One" and a mark at 3, writing the blank at 3 moves the mark to 4. Codes at
        // other offsets stay, and while nothing waits the start index is SIZE_MAX and the loop
        // does not run.
        for (std::size_t k = waiting_marks_; k < codes_.size(); ++k)
            if (tag_offset(codes_[k]) == blank)
                codes_[k] = tag_with_offset(codes_[k], static_cast<std::uint32_t>(blank + 1));
        waiting_marks_ = SIZE_MAX;
    }

    // True when the formatting codes made from `first` on start a new stretch of one formatting,
    // that is, stand at an offset where no formatting code stood before.
    bool cuts_stretch(std::size_t first) {
        bool cut = false;
        for (std::size_t k = first; k < codes_.size(); ++k) {
            // Several codes at one offset make one cut: for bold and italic both starting at 4,
            // the first sets last_cut_ and the second is passed over. Comparing with the latest
            // cut is enough because the offsets of new codes do not fall.
            if (codes_[k] < TAG_FIRST_FORMATTING_KIND || (last_cut_ && *last_cut_ == tag_offset(codes_[k])))
                continue;
            last_cut_ = tag_offset(codes_[k]);
            cut = true;
        }
        return cut;
    }

    // Marks between two runs of one formatting get codes of their own: no formatting code of
    // the translation would put them back between the words they stood between. Marks inside a
    // hyperlink get none.
    void add_mark_codes(const UNIT_PIECE& previous, const UNIT_PIECE& next) {
        // The offset must stay below the maximum, not merely reach it, since settle_marks may
        // still add one for a held-back blank.
        if (previous.holder == nullptr || next.holder == nullptr || previous.holder == next.holder ||
            position() < 1 || position() >= TAG_MAX_OFFSET)
            return;
        std::vector<const XML_NODE*> marks;
        const XML_CHILD_ITERATOR<const XML_NODE> end;
        XML_CHILD_ITERATOR<const XML_NODE> child(previous.holder);
        for (++child; child != end && &*child != next.holder; ++child)
            if (child->is_element() && is_mark_element(child->name))
                marks.push_back(&*child);
        // The next holder is not a later sibling of the previous one, so whatever was gathered
        // does not stand between the two and is dropped.
        if (child == end)
            return;
        std::vector<const XML_NODE*>& entries = table_[TAG_MARK];
        // Notes the first code that may have to move when the blank is written. The minimum keeps
        // an earlier one that is still waiting.
        if (pending_space_ && !marks.empty())
            waiting_marks_ = std::min(waiting_marks_, codes_.size());
        for (const XML_NODE* mark : marks) {
            // Tested before the entry is added, so a mark past the last number enters neither the
            // table nor the codes.
            if (entries.size() >= TAG_MAX_NUMBER)
                return;
            entries.push_back(mark);
            codes_.push_back(tag_with_offset(tag_with_number(TAG_MARK, static_cast<std::uint32_t>(entries.size())),
                                             position()));
        }
    }

    void add_object_code(const XML_NODE& node) {
        const std::optional<TAG_CODE> kind = object_kind(node.name);
        // An object before the first text of the unit gets no code and is not entered in the
        // table.
        if (position() < 1 || !kind)
            return;
        write_pending_space();
        const std::uint32_t at = position();
        if (at > TAG_MAX_OFFSET)
            return;
        std::vector<const XML_NODE*>& entries = table_[*kind];
        // The entry is added before the number is tested: the table keeps objects that are too
        // many to be numbered, and the code is what they lack.
        entries.push_back(&node);
        if (entries.size() <= TAG_MAX_NUMBER)
            codes_.push_back(tag_with_offset(tag_with_number(*kind, static_cast<std::uint32_t>(entries.size())), at));
    }

    // The code of a style at the current position, recorded in the table; 0 when none. A return
    // to the default (no node) of a numbered kind notes the element it ends.
    TAG_CODE make_style_code(std::uint16_t kind, const XML_NODE* node, const XML_NODE* ended = nullptr) {
        const std::uint32_t at = position();
        const std::optional<TAG_CODE> value = style_code_value(kind, node);
        if (at > TAG_MAX_OFFSET || !value)
            return 0;
        // The key is the code value without an offset; a closing value has its own entry, and so
        // has the double strike with its number 2.
        std::vector<const XML_NODE*>& entries = table_[*value];
        entries.push_back(node);
        if (!is_numbered_value(*value))
            return tag_with_offset(*value, at);
        // The opening entry has just received a null node for the return to the default; the
        // element that ended goes under the closing key, so that it can still be found.
        if (node == nullptr && ended != nullptr)
            table_[*value | TAG_CLOSING_BIT].push_back(ended);
        if (entries.size() > TAG_MAX_NUMBER)
            return 0;
        return tag_with_offset(tag_with_number(*value, static_cast<std::uint32_t>(entries.size())), at);
    }

    // Compares the run's styles with those in force. From bold to bold and italic, bold is carried
    // over and italic gets a code; a plain run after that ends both. Where a run names a kind
    // twice, the first one that is carried over or gets a code counts.
    void emit_style_changes(const std::vector<std::pair<std::uint16_t, const XML_NODE*>>& piece_styles) {
        const std::size_t first_code = codes_.size();
        std::map<std::uint16_t, const XML_NODE*> next;
        for (const auto& [kind, node] : piece_styles) {
            if (next.contains(kind))
                continue;
            const auto held = styles_.find(kind);
            if (held != styles_.end() && same_style_node(held->second, node)) {
                next.emplace(kind, node);
            } else if (const TAG_CODE code = make_style_code(kind, node)) {
                codes_.push_back(code);
                next.emplace(kind, node);
            }
        }
        // A link's runs show the link's own character style, which they get back from the link;
        // the style of the text around the link goes on through it.
        const bool in_link = std::any_of(piece_styles.begin(), piece_styles.end(),
                                         [](const auto& style) { return style.first == STYLE_HYPERLINK; });
        for (const auto& [kind, node] : styles_) {
            if (next.contains(kind))
                continue;
            if (in_link && kind == STYLE_CHARACTER_STYLE) {
                // Carried over without a code, so a run after the link with the same character
                // style needs none either.
                next.emplace(kind, node);
                continue;
            }
            if (const TAG_CODE code = make_style_code(kind, nullptr, node))
                codes_.push_back(code);
        }
        styles_ = std::move(next);
        // A held-back blank is written only if a code was made; otherwise it stays held and can
        // still join with blanks of the next run. The codes were made at the offset before the
        // blank and are moved behind it. At the maximum offset there is no room for that step.
        if (codes_.size() == first_code || !pending_space_ || text_.empty() || position() >= TAG_MAX_OFFSET)
            return;
        write_pending_space();
        for (std::size_t k = first_code; k < codes_.size(); ++k)
            codes_[k] = tag_with_offset(codes_[k], position());
    }

    std::vector<TAG_CODE>& codes_;
    UNIT_TAG_TABLE& table_;
    std::string text_;
    // The formatting in force at the end of the text, by kind; a kind at its default has no entry.
    std::map<std::uint16_t, const XML_NODE*> styles_;
    // A blank was read but is not in the text yet; the state lasts from piece to piece, so blanks
    // on both sides of a run border become one.
    bool pending_space_ = false;
    std::optional<std::uint32_t> last_cut_;  // offset of the last formatting code
    std::size_t waiting_marks_ = SIZE_MAX;   // first code that may wait behind a held-back blank
};

}  // namespace

bool is_range_start_element(std::string_view name) {
    // The suffix takes in range starts of any prefix and kind, such as "w:commentRangeStart".
    return name == "w:bookmarkStart" || name == "w:permStart" || name.ends_with("RangeStart");
}

// Elements that can stand between runs without being text of the unit. "w:del" counts as one mark
// with all it contains.
bool is_mark_element(std::string_view name) {
    return is_range_start_element(name) || name == "w:bookmarkEnd" || name == "w:permEnd" ||
           name.ends_with("RangeEnd") || name == "w:proofErr" || name == "w:del";
}

// Joins blanks across calls through pending_space: with "One" in out, the stretch "  two " gives
// "One two" and leaves a blank pending. Blanks before the first text are dropped. Only characters
// that fold to a space are joined. Decoding stops at a malformed byte, so a stretch has to begin
// at a character border.
void append_normalised_text(std::string& out, std::string_view stretch, bool& pending_space) {
    std::u32string added;
    for (char32_t c : utf8_to_utf32(stretch)) {
        if (c < UNIT_TABLE_SIZE)
            c = folding_table[c];
        if (c == U' ') {
            pending_space = true;
            continue;
        }
        if (pending_space && (!out.empty() || !added.empty()))
            added += U' ';
        pending_space = false;
        added += c;
    }
    out += utf32_to_utf8(added);
}

// Replaces what out held. The link comes first among the styles, and only the first set of run
// properties is read.
void read_run_content(RUN_TEXT& out, const DOCX_RUN& run, const DOCX_ELEMENT_INDEX& index) {
    out = RUN_TEXT{};
    const DOCX_HYPERLINK* hyperlink = index.hyperlink_of(&run);
    if (hyperlink != nullptr)
        out.styles.emplace_back(STYLE_HYPERLINK, hyperlink->node);
    for (const DOCX_RUN_ITEM& item : run.items) {
        if (const auto* properties = std::get_if<5>(&item)) {
            for (const XML_NODE* child : properties->children) {
                if (!child->is_element())
                    continue;
                const std::optional<std::uint16_t> kind = style_kind_of(child->name);
                // Inside a link the character style is the link's look, which the rebuilt link
                // takes from its own first run.
                if (kind && !(hyperlink != nullptr && *kind == STYLE_CHARACTER_STYLE))
                    out.styles.emplace_back(*kind, child);
            }
            break;
        }
    }
    read_run_items(out, run);
}

// The raw text, with its blanks neither folded nor joined and without the styles.
std::string run_plain_text(const DOCX_RUN& run) {
    RUN_TEXT out;
    read_run_items(out, run);
    return std::move(out.text);
}

// The outputs are cleared before anything is read, so a unit without known elements leaves them
// empty and returns an empty text. The table points to nodes of the document and owns none of
// them.
std::string build_unit_text(const DOCX_ELEMENT_INDEX& index, const DOCX_UNIT& unit, std::vector<TAG_CODE>& codes,
                            UNIT_TAG_TABLE& table, std::vector<SPAN_EXTENT>* extents) {
    codes.clear();
    table.clear();
    if (extents != nullptr)
        extents->clear();
    const std::vector<UNIT_PIECE> pieces = collect_pieces(index, unit);
    if (pieces.empty())
        return {};
    return CUnitTextBuilder(codes, table).build(pieces, extents);
}

// Returns the length of the character, or 0 at the end of the text and for malformed bytes, which
// callers cannot tell apart; value may be changed even then. Sequences of up to six bytes are
// taken, beyond the four of standard UTF-8.
std::size_t next_utf8_char(std::string_view text, std::size_t position, char32_t& value) {
    if (position >= text.size())
        return 0;
    const auto lead = static_cast<unsigned char>(text[position]);
    value = lead;
    if (lead < 0x80)
        return 1;
    // A continuation byte cannot start a character, and 0xFE and 0xFF have no meaning as a lead.
    if (lead < 0xC0 || lead > 0xFD)
        return 0;
    const std::size_t extra = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : lead < 0xF8 ? 3 : lead < 0xFC ? 4 : 5;
    if (extra >= text.size() - position)
        return 0;
    // The mask leaves the payload bits of the lead byte. For C3 A9 one byte follows, the mask is
    // 0x1F and leaves 3, and 3 * 64 + 0x29 gives 0xE9.
    value = lead & (0x3F >> extra);
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(text[position + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (next & 0x3F);
    }
    return 1 + extra;
}

// Ends at the first malformed byte and returns what came before it, without an error.
std::u32string utf8_to_utf32(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    char32_t value = 0;
    for (std::size_t i = 0, length = 0; (length = next_utf8_char(text, i, value)) != 0; i += length)
        out += value;
    return out;
}

std::string utf32_to_utf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char32_t value : text) {
        // Six bytes hold 31 bits, so larger values have no encoding and are left out.
        if (value >= 0x80000000u)
            continue;
        const int extra = value < 0x80        ? 0
                          : value < 0x800     ? 1
                          : value < 0x10000   ? 2
                          : value < 0x200000  ? 3
                          : value < 0x4000000 ? 4
                                              : 5;
        static constexpr unsigned char leads[6] = {0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
        // The lead takes the topmost bits and the loop adds the rest six at a time: 0xE9 gives
        // 0xC0 | 3 and then 0x80 | 0x29, that is C3 A9.
        out += static_cast<char>(leads[extra] | (value >> (6 * extra)));
        for (int k = extra - 1; k >= 0; --k)
            out += static_cast<char>(0x80 | ((value >> (6 * k)) & 0x3F));
    }
    return out;
}

bool has_visible_text(std::string_view text) {
    // Character by character: the first visible one answers, and it is nearly always the first.
    char32_t c = 0;
    // Characters beyond the table count as visible without a lookup. Empty text, or text malformed
    // before its first visible character, gives false.
    for (std::size_t i = 0, length = 0; (length = next_utf8_char(text, i, c)) != 0; i += length)
        if (c >= UNIT_TABLE_SIZE || (char_flags[c] & CHAR_SPACE) == 0)
            return true;
    return false;
}

std::uint32_t symbol_code_point(const XML_NODE& symbol) {
    const XML_ATTRIBUTE* font = find_xml_attribute(symbol, "w:font");
    const XML_ATTRIBUTE* code_text = find_xml_attribute(symbol, "w:char");
    if (font == nullptr || code_text == nullptr)
        return 0;
    const std::optional<std::uint16_t> code = parse_hex16(code_text->value);
    // Symbol fonts have their characters from 0xF000 up in the private use area, and the font map
    // is keyed by the font's own code: F0A7 is looked up as 0xA7. Codes up to 0xF000 itself count
    // as unknown.
    if (!code || *code <= 0xF000)
        return 0;
    return lookup_symbol_char(decode_xml_string(font->value, true), static_cast<std::uint16_t>(*code - 0xF000));
}

// Gives 0 both for an unknown font and for a code the font's map lacks, which append_symbol takes
// as no character.
std::uint32_t lookup_symbol_char(std::string_view font, std::uint16_t code) {
    const SYMBOL_FONT_MAP& map = symbol_font_map();
    const auto found_font = map.find(font);
    if (found_font == map.end())
        return 0;
    const auto found = found_font->second.find(code);
    return found == found_font->second.end() ? 0 : found->second;
}

}  // namespace qelt
