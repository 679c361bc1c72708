/*
 * Builds COMMAND_STATE values and checks three answers about them: command_availability,
 * command_may_run and command_ends_edit_first. A state carries the project kind, the tree
 * selection and a set of conditions, and everything_holds turns those conditions on so that a test
 * can vary the rest. One test walks a table of kinds and selections, the next takes the conditions
 * away one at a time. The remaining tests compare the answer given at the moment of running with
 * the one that decides availability, and check which commands end an open edit. No window is
 * opened, since the functions need nothing but a command number and a state.
 */
#include "projectview/project_commands.h"

#include <gtest/gtest.h>

namespace qelt {
namespace {

// Gives the text used in failure traces. With no default label, a compiler that checks switches
// over enums can point out an enumerator added later; the return after the switch covers a value
// outside the enumerators.
const char* name_of(TREE_SELECTION selection) {
    using enum TREE_SELECTION;
    switch (selection) {
    case none: return "none";
    case project_files: return "项目文件";
    case project_dictionary: return "项目词典";
    case project_memory: return "项目记忆库";
    case folder: return "folder";
    case data_file: return "data file";
    }
    return "?";
}

// One row per command: the answer for each selection (none, 项目文件, 项目词典, 项目记忆库,
// folder, data file) in one project kind, with a state where every condition holds.
struct Row {
    int command;
    PROJECT_KIND kind;
    // Read by position: index i is the answer for selections[i] in the test below.
    int answers[6];
};

// A field not set here, such as file_folder_exists, keeps the default it has in COMMAND_STATE. A
// new condition whose default is false has to be set here, or the table rows that expect 1 for its
// command would fail.
COMMAND_STATE everything_holds(PROJECT_KIND kind, TREE_SELECTION selection) {
    COMMAND_STATE state;
    state.kind = kind;
    state.selection = selection;
    state.clipboard_has_text = true;
    state.dictionary_has_terms = true;
    state.memory_has_records = true;
    state.file_exports_clipboard = true;
    state.unit_patchable = true;
    state.word_pickup = true;
    return state;
}

TEST(ProjectCommands, AvailabilityBySelectionAndProjectKind) {
    using enum TREE_SELECTION;
    const PROJECT_KIND T = PROJECT_TRANSLATION, P = PROJECT_PROOFREADING, R = PROJECT_REVISION;
    // For example, {CMD_FIND_REPLACE, P, {0, 0, 1, 1, 0, 0}} says that a proofreading project
    // offers find and replace on the dictionary and the memory only, while the T and R rows refuse
    // it just when nothing is selected.
    const Row rows[] = {
        {CMD_IMPORT_FILE, T, {0, 1, 0, 0, 1, 1}},
        {CMD_IMPORT_FILE, P, {0, 0, 0, 0, 0, 0}},
        {CMD_IMPORT_FILE, R, {0, 0, 0, 0, 0, 0}},
        {CMD_EXPORT_FILE, T, {0, 0, 0, 0, 0, 1}},
        {CMD_EXPORT_FILE, P, {0, 0, 0, 0, 0, 1}},
        {CMD_IMPORT_MEMORY, P, {0, 1, 1, 1, 1, 1}},
        {CMD_EXPORT_MEMORY, T, {0, 1, 1, 1, 1, 1}},
        {CMD_IMPORT_DICTIONARY, T, {1, 1, 1, 1, 1, 1}},
        {CMD_EXPORT_DICTIONARY, R, {1, 1, 1, 1, 1, 1}},
        {CMD_FIND_REPLACE, T, {0, 1, 1, 1, 1, 1}},
        {CMD_FIND_REPLACE, P, {0, 0, 1, 1, 0, 0}},
        {CMD_FIND_REPLACE, R, {0, 1, 1, 1, 1, 1}},
        {CMD_WORD_FREQUENCY, T, {0, 1, 0, 1, 1, 1}},
        {CMD_PHRASE_EXTRACTION, P, {0, 1, 0, 1, 1, 1}},
        {CMD_PRETRANSLATE, T, {0, 0, 0, 0, 0, 1}},
        {CMD_PRETRANSLATE, P, {0, 0, 0, 0, 0, 0}},
        {CMD_REFERENCE_TRANSLATION, P, {0, 0, 0, 0, 0, 0}},
        {CMD_LLM_BATCH_TRANSLATE, T, {0, 0, 0, 0, 0, 1}},
        {CMD_LLM_BATCH_TRANSLATE, P, {0, 0, 0, 0, 0, 0}},
        {CMD_LLM_BATCH_REVIEW, P, {0, 0, 0, 0, 0, 1}},
        {CMD_LLM_BATCH_REVIEW, T, {0, 0, 0, 0, 0, 0}},
        {CMD_LLM_BATCH_REVIEW, R, {0, 0, 0, 0, 0, 0}},
        {CMD_IMPORT_CLIPBOARD, T, {0, 1, 0, 0, 1, 1}},
        {CMD_IMPORT_CLIPBOARD, P, {0, 0, 0, 0, 0, 0}},
        {CMD_EXPORT_CLIPBOARD, T, {0, 0, 0, 0, 0, 1}},
        {CMD_EDIT_SOURCE, T, {0, 0, 0, 0, 0, 1}},
        {CMD_EDIT_SOURCE, P, {0, 0, 0, 0, 0, 0}},
        {CMD_WORD_PICKUP, T, {0, 1, 1, 1, 1, 1}},
    };
    // Must keep the order of the answers in Row. Swapping two entries would still compile but
    // would test each answer against the wrong selection.
    const TREE_SELECTION selections[] = {none, project_files, project_dictionary, project_memory, folder, data_file};
    for (const Row& row : rows) {
        // 6 is the length of both selections and answers, so a new selection means changing all
        // three.
        for (int i = 0; i < 6; ++i) {
            // One expectation serves the whole table, so the trace is what tells which command,
            // kind and selection failed.
            SCOPED_TRACE(::testing::Message() << row.command << " kind " << row.kind << " on " << name_of(selections[i]));
            // Both sides are reduced to true or false, so the test accepts any nonzero
            // availability where the table says 1.
            EXPECT_EQ(command_availability(row.command, everything_holds(row.kind, selections[i])) != 0,
                      row.answers[i] != 0);
        }
    }
}

// Each case starts from a state in which its command is available, removes a single condition and
// expects 0.
TEST(ProjectCommands, ConditionsBeyondTheSelection) {
    using enum TREE_SELECTION;
    struct Case {
        const char* name;
        int command;
        TREE_SELECTION selection;
        // A lambda without captures converts to this plain function pointer, so a case can act
        // only on the state passed to it.
        void (*change)(COMMAND_STATE&);
    };
    // CMD_EXPORT_DICTIONARY comes twice because it is available with nothing selected as well, and
    // an empty dictionary has to refuse it either way.
    const Case cases[] = {
        {"clipboard without text", CMD_IMPORT_CLIPBOARD, folder, [](COMMAND_STATE& s) { s.clipboard_has_text = false; }},
        {"empty dictionary", CMD_EXPORT_DICTIONARY, project_dictionary,
         [](COMMAND_STATE& s) { s.dictionary_has_terms = false; }},
        {"empty dictionary, nothing selected", CMD_EXPORT_DICTIONARY, none,
         [](COMMAND_STATE& s) { s.dictionary_has_terms = false; }},
        {"empty memory", CMD_EXPORT_MEMORY, project_memory, [](COMMAND_STATE& s) { s.memory_has_records = false; }},
        {"processor without clipboard", CMD_EXPORT_CLIPBOARD, data_file,
         [](COMMAND_STATE& s) { s.file_exports_clipboard = false; }},
        {"document whose folder is gone", CMD_IMPORT_FILE, data_file,
         [](COMMAND_STATE& s) { s.file_folder_exists = false; }},
        {"locked or blank unit", CMD_EDIT_SOURCE, data_file, [](COMMAND_STATE& s) { s.unit_patchable = false; }},
        {"pick-up unchecked", CMD_WORD_PICKUP, data_file, [](COMMAND_STATE& s) { s.word_pickup = false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The translation kind is needed here: a proofreading project refuses CMD_IMPORT_FILE,
        // CMD_IMPORT_CLIPBOARD and CMD_EDIT_SOURCE whatever the conditions are.
        COMMAND_STATE state = everything_holds(PROJECT_TRANSLATION, c.selection);
        // Without this check the 0 expected after the change could come from the selection or the
        // kind and would prove nothing about the condition.
        EXPECT_NE(command_availability(c.command, state), 0);
        c.change(state);
        EXPECT_EQ(command_availability(c.command, state), 0);
    }
}

TEST(ProjectCommands, AnAcceleratorCannotRunWhatTheMenuRefuses) {
    using enum TREE_SELECTION;
    // Every condition set by everything_holds is true here, so the refusals below come from the
    // project kind together with the selection.
    const COMMAND_STATE proofreading_document = everything_holds(PROJECT_PROOFREADING, data_file);
    for (const int command : {CMD_PRETRANSLATE, CMD_IMPORT_FILE, CMD_IMPORT_CLIPBOARD, CMD_FIND_REPLACE,
                              CMD_REFERENCE_TRANSLATION, CMD_LLM_BATCH_TRANSLATE, CMD_EDIT_SOURCE}) {
        SCOPED_TRACE(command);
        EXPECT_FALSE(command_may_run(command, proofreading_document));
    }
    COMMAND_STATE translation_document = everything_holds(PROJECT_TRANSLATION, data_file);
    EXPECT_TRUE(command_may_run(CMD_IMPORT_FILE, translation_document));
    EXPECT_TRUE(command_may_run(CMD_EXPORT_FILE, translation_document));
    // A check state of 0 still lets the toggle run; notices and term keys act whatever is selected.
    translation_document.word_pickup = false;
    // Here the two functions part: for this state command_availability gives 0, as the "pick-up
    // unchecked" case expects. If command_may_run followed it, the toggle could be switched off
    // but never on again.
    EXPECT_TRUE(command_may_run(CMD_WORD_PICKUP, translation_document));
    const COMMAND_STATE nothing = everything_holds(PROJECT_TRANSLATION, none);
    for (const int command : {CMD_NOTICE_MT_ENGINES, CMD_NOTICE_LLM_PANEL, CMD_ADD_TERM, CMD_STYLE_CODES_ALL})
        EXPECT_TRUE(command_may_run(command, nothing)) << command;
    // The counterpart of the loop above: a command that depends on the selection is still refused
    // when there is none.
    EXPECT_FALSE(command_may_run(CMD_EXPORT_FILE, nothing));
}

TEST(ProjectCommands, CommandsAreAvailableWhereTheirConditionsHold) {
    using enum TREE_SELECTION;
    const COMMAND_STATE document = everything_holds(PROJECT_TRANSLATION, data_file);
    for (const int command : {CMD_EDIT_SOURCE, CMD_IMPORT_FILE, CMD_EXPORT_FILE, CMD_IMPORT_CLIPBOARD, CMD_EXPORT_CLIPBOARD,
                              CMD_IMPORT_DICTIONARY, CMD_EXPORT_DICTIONARY, CMD_IMPORT_MEMORY, CMD_EXPORT_MEMORY,
                              CMD_LLM_BATCH_TRANSLATE, CMD_PRETRANSLATE, CMD_REFERENCE_TRANSLATION, CMD_FIND_REPLACE,
                              CMD_WORD_FREQUENCY, CMD_PHRASE_EXTRACTION})
        EXPECT_NE(command_availability(command, document), 0) << command;
    // Stands apart from the loop because batch review is refused in translation and revision
    // projects, as the table shows.
    EXPECT_NE(command_availability(CMD_LLM_BATCH_REVIEW, everything_holds(PROJECT_PROOFREADING, data_file)), 0);
}

TEST(ProjectCommands, CommandsThatEndTheEditFirst) {
    // Both loops are needed, since a function giving one answer for every command would pass one
    // of them.
    for (const int command : {CMD_EXPORT_FILE, CMD_FIND_REPLACE, CMD_PRETRANSLATE, CMD_LLM_BATCH_REVIEW})
        EXPECT_TRUE(command_ends_edit_first(command)) << command;
    for (const int command : {CMD_IMPORT_FILE, CMD_IMPORT_CLIPBOARD, CMD_EXPORT_CLIPBOARD, CMD_WORD_FREQUENCY})
        EXPECT_FALSE(command_ends_edit_first(command)) << command;
}

}  // namespace
}  // namespace qelt
