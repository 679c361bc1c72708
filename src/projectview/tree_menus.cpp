/*
 * Builds the tree's context menus as plain lists of id, text and enabled state, with no window
 * involved. Each function starts from a fixed list and adds the sections its arguments call for.
 * The folder and document menus pass last through with_pending_disabled, so a pending item ends up
 * disabled whatever the project kind.
 */
#include "projectview/tree_menus.h"

#include <algorithm>
#include <span>

namespace qelt {

namespace {

constexpr TREE_MENU_ITEM SEPARATOR{0, {}};

// Items whose work comes with the alignment export: shown, but they cannot be chosen until it
// exists.
constexpr int FOLDER_PENDING[] = {FOLDER_EXPORT_MEMORY};
constexpr int FILE_PENDING[] = {FILE_EXPORT_MEMORY};

// Only ever switches items off, so one already disabled by the project kind stays so; a pending id
// the menu lacks has no effect.
TREE_MENU with_pending_disabled(TREE_MENU menu, std::span<const int> pending) {
    for (TREE_MENU_ITEM& item : menu)
        if (std::find(pending.begin(), pending.end(), item.id) != pending.end()) item.enabled = false;
    return menu;
}

}  // namespace

// Import stays enabled for an empty memory, as that is how it gets its first records.
TREE_MENU memory_menu(bool memory_has_records) {
    return {{MEMORY_IMPORT, "导入记忆库"}, {MEMORY_EXPORT, "导出记忆库", memory_has_records}, SEPARATOR,
            {MEMORY_CLEAR, "清除记忆库", memory_has_records}};
}

TREE_MENU dictionary_menu(bool dictionary_has_entries) {
    return {{DICTIONARY_IMPORT, "导入词典"},
            {DICTIONARY_EXPORT, "导出词典", dictionary_has_entries},
            SEPARATOR,
            {DICTIONARY_ALL_TERMS, "设为术语", dictionary_has_entries},
            {DICTIONARY_ALL_WORDS, "设为词语", dictionary_has_entries},
            SEPARATOR,
            {DICTIONARY_CLEAR, "清除词典", dictionary_has_entries}};
}

TREE_MENU folder_menu(PROJECT_KIND kind, bool has_parent, bool empty) {
    // Review projects keep their document set: whatever adds, removes or renames is blocked.
    const bool open = !is_review_project(kind);
    TREE_MENU menu = {{FOLDER_IMPORT_FILES, "导入文件", open}, {FOLDER_IMPORT_BILINGUAL, "导入双语文件", open}, SEPARATOR,
                      {FOLDER_NEW, "新建文件夹", open}};
    // This section brings its own leading separator, so the root folder's menu shows no doubled
    // line where it is left out.
    if (has_parent) {
        menu.push_back(SEPARATOR);
        menu.push_back({FOLDER_DELETE, "删除文件夹", open});
        menu.push_back({FOLDER_RENAME, "修改名称", open});
    }
    // These items read the documents without changing the set, so they depend on empty and not on
    // open: a review project's filled folder can still export terms.
    menu.insert(menu.end(), {SEPARATOR, {FOLDER_EXPORT_MEMORY, "导出记忆库"}, {FOLDER_EXPORT_TERMS, "导出项目术语", !empty},
                             SEPARATOR, {FOLDER_MATCH_ANALYSIS, "记忆库匹配分析", !empty},
                             {FOLDER_SIMILARITY_ANALYSIS, "相似度分析", !empty}});
    return with_pending_disabled(std::move(menu), FOLDER_PENDING);
}

TREE_MENU file_menu(PROJECT_KIND kind) {
    const bool open = !is_review_project(kind);
    TREE_MENU menu = {{FILE_EXPORT, "导出文件"},
                      {FILE_EXPORT_BILINGUAL, "导出双语文件"},
                      SEPARATOR,
                      {FILE_EXPORT_MEMORY, "导出记忆库"},
                      {FILE_EXPORT_UNTRANSLATED, "导出未翻译句子"},
                      {FILE_EXPORT_TERMS, "导出项目术语"},
                      SEPARATOR};
    // The list so far ends in a separator, so this block ends in one instead of starting with one.
    if (kind == PROJECT_PROOFREADING)
        menu.insert(menu.end(), {{FILE_EXPORT_REVIEW, "导出审核文件"}, {FILE_IMPORT_REVIEW, "导入审核文件"}, SEPARATOR});
    menu.insert(menu.end(), {{FILE_RENAME, "修改名称", open}, SEPARATOR, {FILE_CLEAR_TRANSLATION, "清除指定译文", open}});
    // Joins the group of "清除指定译文" without a separator; the next insert starts with one and closes
    // the group either way.
    if (kind == PROJECT_REVISION) menu.push_back({FILE_ACCEPT_SUGGESTIONS, "接受所有建议译文"});
    menu.insert(menu.end(), {SEPARATOR, {FILE_MATCH_ANALYSIS, "记忆库匹配分析"}, SEPARATOR, {FILE_DELETE, "删除文件", open}});
    return with_pending_disabled(std::move(menu), FILE_PENDING);
}

}  // namespace qelt
