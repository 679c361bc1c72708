// extract_xml_text and get_xml_object: services that answer in XML. The document is parsed into
// a host tree first; script values are then built from it in a protected call, so a memory error
// of the interpreter does not skip the tree's destructor.
#include "mt/script/script_api.h"
#include "mt/script/script_host.h"

#include "script/script_state.h"
#include "office/xml_document.h"
#include "office/xml_text.h"

#include <lua5.4/lua.hpp>

namespace qelt::mt::script {

namespace {

constexpr std::string_view cdata_open = "<![CDATA[";
constexpr std::string_view cdata_close = "]]>";

std::string_view cdata_inner(const XML_NODE& node) {
    if (node.name.size() < cdata_open.size() + cdata_close.size()) return {};
    return node.name.substr(cdata_open.size(), node.name.size() - cdata_open.size() - cdata_close.size());
}

const XML_NODE* only_child(const XML_NODE& node) {
    auto child = node.children.begin();
    if (child == node.children.end()) return nullptr;
    const XML_NODE* first = &*child;
    return ++child == node.children.end() ? first : nullptr;
}

// The node a slash-separated path leads to: the first segment names the root, each later one the
// first child of that name. Null when a segment does not match or the path has no segment.
const XML_NODE* follow_path(const XML_NODE& root, std::string_view path) {
    if (path.empty()) return nullptr;
    const XML_NODE* node = nullptr;
    for (std::size_t start = 0;;) {
        const std::size_t slash = path.find('/', start);
        const std::string_view segment = path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
        if (!node) {
            if (root.name != segment) return nullptr;
            node = &root;
        } else {
            const XML_NODE* found = nullptr;
            for (const XML_NODE& child : node->children) {
                if (child.name == segment) {
                    found = &child;
                    break;
                }
            }
            if (!found) return nullptr;
            node = found;
        }
        if (slash == std::string_view::npos) return node;
        start = slash + 1;
    }
}

struct CONVERSION {
    const XML_NODE* node;
    bool children_only;   // the node's children as a list, without the node's own name
    std::string scratch;  // decoded text, held here so no frame the interpreter unwinds owns it
};

void push_decoded(lua_State* L, CONVERSION& conversion, std::string_view raw) {
    conversion.scratch = xml_unescape(raw, false);
    lua_pushlstring(L, conversion.scratch.data(), conversion.scratch.size());
}

void push_node(lua_State* L, CONVERSION& conversion, const XML_NODE& node);

void push_children(lua_State* L, CONVERSION& conversion, const XML_NODE& node) {
    luaL_checkstack(L, 3, "Out of stack space");
    lua_newtable(L);
    lua_Integer index = 0;
    for (const XML_NODE& child : node.children) {
        push_node(L, conversion, child);
        lua_rawseti(L, -2, ++index);
    }
}

void push_node(lua_State* L, CONVERSION& conversion, const XML_NODE& node) {
    luaL_checkstack(L, 3, "Out of stack space");
    lua_createtable(L, 1, 1);
    switch (node.kind) {
    case XML_NODE_KIND::text:
        push_decoded(L, conversion, node.name);
        lua_rawseti(L, -2, 1);
        return;
    case XML_NODE_KIND::cdata:
        push_decoded(L, conversion, cdata_inner(node));
        lua_rawseti(L, -2, 1);
        return;
    case XML_NODE_KIND::element:
        lua_pushlstring(L, node.name.data(), node.name.size());
        push_children(L, conversion, node);
        lua_rawset(L, -3);
        return;
    }
}

int convert(lua_State* L) {
    auto* conversion = static_cast<CONVERSION*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    const XML_NODE& node = *conversion->node;
    if (!conversion->children_only) {
        push_node(L, *conversion, node);
        return 1;
    }
    const XML_NODE* child = only_child(node);
    if (child && child->kind == XML_NODE_KIND::text)
        push_decoded(L, *conversion, child->name);
    else if (child && child->kind == XML_NODE_KIND::cdata)
        push_decoded(L, *conversion, cdata_inner(*child));
    else
        push_children(L, *conversion, node);
    return 1;
}

bool read_root(XML_NODE& root, std::string_view xml) {
    std::size_t position = 0;
    return read_xml_node(root, xml, position) && root.is_element();
}

// Leaves one result (or none) on the stack and returns the count, or -1 with an error on top.
int extract_text(lua_State* L, std::string_view xml, std::string_view path) noexcept {
    try {
        XML_NODE root;
        if (!read_root(root, xml)) return 0;
        const XML_NODE* node = follow_path(root, path);
        const XML_NODE* child = node ? only_child(*node) : nullptr;
        if (!child || child->kind != XML_NODE_KIND::text) return 0;
        return push_text_protected(L, xml_unescape(child->name, false)) ? 1 : -1;
    } catch (...) {
    }
    push_text_protected(L, "not enough memory");
    return -1;
}

int xml_object(lua_State* L, std::string_view xml, std::optional<std::string_view> path) noexcept {
    try {
        XML_NODE root;
        if (!read_root(root, xml)) return 0;
        CONVERSION conversion{&root, path.has_value(), {}};
        if (path) conversion.node = follow_path(root, *path);
        if (!conversion.node) return 0;
        lua_pushcfunction(L, convert);
        lua_pushlightuserdata(L, &conversion);
        return lua_pcall(L, 1, 1, 0) == LUA_OK ? 1 : -1;
    } catch (...) {
    }
    push_text_protected(L, "not enough memory");
    return -1;
}

int extract_xml_text(lua_State* L) {
    std::size_t xml_size = 0, path_size = 0;
    const char* xml = luaL_checklstring(L, 1, &xml_size);
    const char* path = luaL_checklstring(L, 2, &path_size);
    const int results = extract_text(L, {xml, xml_size}, {path, path_size});
    if (results < 0) return lua_error(L);
    return results;
}

int get_xml_object(lua_State* L) {
    std::size_t xml_size = 0, path_size = 0;
    const char* xml = luaL_checklstring(L, 1, &xml_size);
    const char* path = luaL_optlstring(L, 2, nullptr, &path_size);
    const int results = xml_object(L, {xml, xml_size},
                                   path ? std::optional<std::string_view>({path, path_size}) : std::nullopt);
    if (results < 0) return lua_error(L);
    if (results == 0) lua_pushnil(L);
    return 1;
}

}  // namespace

void install_xml_functions(lua_State* L) {
    lua_register(L, "extract_xml_text", extract_xml_text);
    lua_register(L, "get_xml_object", get_xml_object);
}

}  // namespace qelt::mt::script
