/*
 * Edits the reference dictionaries of one language at a time: their order, their ticks, and which
 * are listed. Choosing a language copies its list from the manager into infos_, and the edits stay
 * in that copy until another language is chosen or the page commits. The list rows mirror infos_
 * index by index, so both change together. Menu and keys go through run_command, which checks each
 * command again. Code that redraws rows sets filling_, so that its own ticks don't count as edits.
 */
#include "settingsview/dictionaries_page.h"

#include "dictionary/reference_dictionary_manager.h"
#include "dictionary/stardict_archive.h"
#include "grid/file_dialogs.h"
#include "grid/wx_text.h"
#include "settingsview/language_list_view.h"
#include "textcore/utf8.h"
#include "widgets/progress_dialog.h"

#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include <string>
#include <utility>

namespace qelt {
namespace {

constexpr const char* add_caption = "添加词典";
constexpr const char* config_file_name = "dictionary.cfg";

wxString kind_text(const REFERENCE_DICTIONARY_INFO& info) {
    switch (info.kind()) {
    case REFERENCE_DICTIONARY_STARDICT:
        return ui_text("本地词典");
    case REFERENCE_DICTIONARY_ONLINE:
        return ui_text("在线词典");
    default:
        return {};
    }
}

}  // namespace

CDictionariesPage::CDictionariesPage(wxWindow* parent, CReferenceDictionaryManager& manager,
                                     std::filesystem::path user_folder)
    : CSettingsPage(parent, u"词典"), manager_(manager), user_folder_(std::move(user_folder)) {}

void CDictionariesPage::build() {
    const int m = menu_bar_height(*this);
    languages_ = new CLanguageListView(this);
    let_page_size_grid(*languages_);
    languages_->SetWindowStyle(languages_->GetWindowStyle() | wxBORDER_SIMPLE);
    list_ = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                           wxLC_REPORT | wxLC_SINGLE_SEL | wxBORDER_SIMPLE);
    list_->EnableCheckBoxes();
    list_->AppendColumn(ui_text("词典类型"), wxLIST_FORMAT_LEFT, FromDIP(100));
    list_->AppendColumn(ui_text("词典名称"), wxLIST_FORMAT_LEFT, FromDIP(300));
    list_->Bind(wxEVT_LIST_ITEM_CHECKED, [this](wxListEvent& event) { on_checked(event, true); });
    list_->Bind(wxEVT_LIST_ITEM_UNCHECKED, [this](wxListEvent& event) { on_checked(event, false); });
    list_->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, &CDictionariesPage::on_right_click, this);
    list_->Bind(wxEVT_LIST_KEY_DOWN, &CDictionariesPage::on_key_down, this);
    auto* layout = new wxBoxSizer(wxHORIZONTAL);
    // The proportions 1 and 4 share out the width: 500 pixels would give the languages 100 and the
    // dictionaries 400.
    layout->Add(languages_, wxSizerFlags(1).Expand().Border(wxLEFT | wxTOP | wxBOTTOM, m));
    layout->AddSpacer(m / 4);
    layout->Add(list_, wxSizerFlags(4).Expand().Border(wxRIGHT | wxTOP | wxBOTTOM, m));
    SetSizer(layout);
    // Set before the first row is selected, so that a selection reported from there already
    // reaches the page and fills the list.
    languages_->on_language_selected = [this](std::uint16_t language, int) { on_language_selected(language); };
    languages_->select_row(0);
}

void CDictionariesPage::hand_over() {
    // Language 0 means that none has been chosen yet, so infos_ belongs to no language.
    if (!changed_ || language_ == 0)
        return;
    manager_.set_reference_dictionaries(language_, infos_, true);
    lists_applied = true;
}

void CDictionariesPage::on_language_selected(std::uint16_t language) {
    // Choosing the same language again must not reload it, or the edits still held in infos_ would
    // be overwritten.
    if (language == language_)
        return;
    // Has to run while language_ and infos_ still belong to the old language; after the next lines
    // the edits would be lost or go to the wrong one.
    hand_over();
    changed_ = false;
    language_ = language;
    manager_.prepare_reference_dictionaries(language);
    manager_.copy_reference_dictionary_infos(language, infos_);
    fill_list();
}

