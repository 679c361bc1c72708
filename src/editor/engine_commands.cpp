/*
 * One table ties each command id to its icon, check state, key letter and tip. Tooltips and key
 * presses are both resolved from it through find_engine_tool, while the sentence step is worked
 * out from the id alone.
 */
#include "editor/engine_commands.h"

#include <algorithm>
#include <iterator>

namespace qelt {

namespace {

constexpr ENGINE_TOOL engine_tools[] = {
    {ID_ENGINE_ENABLE, 0, true, 'E', "启用"},
    {ID_ENGINE_COPY, 1, false, 'C', "拷贝"},
    {ID_ENGINE_DISPLAY_MODE, 2, true, 'M', "显示模式"},
    {ID_ENGINE_TERM_REPLACEMENT, 3, true, 'T', "术语替换"},
    {ID_ENGINE_PREVIOUS, 4, false, 'P', "上一句"},
    {ID_ENGINE_NEXT, 5, false, 'N', "下一句"},
    {ID_ENGINE_SETTINGS, 6, false, 'S', "设置"},
    {ID_ENGINE_RUN_AGAIN, 7, false, 'R', ""},
    {ID_ENGINE_ADD, 8, false, 'A', "添加"},
};

}  // namespace

const ENGINE_TOOL* find_engine_tool(int id) {
    const auto found = std::find_if(std::begin(engine_tools), std::end(engine_tools),
                                    [id](const ENGINE_TOOL& tool) { return tool.id == id; });
    return found == std::end(engine_tools) ? nullptr : &*found;
}

std::string engine_tool_tip(const ENGINE_TOOL& tool) {
    const std::string key = std::string("Alt+Shift+") + tool.key;
    // The tool without a tip shows just its key, "Alt+Shift+R".
    if (*tool.tip == '\0')
        return key;
    return std::string(tool.tip) + " (" + key + ")";
}

// The sign is the direction and the size the kind of move: next gives 1, or 2 with Ctrl; previous
// gives -1 or -2.
int navigation_step(int id, bool ctrl) {
    const int step = ctrl ? 2 : 1;
    if (id == ID_ENGINE_NEXT)
        return step;
    return id == ID_ENGINE_PREVIOUS ? -step : 0;
}

int engine_command_for_key(std::span<const int> ids, int key_code, bool alt, bool shift) {
    if (!alt || !shift)
        return 0;
    // Only the ids passed in can match, so a tool the caller leaves out does not react to its key.
    for (const int id : ids) {
        const ENGINE_TOOL* tool = find_engine_tool(id);
        if (tool != nullptr && tool->key == key_code)
            return id;
    }
    return 0;
}

}  // namespace qelt
