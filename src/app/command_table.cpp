/*
 * Answers two questions for the main window: who handles a command, and which commands are enabled
 * at the moment. Dispatch looks an id up in a constant route table, while the idle pass hands a
 * snapshot to compute_command_states and gets back a list of states to apply. The two halves share
 * only the ids: the flags of a route play no part in the enabled states, so changing one side does
 * not change the other. Nothing is kept between calls.
 */
#include "app/command_table.h"

#include <algorithm>

#include "app/command_ids.h"

namespace qelt::app {

namespace {

using enum COMMAND_TARGET;

constexpr std::uint8_t VIEW = NEEDS_VIEW;
constexpr std::uint8_t VIEW_MODAL = NEEDS_VIEW | HIDES_TOOL_WINDOWS;

// The lookup takes the first row with a matching id, so a second row for the same id would never
// be reached. Apart from that, the order of the rows has no effect on it.
constexpr COMMAND_ROUTE ROUTES[] = {
    {ID_FILE_NEW, frame, 0},
    {ID_NEW_TRANSLATION_PROJECT, frame, 0},
    {ID_NEW_ALIGN_PROJECT, frame, 0},
    {ID_FILE_OPEN, frame, 0},
    {ID_FILE_CLOSE, frame, 0},
    {ID_FILE_SAVE, frame, VIEW},
    {ID_FILE_SAVE_AS, frame, VIEW},
    {ID_FILE_MRU_FIRST, frame, 0},
    {ID_APP_EXIT, frame, 0},
    {ID_EDIT_UNDO, edit, 0},
    {ID_EDIT_REDO, edit, 0},
    {ID_EDIT_CUT, edit, 0},
    {ID_EDIT_COPY, edit, 0},
    {ID_EDIT_PASTE, edit, 0},
    {ID_EDIT_CLEAR, edit, 0},
    {ID_EDIT_FIND, frame, VIEW},
    {ID_FIND_NEXT, frame, VIEW},
    {ID_IMPORT_FILE, view, VIEW},
    {ID_EXPORT_FILE, view, VIEW},
    {ID_IMPORT_DICTIONARY, view, VIEW},
    {ID_EXPORT_DICTIONARY, view, VIEW},
    {ID_IMPORT_MEMORY, view, VIEW},
    {ID_EXPORT_MEMORY, view, VIEW},
    {ID_EXPORT_PROOFREADING, frame, VIEW},
    {ID_EXPORT_REVISION, frame, VIEW},
    {ID_EXPORT_TRANSLATION, frame, VIEW},
    {ID_PROJECT_SETTINGS, frame, VIEW},
    {ID_FIND_REPLACE, view, VIEW},
    {ID_WORD_FREQUENCY, view, VIEW_MODAL},
    {ID_PHRASE_EXTRACTION, view, VIEW_MODAL},
    {ID_REGEX_DICTIONARY, frame, VIEW},
    {ID_ABBREVIATION_TABLE, frame, VIEW},
    {ID_PRETRANSLATE, view, VIEW_MODAL},
    {ID_REFERENCE_TRANSLATION, view, VIEW_MODAL},
    {ID_QUALITY_CHECK, frame, VIEW},
    {ID_WIDTH_CONVERSION, frame, VIEW},
    {ID_MEMORY_SEARCH, frame, NEEDS_VIEW},
    {ID_SOFTWARE_SETTINGS, frame, 0},
    {ID_ACCOUNT_SETTINGS, frame, 0},
    {ID_RELOGIN, frame, 0},
    {ID_ACCOUNT_INFO, frame, 0},
    {ID_GROUP_CONNECT, frame, VIEW},
    {ID_GROUP_DISCONNECT, frame, VIEW},
    {ID_GROUP_DICTIONARIES, frame, VIEW_MODAL},
    {ID_GROUP_MEMORIES, frame, VIEW_MODAL},
    {ID_GROUP_MEMBERS, frame, VIEW_MODAL},
    {ID_GROUP_TOGGLE, frame, VIEW},
    {ID_AI_SETTINGS, frame, 0},
    {ID_LLM_BATCH_TRANSLATE, view, VIEW},
    {ID_LLM_BATCH_REVIEW, view, VIEW},
    {ID_STYLE_CODES_BASIC, view, VIEW},
    {ID_STYLE_CODES_COMMON, view, VIEW},
    {ID_STYLE_CODES_ALL, view, VIEW},
    {ID_SAVE_LAYOUT, frame, VIEW},
    {ID_RESET_LAYOUT, frame, 0},
    {ID_SYMBOL_BAR, frame, 0},
    {ID_VIEW_TOOLBAR, frame, 0},
    {ID_VIEW_STATUS_BAR, frame, 0},
    {ID_ASSOCIATE_FILES, frame, 0},
    {ID_DESKTOP_SHORTCUT, frame, 0},
    {ID_APP_ABOUT, frame, 0},
    {ID_IMPORT_CLIPBOARD, view, VIEW},
    {ID_EXPORT_CLIPBOARD, view, VIEW},
    {ID_EDIT_SOURCE, view, VIEW_MODAL},
    {ID_WORD_PICKUP, view, VIEW | REFRESHES_CHECK},
    {ID_HOME_PAGE, frame, 0},
    {ID_ADD_TERM, view, VIEW},
    {ID_ADD_DEFINED_TERM, view, VIEW},
    {ID_SYMBOL_FIRST, symbol, 0},
};

// Commands whose state the view decides, in the order the idle pass asks.
constexpr int VIEW_DECIDED[] = {
    ID_IMPORT_FILE,       ID_EXPORT_FILE,   ID_IMPORT_CLIPBOARD,  ID_EXPORT_CLIPBOARD,    ID_IMPORT_DICTIONARY,
    ID_EXPORT_DICTIONARY, ID_IMPORT_MEMORY, ID_EXPORT_MEMORY,     ID_PRETRANSLATE,        ID_REFERENCE_TRANSLATION,
    ID_WORD_FREQUENCY,    ID_PHRASE_EXTRACTION, ID_FIND_REPLACE,  ID_LLM_BATCH_TRANSLATE, ID_LLM_BATCH_REVIEW,
    ID_EDIT_SOURCE,
};

}  // namespace

std::span<const COMMAND_ROUTE> command_routes() {
    return ROUTES;
}

// Ids inside the two ranges are folded onto their first id before the search: ID_FILE_MRU_FIRST +
// 2 finds the ID_FILE_MRU_FIRST row, as long as it is not past ID_FILE_MRU_LAST. The returned row
// then carries the first id, so a caller that needs to know which file or symbol was picked must
// keep the id it passed in.
std::optional<COMMAND_ROUTE> find_command_route(int id) {
    if (id >= ID_FILE_MRU_FIRST && id <= ID_FILE_MRU_LAST) id = ID_FILE_MRU_FIRST;
    if (id >= ID_SYMBOL_FIRST && id <= ID_SYMBOL_LAST) id = ID_SYMBOL_FIRST;
    const auto found = std::ranges::find(ROUTES, id, &COMMAND_ROUTE::id);
    if (found == std::end(ROUTES)) return std::nullopt;
    return *found;
}

std::optional<int> notice_view_command(int notice) {
    switch (notice) {
        case WM_EDITOR_SETTINGS_CHANGED: return ID_NOTICE_EDITOR_SETTINGS;
        case WM_MT_ENGINES_CHANGED: return ID_NOTICE_MT_ENGINES;
        case WM_DICTIONARIES_CHANGED: return ID_NOTICE_DICTIONARIES;
        case WM_LLM_ENGINES_CHANGED: return ID_NOTICE_LLM_ENGINES;
        case WM_LLM_PANEL_CHANGED: return ID_NOTICE_LLM_PANEL;
        case WM_ASSISTANT_COMMANDS_CHANGED: return ID_NOTICE_ASSISTANT_COMMANDS;
        case WM_ASSISTANT_CHANGED: return ID_NOTICE_ASSISTANT;
        default: return std::nullopt;
    }
}

// The flags stand in the order proofreading, revision, translation, so a proofreading project gets
// {false, true, true}: no proofreading export, but the other two. Kinds without a case, alignment
// among them, export nothing.
EXPORT_STATES export_states(PROJECT_KIND kind) {
    switch (kind) {
        case PROJECT_TRANSLATION: return {true, false, false};
        case PROJECT_PROOFREADING: return {false, true, true};
        case PROJECT_REVISION: return {true, false, true};
        default: return {false, false, false};
    }
}

void compute_command_states(const FRAME_SNAPSHOT& frame, const VIEW_ENABLED& view_enabled,
                            std::vector<COMMAND_STATE>& states) {
    states.clear();
    // Only the group toggle passes a check mark; for the other commands CHECK_MARK::unchanged
    // leaves the mark alone.
    const auto set = [&](int id, bool enabled, CHECK_MARK check = CHECK_MARK::unchanged) {
        states.push_back({id, enabled, check});
    };
    const EDIT_STATE& edit = frame.edit;
    set(ID_EDIT_COPY, edit.selection);
    set(ID_EDIT_CUT, edit.selection);
    set(ID_EDIT_CLEAR, edit.selection);
    set(ID_EDIT_PASTE, edit.can_paste);
    set(ID_EDIT_UNDO, edit.can_undo);
    set(ID_EDIT_REDO, edit.can_redo);
    set(ID_FILE_SAVE, frame.has_view && frame.modified);
    set(ID_EDIT_FIND, frame.has_view);
    set(ID_FIND_NEXT, frame.has_view);

    // The kind counts only with a view: a snapshot defaults to PROJECT_TRANSLATION, which would
    // otherwise enable the proofreading export in a window without a project.
    const EXPORT_STATES exports = frame.has_view ? export_states(frame.kind) : EXPORT_STATES{false, false, false};
    set(ID_EXPORT_PROOFREADING, exports.proofreading);
    set(ID_EXPORT_REVISION, exports.revision);
    set(ID_EXPORT_TRANSLATION, exports.translation);

    // The conditions run from left to right, so the callback is called only when there is a view
    // and a function is set; calling an empty std::function would throw.
    for (int id : VIEW_DECIDED) set(id, frame.has_view && view_enabled && view_enabled(id) != 0);
    set(ID_WORD_PICKUP, true);
    set(ID_PROJECT_SETTINGS, frame.has_view);
    set(ID_REGEX_DICTIONARY, frame.has_view);
    set(ID_ABBREVIATION_TABLE, frame.has_view);
    set(ID_RELOGIN, !frame.account_connected);

    // An alignment project has a view but gets none of the group, quality check, memory search,
    // width conversion and save-layout commands.
    const bool project_tools = frame.has_view && frame.kind != PROJECT_ALIGNMENT;
    const bool attached = project_tools && frame.group_attached;
    set(ID_WIDTH_CONVERSION, project_tools);
    // Group commands are off while the project is being attached. An attached translation project
    // that is not busy gets disconnect enabled, connect disabled and the toggle marked on; once
    // group_busy is true all three are disabled, but the toggle keeps its mark, because the mark
    // does not depend on group_busy.
    const bool group_commands = project_tools && !frame.group_busy;
    set(ID_GROUP_CONNECT, group_commands && !attached);
    set(ID_GROUP_DISCONNECT, group_commands && attached);
    set(ID_GROUP_DICTIONARIES, attached && !frame.group_busy);
    set(ID_GROUP_MEMORIES, attached && !frame.group_busy);
    set(ID_GROUP_MEMBERS, group_commands);
    set(ID_GROUP_TOGGLE, group_commands,
        project_tools ? (attached ? CHECK_MARK::on : CHECK_MARK::off) : CHECK_MARK::unchanged);
    set(ID_MEMORY_SEARCH, project_tools);
    set(ID_QUALITY_CHECK, project_tools);
    set(ID_SAVE_LAYOUT, project_tools);
}

}  // namespace qelt::app
