#pragma once
// The commands of the engine panels' toolbar: switching the view on, copying or adding its
// result, the display mode, term replacement, the previous and next sentence, and (language
// models) the settings and running the command again. Each has a key, Alt+Shift and a letter,
// shown in its tooltip; with Ctrl held as well the sentence commands go to units without a
// translation, as a click with Ctrl does.

#include <span>
#include <string>

namespace qelt {

enum ENGINE_COMMAND : int {
    ID_ENGINE_ENABLE = 32782,
    ID_ENGINE_COPY = 32783,
    ID_ENGINE_DISPLAY_MODE = 32784,
    ID_ENGINE_TERM_REPLACEMENT = 32785,
    ID_ENGINE_PREVIOUS = 32790,
    ID_ENGINE_NEXT = 32791,
    ID_ENGINE_SETTINGS = 32792,
    ID_ENGINE_RUN_AGAIN = 32839,
    ID_ENGINE_ADD = 32871,
};

struct ENGINE_TOOL {
    int id;
    int image;        // in the toolbar's strip of icons
    bool check;       // a button that stays pressed
    char key;         // with Alt+Shift
    const char* tip;  // without the key; empty for a tool with no text of its own
};

// The tool of a command id; null for any other id.
const ENGINE_TOOL* find_engine_tool(int id);
// The tooltip: the tip and the key, "启用 (Alt+Shift+E)".
std::string engine_tool_tip(const ENGINE_TOOL& tool);
// The sentence editor's move for 上一句 or 下一句: one unit back or on, with Ctrl to the previous
// or next untranslated one; 0 for any other command.
int navigation_step(int id, bool ctrl);
// The command among `ids` that a key press stands for (Ctrl may be held too); 0 when none.
int engine_command_for_key(std::span<const int> ids, int key_code, bool alt, bool shift);

}  // namespace qelt
