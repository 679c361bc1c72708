#pragma once
// The context menus of the project tree: which items the menus of the project memory, a folder
// and a document hold for the project kind, and which of them can be chosen. The tree builds its
// pop-up menus from these lists; the ids are local to each menu.

#include <string_view>
#include <vector>

#include "project/project_file.h"

namespace qelt {

// One item of a context menu; id 0 is a separator.
struct TREE_MENU_ITEM {
    int id;
    std::string_view text;
    bool enabled = true;

    bool operator==(const TREE_MENU_ITEM&) const = default;
};
using TREE_MENU = std::vector<TREE_MENU_ITEM>;

enum MEMORY_MENU_ID : int { MEMORY_IMPORT = 1001, MEMORY_EXPORT = 1002, MEMORY_CLEAR = 1003 };

enum DICTIONARY_MENU_ID : int {
    DICTIONARY_IMPORT = 1001,
    DICTIONARY_EXPORT = 1002,
    DICTIONARY_CLEAR = 1003,
    DICTIONARY_ALL_TERMS = 1010,
    DICTIONARY_ALL_WORDS = 1011,
};

enum FOLDER_MENU_ID : int {
    FOLDER_IMPORT_FILES = 1001,
    FOLDER_IMPORT_BILINGUAL = 1002,
    FOLDER_NEW = 2001,
    FOLDER_DELETE = 2002,
    FOLDER_RENAME = 2003,
    FOLDER_EXPORT_MEMORY = 3001,
    FOLDER_EXPORT_TERMS = 3002,
    FOLDER_MATCH_ANALYSIS = 4001,
    FOLDER_SIMILARITY_ANALYSIS = 4002,
};

enum FILE_MENU_ID : int {
    FILE_EXPORT = 1001,
    FILE_RENAME = 1002,
    FILE_DELETE = 1003,
    FILE_EXPORT_MEMORY = 1005,
    FILE_EXPORT_UNTRANSLATED = 1006,
    FILE_EXPORT_TERMS = 1007,
    FILE_EXPORT_BILINGUAL = 1008,
    FILE_CLEAR_TRANSLATION = 1011,
    FILE_MATCH_ANALYSIS = 1021,
    FILE_EXPORT_REVIEW = 1031,
    FILE_IMPORT_REVIEW = 1032,
    FILE_ACCEPT_SUGGESTIONS = 1038,
};

// The menu of "项目记忆库".
TREE_MENU memory_menu(bool memory_has_records);
// The menu of "项目词典".
TREE_MENU dictionary_menu(bool dictionary_has_entries);
// The menu of a folder; the root folder ("项目文件") has no parent and can be neither deleted nor
// renamed.
TREE_MENU folder_menu(PROJECT_KIND kind, bool has_parent, bool empty);
// The menu of a document.
TREE_MENU file_menu(PROJECT_KIND kind);

}  // namespace qelt
