#include "app/command_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "app/command_ids.h"

namespace qelt::app {
namespace {

TEST(CommandTable, EveryIdHasOneRow) {
    std::set<int> ids;
    for (const COMMAND_ROUTE& route : command_routes()) EXPECT_TRUE(ids.insert(route.id).second) << route.id;
}

TEST(CommandTable, RangesShareTheirRow) {
    for (int id : {int{ID_FILE_MRU_FIRST}, ID_FILE_MRU_FIRST + 3, int{ID_FILE_MRU_LAST}}) {
        ASSERT_TRUE(find_command_route(id)) << id;
        EXPECT_EQ(find_command_route(id)->target, COMMAND_TARGET::frame);
    }
    for (int id : {int{ID_SYMBOL_FIRST}, ID_SYMBOL_FIRST + 4, int{ID_SYMBOL_LAST}})
        EXPECT_EQ(find_command_route(id)->target, COMMAND_TARGET::symbol) << id;
    EXPECT_FALSE(find_command_route(ID_SYMBOL_LAST + 1));
    EXPECT_FALSE(find_command_route(ID_FILE_PRINT));  // the accelerator reaches no handler
}

TEST(CommandTable, TargetsAndFlags) {
    struct Case {
        int id;
        COMMAND_TARGET target;
        std::uint8_t flags;
    };
    const Case cases[] = {
        {ID_EDIT_COPY, COMMAND_TARGET::edit, 0},
        {ID_EDIT_REDO, COMMAND_TARGET::edit, 0},
        {ID_IMPORT_FILE, COMMAND_TARGET::view, NEEDS_VIEW},
        {ID_WORD_FREQUENCY, COMMAND_TARGET::view, NEEDS_VIEW | HIDES_TOOL_WINDOWS},
        {ID_PHRASE_EXTRACTION, COMMAND_TARGET::view, NEEDS_VIEW | HIDES_TOOL_WINDOWS},
        {ID_PRETRANSLATE, COMMAND_TARGET::view, NEEDS_VIEW | HIDES_TOOL_WINDOWS},
        {ID_REFERENCE_TRANSLATION, COMMAND_TARGET::view, NEEDS_VIEW | HIDES_TOOL_WINDOWS},
        {ID_EDIT_SOURCE, COMMAND_TARGET::view, NEEDS_VIEW | HIDES_TOOL_WINDOWS},
        {ID_WORD_PICKUP, COMMAND_TARGET::view, NEEDS_VIEW | REFRESHES_CHECK},
        {ID_STYLE_CODES_ALL, COMMAND_TARGET::view, NEEDS_VIEW},
        {ID_FILE_SAVE, COMMAND_TARGET::frame, NEEDS_VIEW},
        {ID_FILE_OPEN, COMMAND_TARGET::frame, 0},
        {ID_APP_ABOUT, COMMAND_TARGET::frame, 0},
        {ID_EXPORT_REVISION, COMMAND_TARGET::frame, NEEDS_VIEW},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const auto route = find_command_route(c.id);
        ASSERT_TRUE(route);
        EXPECT_EQ(route->target, c.target);
        EXPECT_EQ(route->flags, c.flags);
    }
}

TEST(CommandTable, NoticesBecomeViewCommands) {
    const std::pair<int, std::optional<int>> cases[] = {
        {WM_EDITOR_SETTINGS_CHANGED, ID_NOTICE_EDITOR_SETTINGS},
        {WM_MT_ENGINES_CHANGED, ID_NOTICE_MT_ENGINES},
        {WM_DICTIONARIES_CHANGED, ID_NOTICE_DICTIONARIES},
        {WM_LLM_ENGINES_CHANGED, ID_NOTICE_LLM_ENGINES},
        {WM_LLM_PANEL_CHANGED, ID_NOTICE_LLM_PANEL},
        {WM_ASSISTANT_COMMANDS_CHANGED, ID_NOTICE_ASSISTANT_COMMANDS},
        {WM_ASSISTANT_CHANGED, ID_NOTICE_ASSISTANT},
        {WM_SAVE_RECENT_FILES, std::nullopt},
        {WM_SYMBOLS_CHANGED, std::nullopt},
        {WM_SERVER_CONNECTION_CHANGED, std::nullopt},
    };
    for (const auto& [notice, command] : cases) EXPECT_EQ(notice_view_command(notice), command) << notice;
}

std::map<int, COMMAND_STATE> states_of(const FRAME_SNAPSHOT& frame, const VIEW_ENABLED& view) {
    std::vector<COMMAND_STATE> list;
    compute_command_states(frame, view, list);
    std::map<int, COMMAND_STATE> states;
    for (const COMMAND_STATE& state : list) EXPECT_TRUE(states.emplace(state.id, state).second) << state.id;
    return states;
}

TEST(CommandStates, EditCommandsFollowTheFocusedEditor) {
    struct Case {
        const char* name;
        EDIT_STATE edit;
    };
    const Case cases[] = {
        {"nothing", {}},
        {"selection", {true, false, false, false}},
        {"paste only", {false, true, false, false}},
        {"undo and redo", {false, false, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FRAME_SNAPSHOT frame;
        frame.edit = c.edit;
        auto states = states_of(frame, nullptr);
        EXPECT_EQ(states.at(ID_EDIT_COPY).enabled, c.edit.selection);
        EXPECT_EQ(states.at(ID_EDIT_CUT).enabled, c.edit.selection);
        EXPECT_EQ(states.at(ID_EDIT_CLEAR).enabled, c.edit.selection);
        EXPECT_EQ(states.at(ID_EDIT_PASTE).enabled, c.edit.can_paste);
        EXPECT_EQ(states.at(ID_EDIT_UNDO).enabled, c.edit.can_undo);
        EXPECT_EQ(states.at(ID_EDIT_REDO).enabled, c.edit.can_redo);
    }
}

TEST(CommandStates, ExportsByProjectKind) {
    struct Case {
        bool has_view;
        PROJECT_KIND kind;
        bool proofreading, revision, translation;
    };
    const Case cases[] = {
        {true, PROJECT_TRANSLATION, true, false, false},  {true, PROJECT_PROOFREADING, false, true, true},
        {true, PROJECT_REVISION, true, false, true},      {true, PROJECT_ALIGNMENT, false, false, false},
        {false, PROJECT_PROOFREADING, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.kind << (c.has_view ? " with view" : " without view"));
        FRAME_SNAPSHOT frame{.has_view = c.has_view, .kind = c.kind};
        auto states = states_of(frame, [](int) { return 1; });
        EXPECT_EQ(states.at(ID_EXPORT_PROOFREADING).enabled, c.proofreading);
        EXPECT_EQ(states.at(ID_EXPORT_REVISION).enabled, c.revision);
        EXPECT_EQ(states.at(ID_EXPORT_TRANSLATION).enabled, c.translation);
    }
}

TEST(CommandStates, ViewDecidesItsCommandsAndSaveFollowsTheModifiedTest) {
    std::vector<int> asked;
    const VIEW_ENABLED view = [&](int id) {
        asked.push_back(id);
        return id == ID_IMPORT_FILE || id == ID_EDIT_SOURCE ? 1 : 0;
    };
    auto states = states_of({.has_view = true, .modified = true}, view);
    EXPECT_TRUE(states.at(ID_IMPORT_FILE).enabled);
    EXPECT_TRUE(states.at(ID_EDIT_SOURCE).enabled);
    EXPECT_FALSE(states.at(ID_EXPORT_FILE).enabled);
    EXPECT_FALSE(states.at(ID_PRETRANSLATE).enabled);
    EXPECT_TRUE(states.at(ID_FILE_SAVE).enabled);
    EXPECT_EQ(asked.size(), 16u);

    asked.clear();
    states = states_of({.has_view = false, .modified = true}, view);
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(states.at(ID_IMPORT_FILE).enabled);
    EXPECT_FALSE(states.at(ID_FILE_SAVE).enabled);
    EXPECT_TRUE(states.at(ID_WORD_PICKUP).enabled);

    EXPECT_FALSE(states_of({.has_view = true, .modified = false}, view).at(ID_FILE_SAVE).enabled);
}

TEST(CommandStates, ReloginOnlyWhileDisconnected) {
    EXPECT_FALSE(states_of({.account_connected = true}, nullptr).at(ID_RELOGIN).enabled);
    EXPECT_TRUE(states_of({.account_connected = false}, nullptr).at(ID_RELOGIN).enabled);
}

TEST(CommandStates, GroupCommands) {
    struct Case {
        const char* name;
        FRAME_SNAPSHOT frame;
        bool tools, connect, attached_only;
        CHECK_MARK toggle_check;
    };
    const Case cases[] = {
        {"translation, not attached", {.has_view = true, .kind = PROJECT_TRANSLATION}, true, true, false, CHECK_MARK::off},
        {"translation, attached",
         {.has_view = true, .kind = PROJECT_TRANSLATION, .group_attached = true}, true, false, true, CHECK_MARK::on},
        {"revision, attached", {.has_view = true, .kind = PROJECT_REVISION, .group_attached = true}, true, false, true,
         CHECK_MARK::on},
        {"alignment", {.has_view = true, .kind = PROJECT_ALIGNMENT, .group_attached = true}, false, false, false,
         CHECK_MARK::unchanged},
        {"no view", {.has_view = false, .group_attached = true}, false, false, false, CHECK_MARK::unchanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto states = states_of(c.frame, [](int) { return 0; });
        for (int id : {ID_WIDTH_CONVERSION, ID_GROUP_MEMBERS, ID_GROUP_TOGGLE, ID_MEMORY_SEARCH, ID_SAVE_LAYOUT})
            EXPECT_EQ(states.at(id).enabled, c.tools) << id;
        EXPECT_EQ(states.at(ID_GROUP_CONNECT).enabled, c.connect);
        for (int id : {ID_GROUP_DISCONNECT, ID_GROUP_DICTIONARIES, ID_GROUP_MEMORIES})
            EXPECT_EQ(states.at(id).enabled, c.attached_only) << id;
        EXPECT_EQ(states.at(ID_GROUP_TOGGLE).check, c.toggle_check);
    }
    // While the project is being attached, nothing connects or disconnects it again.
    const auto attaching = states_of({.has_view = true, .kind = PROJECT_TRANSLATION, .group_busy = true}, [](int) { return 0; });
    for (int id : {ID_GROUP_CONNECT, ID_GROUP_DISCONNECT, ID_GROUP_TOGGLE, ID_GROUP_MEMBERS})
        EXPECT_FALSE(attaching.at(id).enabled) << id;
    EXPECT_TRUE(attaching.at(ID_WIDTH_CONVERSION).enabled);
}

TEST(CommandStates, AWindowWhereTheRulesAllowEverything) {
    // A window where the rules enable everything they can: a view that allows every command, a
    // lost account connection, an attached group.
    const FRAME_SNAPSHOT frame{
        .has_view = true, .modified = true, .account_connected = false, .group_attached = true, .edit = {}};
    std::vector<COMMAND_STATE> list;
    compute_command_states(frame, [](int) { return 1; }, list);
    std::map<int, COMMAND_STATE> states;
    for (const COMMAND_STATE& state : list) EXPECT_TRUE(states.emplace(state.id, state).second) << state.id;

    // The group button keeps the check mark of the attached group.
    EXPECT_EQ(states.at(ID_GROUP_TOGGLE).check, CHECK_MARK::on);
    EXPECT_TRUE(states.at(ID_GROUP_DISCONNECT).enabled);
    EXPECT_FALSE(states.at(ID_GROUP_CONNECT).enabled);
    for (int id : {ID_WIDTH_CONVERSION, ID_SAVE_LAYOUT, ID_IMPORT_FILE, ID_EDIT_SOURCE, ID_FILE_SAVE, ID_WORD_PICKUP,
                   ID_PROJECT_SETTINGS, ID_MEMORY_SEARCH, ID_EDIT_FIND, ID_FIND_NEXT, ID_QUALITY_CHECK, ID_RELOGIN,
                   ID_GROUP_DICTIONARIES, ID_GROUP_MEMORIES, ID_GROUP_MEMBERS})
        EXPECT_TRUE(states.at(id).enabled) << id;
}

}  // namespace
}  // namespace qelt::app
