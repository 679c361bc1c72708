/*
 * Checks the engine tools found by id and the functions that turn input into commands. The first
 * test compares image, kind and tip, the second maps a key with its modifiers to a command within
 * a given panel's tools, and the third maps a command and Ctrl to a signed step. The tests share
 * only a constant tool list, so their order does not matter.
 */
#include "editor/engine_commands.h"

#include <gtest/gtest.h>

#include <set>

namespace qelt {
namespace {

// Settings and run-again are left out, so 'S' and 'R' must give 0 for this panel although tools
// with those keys exist.
constexpr int mt_panel_tools[] = {ID_ENGINE_ENABLE,   ID_ENGINE_COPY,     ID_ENGINE_ADD, ID_ENGINE_DISPLAY_MODE,
                                  ID_ENGINE_TERM_REPLACEMENT, ID_ENGINE_PREVIOUS, ID_ENGINE_NEXT};

TEST(EngineCommands, EachToolHasItsImageKindAndAKeyOfItsOwnInItsTip) {
    struct Case {
        int id;
        int image;
        bool check;
        const char* tip;
    };
    const Case cases[] = {
        {ID_ENGINE_ENABLE, 0, true, "启用 (Alt+Shift+E)"},
        {ID_ENGINE_COPY, 1, false, "拷贝 (Alt+Shift+C)"},
        {ID_ENGINE_DISPLAY_MODE, 2, true, "显示模式 (Alt+Shift+M)"},
        {ID_ENGINE_TERM_REPLACEMENT, 3, true, "术语替换 (Alt+Shift+T)"},
        {ID_ENGINE_PREVIOUS, 4, false, "上一句 (Alt+Shift+P)"},
        {ID_ENGINE_NEXT, 5, false, "下一句 (Alt+Shift+N)"},
        {ID_ENGINE_SETTINGS, 6, false, "设置 (Alt+Shift+S)"},
        {ID_ENGINE_RUN_AGAIN, 7, false, "Alt+Shift+R"},
        {ID_ENGINE_ADD, 8, false, "添加 (Alt+Shift+A)"},
    };
    std::set<char> keys;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const ENGINE_TOOL* tool = find_engine_tool(c.id);
        // Ends the whole test on an unknown id, because the checks below dereference the pointer.
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->image, c.image);
        EXPECT_EQ(tool->check, c.check);
        EXPECT_EQ(engine_tool_tip(*tool), c.tip);
        // The insertion reports false for a key already in the set, so the second tool to use a
        // key fails here.
        EXPECT_TRUE(keys.insert(tool->key).second) << "a key taken twice";
    }
    EXPECT_EQ(find_engine_tool(32786), nullptr);
}

TEST(EngineCommands, AKeyStandsForACommandOnlyWithAltAndShiftAndOnlyAmongThePanelsTools) {
    struct Case {
        int key;
        bool alt;
        bool shift;
        int command;
    };
    const Case cases[] = {
        {'E', true, true, ID_ENGINE_ENABLE},
        {'A', true, true, ID_ENGINE_ADD},
        {'N', true, true, ID_ENGINE_NEXT},
        {'P', true, true, ID_ENGINE_PREVIOUS},
        {'E', true, false, 0},
        {'E', false, true, 0},
        {'E', false, false, 0},
        // The language-model panel's own tools are not the machine-translation panel's.
        {'S', true, true, 0},
        {'R', true, true, 0},
        {'Q', true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<char>(c.key));
        EXPECT_EQ(engine_command_for_key(mt_panel_tools, c.key, c.alt, c.shift), c.command);
    }
}

TEST(EngineCommands, SentenceMovesGoToUntranslatedUnitsWithCtrl) {
    struct Case {
        int id;
        bool ctrl;
        int step;
    };
    // The sign gives the direction and Ctrl changes the size: next goes from 1 to 2, previous from
    // -1 to -2. Copy is no move and stays 0 even with Ctrl.
    const Case cases[] = {{ID_ENGINE_NEXT, false, 1},     {ID_ENGINE_NEXT, true, 2}, {ID_ENGINE_PREVIOUS, false, -1},
                          {ID_ENGINE_PREVIOUS, true, -2}, {ID_ENGINE_COPY, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(navigation_step(c.id, c.ctrl), c.step);
    }
}

}  // namespace
}  // namespace qelt