// Takes its data from infos_, so the entry must be there first. The caller sets filling_, because
// CheckItem raises the event that on_checked handles.
void CDictionariesPage::insert_item(std::size_t index) {
    const REFERENCE_DICTIONARY_INFO& info = infos_[index];
    const long item = list_->InsertItem(static_cast<long>(index), kind_text(info));
    list_->SetItem(item, 1, grid::to_wx(info.name));
    list_->CheckItem(item, (info.flags & REFERENCE_DICTIONARY_DISABLED) == 0);
}

void CDictionariesPage::fill_list() {
    filling_ = true;
    list_->Freeze();
    list_->DeleteAllItems();
    for (std::size_t i = 0; i < infos_.size(); ++i)
        insert_item(i);
    list_->Thaw();
    filling_ = false;
}

void CDictionariesPage::on_checked(wxListEvent& event, bool on) {
    const long item = event.GetIndex();
    if (filling_ || item < 0 || static_cast<std::size_t>(item) >= infos_.size())
        return;
    std::uint16_t& flags = infos_[static_cast<std::size_t>(item)].flags;
    // Changes the disabled bit alone and keeps the other flags; a ticked row is one without that
    // bit.
    flags = on ? (flags & ~REFERENCE_DICTIONARY_DISABLED) : (flags | REFERENCE_DICTIONARY_DISABLED);
    changed_ = true;
}

bool CDictionariesPage::is_command_enabled(DICTIONARY_COMMAND command, int item) const {
    const int count = static_cast<int>(infos_.size());
    // An item of -1, meaning no row, fails this test, which leaves adding as the only possible
    // command. With three dictionaries, item 2 can move up but not down, since 2 + 1 is not below
    // 3.
    const bool on_item = item >= 0 && item < count;
    switch (command) {
    case DICTIONARY_ADD:
        return language_ != 0;
    case DICTIONARY_MOVE_UP:
        return on_item && item > 0;
    case DICTIONARY_MOVE_DOWN:
        return on_item && item + 1 < count;
    case DICTIONARY_DELETE:
        // Online dictionaries can be unticked but not deleted.
        return on_item && infos_[static_cast<std::size_t>(item)].kind() == REFERENCE_DICTIONARY_STARDICT;
    }
    return false;
}

void CDictionariesPage::on_right_click(wxListEvent& event) {
    if (language_ == 0)
        return;
    const int item = static_cast<int>(event.GetIndex());
    wxMenu menu;
    menu.Append(DICTIONARY_ADD, ui_text("添加词典(&A)"));
    menu.AppendSeparator();
    menu.Append(DICTIONARY_MOVE_UP, ui_text("上移(&U)"));
    menu.Append(DICTIONARY_MOVE_DOWN, ui_text("下移(&D)"));
    menu.AppendSeparator();
    menu.Append(DICTIONARY_DELETE, ui_text("删除词典(&R)"));
    // The command values double as menu ids, which is why the chosen id can be cast back below.
    for (const DICTIONARY_COMMAND command : {DICTIONARY_ADD, DICTIONARY_MOVE_UP, DICTIONARY_MOVE_DOWN, DICTIONARY_DELETE})
        menu.Enable(command, is_command_enabled(command, item));
    const int chosen = list_->GetPopupMenuSelectionFromUser(menu);
    if (chosen != wxID_NONE)
        run_command(static_cast<DICTIONARY_COMMAND>(chosen), item);
}

