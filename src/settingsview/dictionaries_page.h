#pragma once
// The dictionaries page of the software settings: per language, the reference dictionaries
// switched on or off, reordered, added from StarDict archives and removed. A language's edited
// list goes to the dictionary manager when another language is chosen and when the sheet closes;
// "dictionary.cfg" is written once at the close.

#include "base/task_runner.h"
#include "dictionary/reference_dictionary.h"
#include "settingsview/settings_sheet.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class wxListCtrl;
class wxListEvent;

namespace qelt {

class CLanguageListView;
class CReferenceDictionaryManager;

enum DICTIONARY_COMMAND : int {
    DICTIONARY_ADD = 1001,
    DICTIONARY_DELETE = 1002,
    DICTIONARY_MOVE_UP = 1003,
    DICTIONARY_MOVE_DOWN = 1004,
};

class CDictionariesPage final : public CSettingsPage {
public:
    CDictionariesPage(wxWindow* parent, CReferenceDictionaryManager& manager, std::filesystem::path user_folder);

    // Set when some language's list was handed to the manager; the sheet then tells the windows.
    bool lists_applied = false;
    std::string save_error;

    bool is_command_enabled(DICTIONARY_COMMAND command, int item) const;
    // Runs a command of the context menu on an item (-1: none).
    void run_command(DICTIONARY_COMMAND command, int item);
    // Adds the archive as "添加词典" does once its file was chosen; the archive is read as a task
    // under a progress window, and a cancelled read adds nothing.
    void add_archive(const std::filesystem::path& file);
    // Called on the task's thread before the archive is read, and after every step of the read
    // has moved the bar; tests hold the task there.
    std::function<void(CTaskProgress&)> task_started;
    std::function<void(const CTaskProgress&)> read_stepped;
    void on_language_selected(std::uint16_t language);

    CLanguageListView* languages() const { return languages_; }
    wxListCtrl* dictionaries() const { return list_; }
    const std::vector<REFERENCE_DICTIONARY_INFO>& shown() const { return infos_; }
    bool changed() const { return changed_; }

protected:
    void build() override;
    void commit() override;

private:
    void hand_over();
    void fill_list();
    void insert_item(std::size_t index);
    void select_item(int index);
    void move(int from, int to);
    void on_checked(wxListEvent& event, bool on);
    void on_right_click(wxListEvent& event);
    void on_key_down(wxListEvent& event);

    CReferenceDictionaryManager& manager_;
    std::filesystem::path user_folder_;
    CLanguageListView* languages_ = nullptr;
    wxListCtrl* list_ = nullptr;
    std::uint16_t language_ = 0;
    std::vector<REFERENCE_DICTIONARY_INFO> infos_;
    bool filling_ = false;
    bool changed_ = false;
};

}  // namespace qelt
