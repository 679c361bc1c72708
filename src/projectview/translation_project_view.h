#pragma once
// The project window of translation, proofreading and revision projects: the tree under
// "项目文件", "项目词典" and "项目记忆库", a work area that shows the page of the selected item,
// and the router of the project's commands, which asks the availability table before it runs
// anything.

#include <functional>
#include <memory>
#include <optional>

#include "base/task_runner.h"
#include "base/tick_source.h"
#include "grid/popup_menu.h"
#include "projectview/multi_panel.h"
#include "projectview/project_dictionary_view.h"
#include "projectview/memory_transfer.h"
#include "projectview/project_memory_view.h"
#include "projectview/project_commands.h"
#include "projectview/project_window.h"
#include "projectview/statistic_view.h"
#include "projectview/tree_menus.h"
#include "projectview/work_panel.h"

namespace qelt {

class CDataFile;

class CTranslationProjectView final : public CProjectWindow {
public:
    // How long a clipboard answer holds before the idle pass asks again.
    static constexpr TICK CLIPBOARD_REASK_MS = 500;

    explicit CTranslationProjectView(CProjectFile& project);
    ~CTranslationProjectView() override;

    int is_command_enabled(int command) override;
    void on_command(int command) override;
    std::u16string get_status_text() override;
    bool end_edit() override;
    // Searches the shown document or the project memory page; other pages find nothing.
    std::string find(std::uint32_t options, std::u16string_view pattern,
                     const std::optional<TEXT_REGEX>& expression) override;
    void stop_background_work() override;
    void select_record(const CDataFile& file, int record) override;
    void apply_changes(unsigned flags) override;

    // The state the availability of commands depends on, for the selected item.
    COMMAND_STATE command_state();
    CMultPanelImpl* work_view() const { return work_view_; }
    CWorkPanelControl* work_panel() const { return work_panel_.get(); }
    // Null before the window exists and after it went.
    CProjectTranslationMemoryView* memory_view() const { return memory_view_.get(); }
    CStatisticView* statistic_view() const { return statistic_view_.get(); }

    // The tree's context menu of the node at the point (tree coordinates).
    void on_tree_context_menu(wxPoint point, CTreeViewData& node);

    void import_clipboard(CFolder& folder, CTreeViewData& parent);
    void import_bilingual_file(CFolder& folder);
    void export_file(CDataFile& file);
    void export_bilingual_file(CDataFile& file);
    void export_to_clipboard(CDataFile& file);
    void export_untranslated(CTreeViewData& node, CDataFile& file);
    void export_terms(const CDataFile& file);
    // "清除指定译文": clears the translations of the document chosen by their notes.
    void clear_translation(CDataFile& file);
    // The review file of a proofreading project's document: "导出审核文件" and "导入审核文件".
    void export_review(CDataFile& file);
    void import_review(CDataFile& file);
    // "接受所有建议译文" of a revision project's document, after a question.
    void accept_suggestions(CDataFile& file);
    // "修改原文": corrects the current unit's source, or brings back the document's text.
    void patch_source();
    // The project terms of the folder's documents the user ticks.
    void export_folder_terms(const CFolder& folder);

    // Called on the task's thread as a memory import or export begins (tests hold it there).
    std::function<void(CTaskProgress&)> memory_task_started;

protected:
    wxWindow* create_tabs(wxWindow* parent) override;
    void open_item(CTreeViewData& item) override;
    bool before_delete_item(CFolder& folder) override;
    void set_mode(int mode) override;
    void reload_document_rows() override;

private:
    TREE_SELECTION selection_of(const CTreeViewData* node) const;
    bool clipboard_offers_text();
    CDataFile* selected_data_file() const;
    // The shown document's current unit, when its source can be corrected.
    std::optional<std::size_t> patchable_row() const;
    // Batch translation or revision of the document by a language model.
    void run_llm_batch(int command, CDataFile& file);
    // Pre-translation or reference translation of the document, then its rows shown again.
    void fill_document(int command, CDataFile& file);
    // Where new documents of the selected item go: its folder and the node to insert them under.
    bool import_target(CFolder*& folder, CTreeViewData*& parent) const;
    void show_page(CSubPanelControl* page);
    // Readies the hidden memory page for its first show, a step each time the window thread is
    // idle, once the window is on screen and until the page is shown or ready.
    void prepare_memory_page(wxIdleEvent& event);
    void show_folder_menu(wxPoint point, CTreeViewData& node, CFolder& folder);
    void show_file_menu(wxPoint point, CTreeViewData& node, CDataFile& file);
    void show_memory_menu(wxPoint point);
    // "导入记忆库" and "导出记忆库" of the menu and of the tree, run as tasks.
    void import_memory();
    void export_memory();
    MEMORY_TRANSFER_UI memory_transfer_ui();
    void clear_project_memory();
    // After an import or a clear of the memory: its page shows the records anew.
    void memory_replaced();
    // "查找和替换" over the selected document, folder, dictionary or memory.
    void find_and_replace();
    // "词频统计" or "短语提取" over the selected document, folder, the project's documents or the
    // project memory.
    void run_word_tool_on_selection(int command);
    // The document an analysis's report exported goes into the analysed folder, selected.
    void add_analysis_result(CFolder& folder, CTreeViewData& parent, std::unique_ptr<CDataFile> result);
    void delete_file(CTreeViewData& node, CDataFile& file);

    CMultPanelImpl* work_view_ = nullptr;
    // Shown for what has no page (no work panel installed).
    std::unique_ptr<CSubPanelControl> blank_page_;
    std::unique_ptr<CStatisticView> statistic_view_;
    std::unique_ptr<CWorkPanelControl> work_panel_;
    wxWeakRef<CProjectTranslationMemoryView> memory_view_;
    bool clipboard_question_out_ = false;
    bool clipboard_has_text_ = false;
    std::optional<TICK> clipboard_answered_at_;
};

}  // namespace qelt
