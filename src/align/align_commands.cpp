/*
 * Builds the alignment window's menus as plain data and decides which commands are allowed, from
 * small state structs passed in by the caller. Nothing is kept between calls, so a menu reflects
 * the state at the moment it was built. An unavailable command is either left out or added
 * disabled, and align_menu_offers treats both the same. Ids are unique only within one menu: 1001
 * marks a row as linked, exports a document or imports into a folder, so an id must be read
 * together with the menu it came from.
 */
#include "align/align_commands.h"

namespace qelt {

ALIGN_MENU align_row_menu(const ROW_MENU_STATE& state) {
    ALIGN_MENU menu;
    if (state.row_count == 0)
        return menu;
    // Marking and deleting act on selected rows, so the whole group, including its closing
    // separator, is left out when nothing is selected.
    if (state.selected_count > 0) {
        menu.push_back({"设置标记", 'M',
                        {{ROW_MARK_LINKED, "链接", 'L'}, {ROW_MARK_CONFIRMED, "确认", 'C'}, {ROW_MARK_ERROR, "错误", 'E'}}});
        menu.push_back({ROW_CLEAR_MARKS, "删除标记", 'R'});
        menu.push_back({});
        menu.push_back({ROW_DELETE_RECORDS, "删除记录", 'D'});
        menu.push_back({});
    }
    menu.push_back({ROW_SPLIT_SENTENCES, "拆分句子", 'S'});
    menu.push_back({ROW_SPLIT_CURRENT, "拆分当前句子", 'T', state.current_row_valid});
    menu.push_back({});
    // Without a valid current row there is no region to align, and a region covering the whole
    // file would repeat the full alignment offered below.
    if (state.current_row_valid && state.partial_region)
        menu.push_back({ROW_ALIGN_REGION, "部分对齐", 'P'});
    menu.push_back({ROW_ALIGN_ALL, "全文对齐", 'A'});
    return menu;
}

std::optional<bool> align_command_enabled(int command, const ALIGN_COMMAND_STATE& state) {
    if (state.selection == ALIGN_TREE_SELECTION::none)
        return std::nullopt;
    // A selected dictionary matches none of these three flags, so it gets false for import, export
    // and the word tools but true for find and replace.
    const bool file = state.selection == ALIGN_TREE_SELECTION::align_file;
    const bool folder = state.selection == ALIGN_TREE_SELECTION::folder;
    const bool project_files = state.selection == ALIGN_TREE_SELECTION::project_files;
    switch (command) {
    case ALIGN_CMD_IMPORT_FILE: return folder || project_files || (file && state.file_has_parent);
    case ALIGN_CMD_EXPORT_FILE: return file || (folder && state.folder_has_children) || project_files;
    case ALIGN_CMD_FIND_REPLACE: return true;
    case ALIGN_CMD_WORD_FREQUENCY:
    case ALIGN_CMD_PHRASE_EXTRACTION: return file || folder || project_files;
    default: return std::nullopt;
    }
}

ALIGN_MENU align_file_menu() {
    return {{ALIGN_FILE_EXPORT, "导出对齐文件", 'E'}, {ALIGN_FILE_RENAME, "修改名称", 'M'},
            {ALIGN_FILE_DELETE, "删除文件", 'D'}};
}

ALIGN_MENU align_folder_menu(bool has_parent) {
    ALIGN_MENU menu = {{ALIGN_FOLDER_IMPORT, "导入文件", 'I'}, {}, {ALIGN_FOLDER_NEW, "新建文件夹", 'N'}};
    if (has_parent) {
        menu.push_back({});
        menu.push_back({ALIGN_FOLDER_DELETE, "删除文件夹", 'D'});
        menu.push_back({ALIGN_FOLDER_RENAME, "修改名称", 'M'});
    }
    menu.push_back({});
    menu.push_back({ALIGN_FOLDER_EXPORT_MEMORY, "导出记忆库", 'E'});
    return menu;
}

bool align_menu_offers(const ALIGN_MENU& menu, int id) {
    for (const ALIGN_MENU_ITEM& item : menu) {
        // Separators and sub-menu heads have id 0, so asking for 0 finds nothing. Children are
        // searched whatever the enabled flag of their parent item.
        if ((item.id != 0 && item.id == id && item.enabled) || align_menu_offers(item.children, id))
            return true;
    }
    return false;
}

std::string menu_label(const ALIGN_MENU_ITEM& item) {
    std::string label(item.text);
    if (item.access_key != 0) {
        label += "(&";
        label += item.access_key;
        label += ')';
    }
    return label;
}

}  // namespace qelt
