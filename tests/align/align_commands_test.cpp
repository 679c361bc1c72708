/*
 * Checks the menus and command states of the alignment windows as plain data, without opening a
 * window. Menus are flattened by outline into lines of text and compared whole, so a wrong id,
 * text, order, separator or enabled state shows up as a differing line. Availability of commands
 * is checked through tables of named cases, and access keys by walking every level of a menu.
 */
#include "align/align_commands.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace qelt {
namespace {

// The menu as "id:text" lines, sub-menu items indented, separators as "-", disabled items with "!".
std::vector<std::string> outline(const ALIGN_MENU& menu, const std::string& indent = "") {
    // Sub-menus are flattened by recursion with two more spaces of indent, right after their
    // parent's line. A disabled item 3012 inside a sub-menu would read "  3012:text!".
    std::vector<std::string> lines;
    for (const ALIGN_MENU_ITEM& item : menu) {
        if (item.is_separator()) {
            lines.push_back(indent + "-");
            continue;
        }
        lines.push_back(indent + std::to_string(item.id) + ":" + std::string(item.text) + (item.enabled ? "" : "!"));
        for (const std::string& line : outline(item.children, indent + "  "))
            lines.push_back(line);
    }
    return lines;
}

using LINES = std::vector<std::string>;

// The mark and delete items stand only with a selection, and "拆分当前句子" is disabled without a
// current row. In the last case the region flag is set but nothing is selected, and partial
// alignment is still left out.
TEST(AlignRowMenu, ItemsFollowTheSelectionTheCurrentRowAndTheRegion) {
    const LINES marks = {"0:设置标记", "  1001:链接", "  1002:确认", "  1003:错误", "1101:删除标记", "-", "2001:删除记录", "-"};
    // Works on a copy, so each case starts from the same block of mark items.
    const auto with_marks = [&](LINES rest) {
        LINES lines = marks;
        lines.insert(lines.end(), rest.begin(), rest.end());
        return lines;
    };
    struct Case {
        const char* name;
        ROW_MENU_STATE state;
        LINES lines;
    };
    const Case cases[] = {
        {"no rows: no menu", {0, 0, false, false}, {}},
        {"a selected row in a partial region", {8, 1, true, true},
         with_marks({"3011:拆分句子", "3012:拆分当前句子", "-", "3001:部分对齐", "3002:全文对齐"})},
        {"no marks in the file: no partial alignment", {8, 3, true, false},
         with_marks({"3011:拆分句子", "3012:拆分当前句子", "-", "3002:全文对齐"})},
        {"no selection and no current row", {8, 0, false, true},
         {"3011:拆分句子", "3012:拆分当前句子!", "-", "3002:全文对齐"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outline(align_row_menu(c.state)), c.lines);
    }
}

// Every item of a menu level has an access key of its own.
void expect_distinct_access_keys(const ALIGN_MENU& menu) {
    // Each call has a set of its own, so a sub-menu may use a key of its parent level again.
    // insert().second is false for a key already taken.
    std::set<char> keys;
    for (const ALIGN_MENU_ITEM& item : menu) {
        if (item.is_separator())
            continue;
        SCOPED_TRACE(std::string(item.text));
        EXPECT_NE(item.access_key, 0);
        EXPECT_TRUE(keys.insert(item.access_key).second);
        expect_distinct_access_keys(item.children);
    }
}

TEST(AlignRowMenu, OnlyItemsThatCanBeChosenAreOffered) {
    // One selected row, no current row and no region. The confirm mark sits in a sub-menu, so the
    // lookup has to go down into it. Splitting the current sentence is listed but disabled, and
    // region alignment is not listed at all; both count as not offered.
    const ALIGN_MENU menu = align_row_menu({4, 1, false, false});
    EXPECT_TRUE(align_menu_offers(menu, ROW_MARK_CONFIRMED));
    EXPECT_TRUE(align_menu_offers(menu, ROW_ALIGN_ALL));
    EXPECT_FALSE(align_menu_offers(menu, ROW_SPLIT_CURRENT));
    EXPECT_FALSE(align_menu_offers(menu, ROW_ALIGN_REGION));
    // 0 is the id of the item that opens the mark sub-menu, which cannot be chosen itself.
    EXPECT_FALSE(align_menu_offers(menu, 0));
}

TEST(AlignRowMenu, EveryItemHasItsOwnAccessKey) {
    // The menus are taken in their fullest form, with a selection, a current row, a region and a
    // folder below the root, so that no item escapes the check.
    expect_distinct_access_keys(align_row_menu({5, 2, true, true}));
    expect_distinct_access_keys(align_file_menu());
    expect_distinct_access_keys(align_folder_menu(true));
    EXPECT_EQ(menu_label(ALIGN_MENU_ITEM{ROW_MARK_LINKED, "链接", 'L'}), "链接(&L)");
}

TEST(AlignProjectCommands, AvailabilityByTheSelectedItem) {
    using S = ALIGN_TREE_SELECTION;
    struct Case {
        const char* name;
        ALIGN_COMMAND_STATE state;
        int command;
        // Three answers: enabled, disabled, or no value when the decision is left to the project
        // window. The comparison keeps the last two apart, as an empty optional does not equal
        // false.
        std::optional<bool> enabled;
    };
    const ALIGN_COMMAND_STATE ready = {S::none, false, false};
    // Both flags are off unless a case sets them, so a case without them also states that the
    // folder is empty or the file has no parent folder.
    const auto with = [&](S selection, bool children = false, bool parent = false) {
        ALIGN_COMMAND_STATE state = ready;
        state.selection = selection;
        state.folder_has_children = children;
        state.file_has_parent = parent;
        return state;
    };
    // The project files allow export and phrase extraction although the children flag is off
    // there, while the same flag decides the export of a folder. Find and replace is enabled even
    // on the dictionary, which refuses import, export and phrase extraction.
    const Case cases[] = {
        {"nothing selected: the project window decides", with(S::none), ALIGN_CMD_IMPORT_FILE, std::nullopt},
        {"another command: the project window decides", with(S::folder), 32796, std::nullopt},
        {"import into a folder", with(S::folder), ALIGN_CMD_IMPORT_FILE, true},
        {"import into the project files", with(S::project_files), ALIGN_CMD_IMPORT_FILE, true},
        {"import next to a file in a folder", with(S::align_file, false, true), ALIGN_CMD_IMPORT_FILE, true},
        {"no import next to a file without a folder", with(S::align_file), ALIGN_CMD_IMPORT_FILE, false},
        {"no import into the project dictionary", with(S::project_dictionary), ALIGN_CMD_IMPORT_FILE, false},
        {"export of an empty folder", with(S::folder), ALIGN_CMD_EXPORT_FILE, false},
        {"export of a folder with files", with(S::folder, true), ALIGN_CMD_EXPORT_FILE, true},
        {"export of the project files", with(S::project_files), ALIGN_CMD_EXPORT_FILE, true},
        {"export of a file", with(S::align_file), ALIGN_CMD_EXPORT_FILE, true},
        {"no export of the project dictionary", with(S::project_dictionary), ALIGN_CMD_EXPORT_FILE, false},
        {"find and replace anywhere", with(S::project_dictionary), ALIGN_CMD_FIND_REPLACE, true},
        {"word frequency of a file", with(S::align_file), ALIGN_CMD_WORD_FREQUENCY, true},
        {"no phrase extraction of the dictionary", with(S::project_dictionary), ALIGN_CMD_PHRASE_EXTRACTION, false},
        {"phrase extraction of a folder", with(S::folder, true), ALIGN_CMD_PHRASE_EXTRACTION, true},
        {"phrase extraction of the project files", with(S::project_files), ALIGN_CMD_PHRASE_EXTRACTION, true},
        {"word frequency of a folder", with(S::folder, true), ALIGN_CMD_WORD_FREQUENCY, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(align_command_enabled(c.command, c.state), c.enabled);
    }
}

TEST(AlignTreeMenus, FolderMenuOffersDeleteAndRenameOnlyBelowTheRoot) {
    // The list needs its own parentheses, because the macro would take the commas between the
    // braces as separators of its arguments. Ids are unique only within a menu: 1001 imports a
    // file here and exports one in the file menu below.
    EXPECT_EQ(outline(align_folder_menu(false)), (LINES{"1001:导入文件", "-", "2001:新建文件夹", "-", "3001:导出记忆库"}));
    EXPECT_EQ(outline(align_folder_menu(true)), (LINES{"1001:导入文件", "-", "2001:新建文件夹", "-", "2002:删除文件夹",
                                                       "2003:修改名称", "-", "3001:导出记忆库"}));
    EXPECT_EQ(outline(align_file_menu()), (LINES{"1001:导出对齐文件", "1002:修改名称", "1003:删除文件"}));
}

}  // namespace
}  // namespace qelt
