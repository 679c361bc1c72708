#pragma once
// Readers of a theme part: its colour scheme as a table of colour texts, its font collections and
// its formatting style lists, all pointing into the part's XML tree.

#include "office/drawingml.h"
#include "office/xml_document.h"

#include <list>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace qelt {

// "a:clrScheme": colour name (the child's name without "a:") to the colour text as written.
struct DML_COLOR_SCHEME {
    const XML_NODE* node = nullptr;
    std::map<std::string_view, std::string_view> colors;
};

// "a:majorFont" (kind 0) or "a:minorFont" (kind 1) with all its children.
using DML_FONT_COLLECTION = std::variant<XML_NODE_GROUP, XML_NODE_GROUP>;

struct DML_FONT_SCHEME {
    const XML_NODE* node = nullptr;
    std::list<DML_FONT_COLLECTION> collections;
};

// 0 fill styles, 1 background fill styles (all children), 2 line styles (the "a:ln" children),
// 3 effect styles (the element alone).
using DML_STYLE_LIST = std::variant<XML_NODE_GROUP, XML_NODE_GROUP, XML_NODE_GROUP, const XML_NODE*>;

struct DML_FORMAT_SCHEME {
    const XML_NODE* node = nullptr;
    std::list<DML_STYLE_LIST> lists;
};

// 0 colour scheme, 1 font scheme, 2 format scheme.
using THEME_ITEM = std::variant<DML_COLOR_SCHEME, DML_FONT_SCHEME, DML_FORMAT_SCHEME>;

inline constexpr std::string_view kIncorrectTheme = "Incorrect theme.";

// Sorts the schemes of a theme ("a:theme") or theme override ("a:themeOverride") whose parsed
// root is `document_root`; sets `root` to it. Returns kIncorrectTheme for any other root.
std::string read_theme(const XML_NODE& document_root, const XML_NODE*& root, std::list<THEME_ITEM>& items);

std::string read_color_scheme(DML_COLOR_SCHEME& scheme);
std::string read_font_scheme(DML_FONT_SCHEME& scheme);
std::string read_format_scheme(DML_FORMAT_SCHEME& scheme);

// The "a:ln" children of an element, appended to the group.
std::string collect_line_styles(XML_NODE_GROUP& group);

}  // namespace qelt
