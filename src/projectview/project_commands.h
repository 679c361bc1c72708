#pragma once
// Which project commands are available for the selected tree item and the project kind, and
// which of them end the current edit first. The project views ask these predicates; their
// windows only supply the state.

#include "project/project_file.h"

namespace qelt {

// The ids of the commands the main frame hands to a translation project view (the same numbers
// as the main window's menu items).
enum PROJECT_COMMAND : int {
    CMD_NOTICE_EDITOR_SETTINGS = 32787,
    CMD_NOTICE_MT_ENGINES = 32788,
    CMD_NOTICE_DICTIONARIES = 32789,
    CMD_IMPORT_FILE = 32794,
    CMD_EXPORT_FILE = 32795,
    CMD_IMPORT_DICTIONARY = 32796,
    CMD_EXPORT_DICTIONARY = 32797,
    CMD_IMPORT_MEMORY = 32798,
    CMD_EXPORT_MEMORY = 32799,
    CMD_WORD_PICKUP = 32801,
    CMD_FIND_REPLACE = 32806,
    CMD_WORD_FREQUENCY = 32808,
    CMD_PHRASE_EXTRACTION = 32809,
    CMD_PRETRANSLATE = 32815,
    CMD_IMPORT_CLIPBOARD = 32820,
    CMD_EXPORT_CLIPBOARD = 32821,
    CMD_ADD_TERM = 32822,
    CMD_ADD_DEFINED_TERM = 32823,
    CMD_STYLE_CODES_BASIC = 32829,
    CMD_STYLE_CODES_COMMON = 32830,
    CMD_STYLE_CODES_ALL = 32831,
    CMD_REFERENCE_TRANSLATION = 32836,
    CMD_EDIT_SOURCE = 32840,
    CMD_NOTICE_ASSISTANT_LIST = 32866,     // the AI assistants' order or visibility changed
    CMD_NOTICE_LLM_ENGINES = 32867,
    CMD_NOTICE_ASSISTANT_BUTTONS = 32868,  // the AI assistant's commands changed
    CMD_NOTICE_LLM_PANEL = 32869,
    CMD_LLM_BATCH_TRANSLATE = 32897,
    CMD_LLM_BATCH_REVIEW = 33008,
};

// What is selected in the project tree.
enum class TREE_SELECTION { none, project_files, project_dictionary, project_memory, folder, data_file };

// Everything the availability of a command depends on.
struct COMMAND_STATE {
    PROJECT_KIND kind = PROJECT_TRANSLATION;
    TREE_SELECTION selection = TREE_SELECTION::none;
    bool file_folder_exists = true;      // a selected data file still has its folder
    bool clipboard_has_text = false;     // the clipboard offers Unicode text
    bool dictionary_has_terms = false;   // the project dictionary holds a term
    bool memory_has_records = false;     // the project memory holds a record
    bool file_exports_clipboard = false; // the data file's processor puts its translation on the clipboard
    bool unit_patchable = false;         // a current unit that is not locked and whose source is not blank
    bool word_pickup = false;            // the word pick-up flag of the sentence editor
};

// Non-zero when the command is available for the state (for word pick-up, its check state).
int command_availability(int command, const COMMAND_STATE& state);

// Commands that act whatever is selected: the notices of changed settings and the term keys.
bool command_runs_unconditionally(int command);

// Whether a command that reached the view may run. A command shown unavailable never runs, so an
// accelerator cannot bypass what the menu refuses (the proofreading limits among others).
bool command_may_run(int command, const COMMAND_STATE& state);

// Commands that end the open edit first and do nothing when the editor refuses.
bool command_ends_edit_first(int command);

}  // namespace qelt