void CDictionariesPage::on_key_down(wxListEvent& event) {
    const int key = event.GetKeyCode();
    // The list event carries no modifiers, so the state of Alt is asked for separately.
    if (language_ == 0 || !wxGetKeyState(WXK_ALT) || (key != WXK_UP && key != WXK_DOWN)) {
        event.Skip();
        return;
    }
    const int item = static_cast<int>(list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
    run_command(key == WXK_UP ? DICTIONARY_MOVE_UP : DICTIONARY_MOVE_DOWN, item);
}

void CDictionariesPage::run_command(DICTIONARY_COMMAND command, int item) {
    // The key handler comes here without a check of its own, perhaps with item -1. The moves and
    // the erase below index infos_ directly and depend on this test.
    if (!is_command_enabled(command, item))
        return;
    switch (command) {
    case DICTIONARY_ADD: {
        const grid::FILE_DIALOG_REQUEST request{{{u"StarDict词典文件(*.bz2)", u"*.bz2"}}, u"bz2", u"添加词典", {}};
        std::filesystem::path file;
        if (grid::show_open_file_dialog(request, file))
            add_archive(file);
        return;
    }
    case DICTIONARY_MOVE_UP:
        move(item, item - 1);
        return;
    case DICTIONARY_MOVE_DOWN:
        move(item, item + 1);
        return;
    case DICTIONARY_DELETE: {
        wxMessageDialog question(this, ui_text("确认删除所选的词典?"), ui_text("删除词典"),
                                 wxYES_NO | wxCANCEL | wxCANCEL_DEFAULT | wxICON_QUESTION);
        // No, Cancel and closing the question all keep the dictionary. Deleting takes the entry
        // out of the list; nothing here removes a file.
        if (question.ShowModal() != wxID_YES)
            return;
        infos_.erase(infos_.begin() + item);
        filling_ = true;
        list_->DeleteItem(item);
        filling_ = false;
        changed_ = true;
        return;
    }
    }
}

// Unpacking a big archive takes seconds, so it is read as a task under a progress window; a
// cancelled read adds nothing.
void CDictionariesPage::add_archive(const std::filesystem::path& file) {
    REFERENCE_DICTIONARY_INFO info;
    bool read = false;
    std::string reason;
    // The task uses these copies of the hooks and not the members.
    const std::function<void(CTaskProgress&)> started = task_started;
    const std::function<void(const CTaskProgress&)> stepped = read_stepped;
    const int outcome = widgets::run_with_progress(this, utf8_view_to_wide(add_caption), [&](CTaskProgress& progress) {
        if (started)
            started(progress);
        // Tested after the hook, which may itself have asked for a stop; the archive is then not
        // opened.
        if (!progress.stop_requested())
            read = make_stardict_dictionary_info(info, file, &reason, task_read_step(progress, stepped));
    });
    // Comes before the test of read, so that a cancelled read ends without an error message.
    if (outcome != wxID_OK)
        return;
    if (!read) {
        show_settings_error(this, reason, add_caption);
        return;
    }
    info.language = language_;
    for (const REFERENCE_DICTIONARY_INFO& listed : infos_) {
        // Compares locations, not names, and only within the current language; another language
        // may list the same archive.
        if (listed.location == info.location) {
            show_settings_error(this, "词典已存在。", add_caption);
            return;
        }
    }
    infos_.push_back(std::move(info));
    filling_ = true;
    insert_item(infos_.size() - 1);
    filling_ = false;
    // Index and row agree here: the third dictionary has index 2 and row 2.
    select_item(static_cast<int>(infos_.size()) - 1);
    changed_ = true;
}

void CDictionariesPage::select_item(int index) {
    filling_ = true;
    // Visits every row, so that the earlier selection is cleared as the new one is set.
    for (long item = 0; item < list_->GetItemCount(); ++item)
        list_->SetItemState(item, item == index ? wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED : 0,
                            wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    list_->EnsureVisible(index);
    filling_ = false;
}

void CDictionariesPage::move(int from, int to) {
    // Both indexes must be valid, which run_command has checked. Moving item 2 up swaps entries 2
    // and 1, rewrites just those two rows and selects row 1.
    std::swap(infos_[static_cast<std::size_t>(from)], infos_[static_cast<std::size_t>(to)]);
    filling_ = true;
    for (const int item : {from, to}) {
        const REFERENCE_DICTIONARY_INFO& info = infos_[static_cast<std::size_t>(item)];
        list_->SetItem(item, 0, kind_text(info));
        list_->SetItem(item, 1, grid::to_wx(info.name));
        list_->CheckItem(item, (info.flags & REFERENCE_DICTIONARY_DISABLED) == 0);
    }
    filling_ = false;
    select_item(to);
    changed_ = true;
}

void CDictionariesPage::commit() {
    // Hands over the language still shown; the others were handed over when the user left them. If
    // no list was handed over at all, the configuration file isn't written.
    hand_over();
    if (!lists_applied)
        return;
    save_error = manager_.save_config(user_folder_ / config_file_name);
}

}  // namespace qelt
