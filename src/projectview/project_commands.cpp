/*
 * Decides from a COMMAND_STATE alone whether a command is available, may run, or must end the open
 * edit first. command_availability gives the menu's answer: a switch over the command for a
 * selected item, with base_availability as the fallback. command_may_run builds on that answer but
 * first lets through the commands whose answer would be 0 although they must act. Nothing is
 * stored, so the result is only as current as the state passed in.
 */
#include "projectview/project_commands.h"

#include <algorithm>
#include <array>

namespace qelt {

namespace {

using enum TREE_SELECTION;

bool is_document_or_folder(TREE_SELECTION selection) {
    return selection == data_file || selection == folder || selection == project_files;
}

bool translation_data_file(const COMMAND_STATE& state) {
    return state.selection == data_file && state.kind == PROJECT_TRANSLATION;
}

// The view base answers for every selection the table below does not decide.
int base_availability(int command, const COMMAND_STATE& state) {
    switch (command) {
    case CMD_IMPORT_DICTIONARY:
        return 1;
    case CMD_EXPORT_DICTIONARY:
        return state.dictionary_has_terms ? 1 : 0;
    default:
        return 0;
    }
}

// A proofreading project searches and replaces only in its own dictionary and memory.
bool find_replace_available(const COMMAND_STATE& state) {
    // Other project kinds pass with whatever is selected; an empty selection was already answered
    // before this is asked.
    if (state.kind != PROJECT_PROOFREADING) return true;
    return state.selection == project_dictionary || state.selection == project_memory;
}

bool import_available(const COMMAND_STATE& state) {
    if (state.kind != PROJECT_TRANSLATION) return false;
    // Only a data file needs its folder on disk; the folder and project-files items accept an
    // import without that check.
    if (state.selection == data_file) return state.file_folder_exists;
    return state.selection == folder || state.selection == project_files;
}

}  // namespace

int command_availability(int command, const COMMAND_STATE& state) {
    // Checked before the switch, so nothing selected leaves at most the two dictionary commands.
    // Importing a memory, for example, gives 1 for a selected folder but 0 here.
    if (state.selection == none) return base_availability(command, state);
    switch (command) {
    case CMD_IMPORT_FILE:
        return import_available(state);
    case CMD_EXPORT_FILE:
        return state.selection == data_file;
    case CMD_IMPORT_MEMORY:
        return 1;
    case CMD_EXPORT_MEMORY:
        return state.memory_has_records;
    case CMD_WORD_PICKUP:
        return state.word_pickup;
    case CMD_FIND_REPLACE:
        return find_replace_available(state);
    case CMD_WORD_FREQUENCY:
    case CMD_PHRASE_EXTRACTION:
        return state.selection != project_dictionary;
    case CMD_PRETRANSLATE:
    case CMD_REFERENCE_TRANSLATION:
    case CMD_LLM_BATCH_TRANSLATE:
        return translation_data_file(state);
    case CMD_IMPORT_CLIPBOARD:
        return state.kind == PROJECT_TRANSLATION && is_document_or_folder(state.selection) &&
               state.clipboard_has_text;
    // Unlike the clipboard import above, this does not ask for a translation project; the file's
    // own ability decides.
    case CMD_EXPORT_CLIPBOARD:
        return state.selection == data_file && state.file_exports_clipboard;
    case CMD_EDIT_SOURCE:
        return translation_data_file(state) && state.unit_patchable;
    case CMD_LLM_BATCH_REVIEW:
        return state.selection == data_file && state.kind == PROJECT_PROOFREADING;
    default:
        return base_availability(command, state);
    }
}

// These ids have no case in command_availability, which answers 0 for them, so command_may_run
// must ask here first. An id added to this list runs even with nothing selected.
bool command_runs_unconditionally(int command) {
    static constexpr std::array ids = {CMD_NOTICE_EDITOR_SETTINGS, CMD_NOTICE_MT_ENGINES, CMD_NOTICE_DICTIONARIES,
                                       CMD_NOTICE_ASSISTANT_LIST, CMD_NOTICE_LLM_ENGINES, CMD_NOTICE_ASSISTANT_BUTTONS,
                                       CMD_NOTICE_LLM_PANEL, CMD_ADD_TERM, CMD_ADD_DEFINED_TERM};
    return std::find(ids.begin(), ids.end(), command) != ids.end();
}

bool command_may_run(int command, const COMMAND_STATE& state) {
    if (command_runs_unconditionally(command)) return true;
    // The pick-up answer is a check state: unchecked still lets the toggle run.
    if (command == CMD_WORD_PICKUP) return state.selection != none;
    // Relies on the three style ids being consecutive, 32829 to 32831; a new id placed between
    // them would run unconditionally too.
    if (command >= CMD_STYLE_CODES_BASIC && command <= CMD_STYLE_CODES_ALL) return true;
    return command_availability(command, state) != 0;
}

// Says nothing about availability: a listed command can still be refused by command_may_run, so a
// caller needs both answers.
bool command_ends_edit_first(int command) {
    static constexpr std::array ids = {CMD_EXPORT_FILE,           CMD_FIND_REPLACE, CMD_PRETRANSLATE,
                                       CMD_REFERENCE_TRANSLATION, CMD_EDIT_SOURCE,  CMD_LLM_BATCH_TRANSLATE,
                                       CMD_LLM_BATCH_REVIEW};
    return std::find(ids.begin(), ids.end(), command) != ids.end();
}

}  // namespace qelt
