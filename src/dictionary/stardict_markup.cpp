/*
 * Renders the two XML-based entry types of StarDict, "x" and "k", as HTML. Both parse the entry
 * with read_xml_node() and walk the node tree recursively, joining the strings their children
 * return. Text elements of a "k" entry can hold a second, inline notation such as &b{...}, which
 * render_markup() reads with a cursor shared by its nested calls. Phonetic text is translated
 * through two lookup tables, one keyed by byte and one by code point. No state is kept between
 * calls.
 */
#include "dictionary/stardict_markup.h"

#include <array>

#include "base/stardict_tables.h"
#include "project/html_text.h"

namespace qelt {
namespace {

// Joins the children in document order. Each tree walker passes itself as render, so the recursion
// goes as deep as the XML is nested.
template <typename Render>
std::string render_children(const XML_NODE& node, Render render) {
    std::string html;
    for (const XML_NODE& child : node.children) html += render(child);
    return html;
}

std::string wrapped(std::string_view open, const std::string& inner, std::string_view close) {
    std::string html(open);
    html += inner;
    html += close;
    return html;
}

// How one text element of a "k" entry is shown. Either name selects the row; an empty name means
// that only short_name does. The content value tells what happens to the text between open and
// close: phonetic is converted and then escaped, plain is only escaped, and markup goes through
// render_type_k_markup().
struct TYPE_K_TEXT_ELEMENT {
    std::string_view name;
    std::string_view short_name;
    std::string_view open;
    std::string_view close;
    enum { phonetic, plain, markup } content;
};

constexpr std::array<TYPE_K_TEXT_ELEMENT, 7> kTypeKTextElements = {{
    {"词典音标", "CB", "<span style='color:blue'>[", "]</span><br>", TYPE_K_TEXT_ELEMENT::phonetic},
    {"单词原型", "YX", "<span style='font-size:120%;font-weight:bold;'>", "</span><br>", TYPE_K_TEXT_ELEMENT::plain},
    {"单词词性", "DX", "<i>", "</i>&nbsp;", TYPE_K_TEXT_ELEMENT::markup},
    {"汉语拼音", "PY", "<span style='color:blue;'>", "</span><br>", TYPE_K_TEXT_ELEMENT::markup},
    {"例句原型", "LY", "<span style='color:#008080;'>", "</span><br>", TYPE_K_TEXT_ELEMENT::markup},
    {"例句解释", "LS", "<span style='color:#01259A;'>", "</span><br>", TYPE_K_TEXT_ELEMENT::markup},
    {"", "JX", "<div>", "</div>", TYPE_K_TEXT_ELEMENT::markup},
}};

// Kinds whose content may hold further groups. Each must also be in is_group_kind(), which is
// asked first; the kinds found only there go to flat_group().
bool is_nesting_kind(char kind) { return std::string_view("bBI+-x").find(kind) != std::string_view::npos; }
bool is_group_kind(char kind) { return std::string_view("bBI+-xX2lDLU").find(kind) != std::string_view::npos; }

// Has to pair with nesting_close() case by case, or the tags come out unbalanced. The default
// serves 'x', the one nesting kind without a case of its own.
std::string_view nesting_open(char kind) {
    switch (kind) {
        case 'b':
        case 'B': return "<b>";
        case 'I': return "<i>";
        case '+': return "<sup>";
        case '-': return "<sub>";
        default: return "<span style='color:blue;text-decoration:underline;'>";
    }
}

std::string_view nesting_close(char kind) {
    switch (kind) {
        case 'b':
        case 'B': return "</b>";
        case 'I': return "</i>";
        case '+': return "</sup>";
        case '-': return "</sub>";
        default: return "</span>";
    }
}

// Takes the content as one piece: a group written inside it is not rendered as a group. The br at
// the end puts whatever follows on a new line.
std::string flat_group(char kind, std::string_view content) {
    std::string html = kind == 'L' || kind == 'U' ? "<span style='color:#008080;'>" : "<span style='color:blue;'>";
    if (kind == '2')
        html += convert_phonetic_code_points(content);
    else if (kind == 'X')
        html += convert_phonetic_letters(content);
    else
        html += text_to_html(content);
    html += "</span><br>";
    return html;
}

// Renders from position to the end of the text, or, inside a group, up to and past its right
// brace.
void render_markup(std::string& html, std::string_view text, std::size_t& position, bool in_group) {
    // The position is shared with the nested calls, so the outer loop resumes right behind the
    // inner group. In "a&b{c}d" the group starts at 1, its content at 4, the brace at 5 moves the
    // position to 6, and "d" follows the closed bold element. A group without a right brace runs
    // to the end of the text and still gets its closing tag.
    while (position < text.size()) {
        const char c = text[position];
        // Outside a group a right brace is ordinary text.
        if (c == '}' && in_group) {
            ++position;
            return;
        }
        // The length test comes first, so the two bytes after the ampersand are read only if they
        // exist. An ampersand that starts no known group is escaped like other text.
        const bool group = c == '&' && position + 2 < text.size() && text[position + 2] == '{' &&
                           is_group_kind(text[position + 1]);
        if (!group) {
            switch (c) {
                case '"': html += "&quot;"; break;
                case '\'': html += "&apos;"; break;
                case '<': html += "&lt;"; break;
                case '>': html += "&gt;"; break;
                case '&': html += "&amp;"; break;
                default: html += c;
            }
            ++position;
            continue;
        }
        const char kind = text[position + 1];
        position += 3;
        if (is_nesting_kind(kind)) {
            html += nesting_open(kind);
            render_markup(html, text, position, true);
            html += nesting_close(kind);
        } else {
            // Without a right brace find() gives npos, which min() turns into the text's end; the
            // position then stops there instead of one past it.
            const std::size_t end = std::min(text.find('}', position), text.size());
            html += flat_group(kind, text.substr(position, end - position));
            position = end == text.size() ? end : end + 1;
        }
    }
}

}  // namespace

// Elements without a rule of their own keep their tag but lose their attributes; one without
// children becomes a self-closed tag.
std::string render_xdxf_node(const XML_NODE& node) {
    if (!node.is_element()) return std::string(node.name);
    const std::string_view name = node.name;
    // A lambda, so the children are rendered only in the branches that use them; "rref" is dropped
    // together with its content.
    const auto children = [&node] { return render_children(node, render_xdxf_node); };
    if (name == "k") return wrapped("<span class='key_phrase'>", children(), "</span><br>");
    if (name == "c") {
        for (const XML_ATTRIBUTE& attribute : node.attributes) {
            // The colour is outside text: escaped so that a quote cannot end the attribute.
            if (attribute.name == "c")
                return wrapped("<span style='color:" + text_to_html(attribute.value) + ";'>", children(), "</span>");
        }
        // Without a "c" attribute there is no colour to set, so the children go out unwrapped.
        return children();
    }
    if (name == "ex") return wrapped("<span class='example'>", children(), "</span>");
    if (name == "co") return children();
    if (name == "abr") return wrapped("<span class='abr'>", children(), "</span>");
    if (name == "rref") return {};
    if (name == "kref" || name == "iref") return wrapped("<span class='" + std::string(name) + "'>", children(), "</span>");
    if (name == "blockquote") return wrapped("<div class='blockquote'>", children(), "</div>");
    if (node.children.empty()) return "<" + std::string(name) + "/>";
    return wrapped("<" + std::string(name) + ">", children(), "</" + std::string(name) + ">");
}

std::string render_xdxf(std::string_view data) {
    std::string html;
    std::size_t position = 0;
    while (position < data.size()) {
        XML_NODE node;
        std::size_t after = position;
        // The position test keeps a successful read that consumed nothing from looping forever;
        // such input is handled as text below.
        if (read_xml_node(node, data, after) && after > position) {
            html += render_xdxf_node(node);
            position = after;
            continue;
        }
        // Searching from position + 1 steps over a '<' that could not be read as a node, so each
        // round moves forward by at least one byte. Text refused by the parser that starts with a
        // slash, such as "/a/", gets a br before its span.
        const std::size_t end = std::min(data.find('<', position + 1), data.size());
        const std::string_view text = data.substr(position, end - position);
        position = end;
        if (text.starts_with("/")) html += "<br>";
        html += "<span>" + text_to_html(text) + "</span>";
    }
    return html;
}

// Character data is passed on as it stands, and other nodes that are not elements vanish. An
// element matching a table row is reduced to its text, so its child elements are not rendered by
// this walk. An unknown element loses its tag but keeps its children.
std::string render_type_k_node(const XML_NODE& node) {
    if (node.kind == XML_NODE_KIND::text) return std::string(node.name);
    if (node.kind == XML_NODE_KIND::cdata) return std::string(cdata_content(node.name));
    if (!node.is_element()) return {};
    if (node.name == "基本词义" || node.name == "CY")
        return wrapped("<div>", render_children(node, render_type_k_node), "</div>");
    for (const TYPE_K_TEXT_ELEMENT& element : kTypeKTextElements) {
        // The test for an empty name keeps an element with an empty name from matching the "JX"
        // row, which has no long name.
        if (node.name != element.short_name && (element.name.empty() || node.name != element.name)) continue;
        std::string text;
        if (!get_xml_text(text, node, false)) return {};
        switch (element.content) {
            case TYPE_K_TEXT_ELEMENT::phonetic:
                // Converted before escaping: the table has to see the entry's own bytes, not those
                // of entities, and special characters among the replacements are escaped too.
                return wrapped(element.open, text_to_html(convert_phonetic_letters(text)), element.close);
            case TYPE_K_TEXT_ELEMENT::plain: return wrapped(element.open, text_to_html(text), element.close);
            case TYPE_K_TEXT_ELEMENT::markup: return wrapped(element.open, render_type_k_markup(text), element.close);
        }
    }
    return render_children(node, render_type_k_node);
}

// Reads a single node: whatever follows the first one is ignored, and an entry that cannot be
// parsed renders as nothing.
std::string render_type_k_entry(std::string_view data) {
    XML_NODE node;
    std::size_t position = 0;
    if (!read_xml_node(node, data, position)) return {};
    return render_type_k_node(node);
}

std::string render_type_k_markup(std::string_view text) {
    std::string html;
    std::size_t position = 0;
    render_markup(html, text, position, false);
    return html;
}

std::string convert_phonetic_letters(std::string_view text) {
    const auto& table = phonetic_byte_map();
    std::string out;
    for (const char c : text) {
        // The cast fixes the key whatever the sign of char on the platform: byte 0xE9 is looked up
        // as -23. Bytes without a mapping are kept.
        const auto it = table.find(static_cast<signed char>(c));
        if (it == table.end())
            out += c;
        else
            out += it->second;
    }
    return out;
}

// Decodes UTF-8 by hand to get the table's keys. The first malformed or cut sequence ends the
// conversion, and what was converted before it is returned.
std::string convert_phonetic_code_points(std::string_view text) {
    const auto& table = phonetic_char_map();
    std::string out;
    std::size_t position = 0;
    while (position < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[position]);
        std::size_t length = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            length = 1;
            code = lead;
        } else if (lead >= 0xC0 && lead <= 0xFD) {
            length = lead <= 0xDF ? 2 : lead <= 0xEF ? 3 : lead <= 0xF7 ? 4 : lead <= 0xFB ? 5 : 6;
            // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for
            // three, down to 0x01 for six. For C9 99 the lead gives 9, and 9 << 6 | 0x19 makes
            // 0x259.
            code = lead & (0x7F >> length);
        } else {
            break;
        }
        // Checked before the continuation bytes are read, so the loop below stays inside the text.
        if (length > text.size() - position) break;
        bool valid = true;
        for (std::size_t i = 1; i < length && valid; ++i) {
            const unsigned char next = static_cast<unsigned char>(text[position + i]);
            valid = next >= 0x80 && next <= 0xBF;
            code = code << 6 | (next & 0x3F);
        }
        if (!valid) break;
        const auto it = table.find(code);
        // A code point without a mapping is copied as its original bytes, so it needs no encoding
        // again.
        if (it == table.end())
            out.append(text.substr(position, length));
        else
            out += it->second;
        position += length;
    }
    return out;
}

}  // namespace qelt
