#pragma once
// Where each command of the main window goes, and which commands the window enables at idle time.
// Logic only: the frame asks these tables and calls its own handlers, the project view's command
// operation or the focused editor.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "project/project_file.h"

namespace qelt::app {

enum class COMMAND_TARGET : std::uint8_t {
    frame,   // a handler of the frame (file commands, bars, dialogs of the program)
    view,    // the project view's on_command
    edit,    // the focused text editor (clipboard, undo, redo, delete)
    symbol,  // a symbol-toolbar button: types its symbol into the focused editor
};

enum COMMAND_FLAG : std::uint8_t {
    NEEDS_VIEW = 1,          // nothing happens without a project view
    HIDES_TOOL_WINDOWS = 2,  // the find and check windows are hidden first (a modal dialog follows)
    REFRESHES_CHECK = 4,     // afterwards the toolbar button takes the check state the view reports
};

struct COMMAND_ROUTE {
    int id;
    COMMAND_TARGET target;
    std::uint8_t flags;
};

// Every command the main window handles, one row each (the recent files and the symbol buttons
// as their first id).
std::span<const COMMAND_ROUTE> command_routes();
// The row of a command; none for an id no row handles.
std::optional<COMMAND_ROUTE> find_command_route(int id);

// The project-view command a notice to every main window becomes; none for the notices the
// frame handles itself.
std::optional<int> notice_view_command(int notice);

// What the focused text editor allows.
struct EDIT_STATE {
    bool selection = false;
    bool can_paste = false;
    bool can_undo = false;
    bool can_redo = false;
};

// What the idle pass knows of the window.
struct FRAME_SNAPSHOT {
    bool has_view = false;
    PROJECT_KIND kind = PROJECT_TRANSLATION;
    bool modified = false;  // the view's modified test over view and project
    bool account_connected = true;
    bool group_attached = false;
    bool group_busy = false;  // the project is being attached to its group
    EDIT_STATE edit;
};

enum class CHECK_MARK : std::uint8_t { unchanged, off, on };

struct COMMAND_STATE {
    int id;
    bool enabled;
    CHECK_MARK check = CHECK_MARK::unchanged;
};

// The view's answer for a command (non-zero: enabled); only called while there is a view.
using VIEW_ENABLED = std::function<int(int)>;

// The enabled states and check marks the idle pass sets, in the order it sets them.
void compute_command_states(const FRAME_SNAPSHOT& frame, const VIEW_ENABLED& view_enabled,
                            std::vector<COMMAND_STATE>& states);

// The three project exports a project of the kind may make (proofreading, revision, translation).
struct EXPORT_STATES {
    bool proofreading;
    bool revision;
    bool translation;
};
EXPORT_STATES export_states(PROJECT_KIND kind);

}  // namespace qelt::app
