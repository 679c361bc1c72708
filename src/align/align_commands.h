#pragma once
// What the alignment project window offers, without its windows: the items of the alignment
// grid's row menu, of the project tree's menus of a document and a folder, and which project
// commands the selected tree item allows.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qelt {

// One item of a pop-up menu: a command (id and text), a sub-menu (id 0 with children) or a
// separator (id 0 without). The access key is the letter underlined in the text.
struct ALIGN_MENU_ITEM {
    // A separator.
    ALIGN_MENU_ITEM() = default;
    ALIGN_MENU_ITEM(int id_, std::string_view text_, char access_key_, bool enabled_ = true)
        : id(id_), text(text_), access_key(access_key_), enabled(enabled_) {}
    ALIGN_MENU_ITEM(std::string_view text_, char access_key_, std::vector<ALIGN_MENU_ITEM> children_)
        : text(text_), access_key(access_key_), children(std::move(children_)) {}

    bool is_separator() const { return id == 0 && children.empty(); }
    bool operator==(const ALIGN_MENU_ITEM&) const = default;

    int id = 0;
    std::string_view text;
    char access_key = 0;
    bool enabled = true;
    std::vector<ALIGN_MENU_ITEM> children;
};
using ALIGN_MENU = std::vector<ALIGN_MENU_ITEM>;

// Commands of the alignment grid's row menu.
enum ALIGN_ROW_COMMAND : int {
    ROW_MARK_LINKED = 1001,
    ROW_MARK_CONFIRMED = 1002,
    ROW_MARK_ERROR = 1003,
    ROW_CLEAR_MARKS = 1101,
    ROW_DELETE_RECORDS = 2001,
    ROW_ALIGN_REGION = 3001,
    ROW_ALIGN_ALL = 3002,
    ROW_SPLIT_SENTENCES = 3011,
    ROW_SPLIT_CURRENT = 3012,
};

// What the row menu depends on.
struct ROW_MENU_STATE {
    std::size_t row_count = 0;
    std::size_t selected_count = 0;
    bool current_row_valid = false;
    // The region of the current row is not the whole file.
    bool partial_region = false;
};

// The row menu; empty when the grid has no rows (no menu is shown).
ALIGN_MENU align_row_menu(const ROW_MENU_STATE& state);

// The commands of the main menu that the alignment project window handles.
enum ALIGN_PROJECT_COMMAND : int {
    ALIGN_CMD_IMPORT_FILE = 32794,
    ALIGN_CMD_EXPORT_FILE = 32795,
    ALIGN_CMD_FIND_REPLACE = 32806,
    ALIGN_CMD_WORD_FREQUENCY = 32808,
    ALIGN_CMD_PHRASE_EXTRACTION = 32809,
};

// What is selected in the alignment project's tree.
enum class ALIGN_TREE_SELECTION { none, project_files, project_dictionary, folder, align_file };

struct ALIGN_COMMAND_STATE {
    ALIGN_TREE_SELECTION selection = ALIGN_TREE_SELECTION::none;
    bool folder_has_children = false;  // a selected folder holds something
    bool file_has_parent = false;      // a selected document still lies in a folder
};

// Whether the window allows one of its commands for the selection; nothing for a command it does
// not handle, or while nothing is selected (the project window's own answer holds then).
std::optional<bool> align_command_enabled(int command, const ALIGN_COMMAND_STATE& state);

// Commands of the tree menu of an alignment document.
enum ALIGN_FILE_MENU_ID : int { ALIGN_FILE_EXPORT = 1001, ALIGN_FILE_RENAME = 1002, ALIGN_FILE_DELETE = 1003 };
// Commands of the tree menu of a folder.
enum ALIGN_FOLDER_MENU_ID : int {
    ALIGN_FOLDER_IMPORT = 1001,
    ALIGN_FOLDER_NEW = 2001,
    ALIGN_FOLDER_DELETE = 2002,
    ALIGN_FOLDER_RENAME = 2003,
    ALIGN_FOLDER_EXPORT_MEMORY = 3001,
};

ALIGN_MENU align_file_menu();
// The root folder ("项目文件") has no parent and can be neither deleted nor renamed.
ALIGN_MENU align_folder_menu(bool has_parent);

// Whether the menu offers the command as one that can be chosen.
bool align_menu_offers(const ALIGN_MENU& menu, int id);

// The menu text with its access key, "链接(&L)".
std::string menu_label(const ALIGN_MENU_ITEM& item);

}  // namespace qelt
