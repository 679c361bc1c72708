#pragma once
// The window of a group's term base or translation memory: whose entries and which states it
// lists, and the list itself. The list holds only (id, version) pairs; texts come from the group
// client's caches, and the records the painted rows lack are fetched on a thread of their own, so
// the window paints and takes input while they come.

#include "serverview/group_transfers.h"
#include "serverview/record_entry_dialog.h"
#include "serverview/server_request.h"

#include "grid/grid_column.h"
#include "grid/grid_view_ctrl.h"
#include "grid/popup_menu.h"
#include "server/group_records.h"
#include "server/group_roles.h"
#include "server/group_text_checks.h"

#include <wx/dialog.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class wxBoxSizer;
class wxButton;
class wxChoice;

namespace qelt::server {
class CProjectGroupClient;
}

namespace qelt::serverview {

inline constexpr int ID_MEMBER_FILTER = 10001;
inline constexpr int ID_STATE_FILTER = 10002;
inline constexpr int ID_REFERENCE_SETTINGS = 10004;
inline constexpr int ID_CONFIRM_RECORDS = 10005;
inline constexpr int ID_DOWNLOAD_RECORDS = 10006;
inline constexpr int ID_UPLOAD_RECORDS = 10007;
inline constexpr int ID_NEW_RECORD = 10008;
inline constexpr int ID_RELOAD_RECORDS = 10009;
inline constexpr int ID_RECORD_LIST = 10010;
inline constexpr int ID_DELETE_RECORDS = 1001;
inline constexpr int ID_CLEAR_RECORDS = 1002;
// The most pairs a list request asks for.
inline constexpr std::uint32_t max_listed_records = 10000;

class CGroupRecordListView final : public grid::CGridViewCtrl {
public:
    CGroupRecordListView(wxWindow* parent, server::CProjectGroupClient& client, server::RECORD_KIND kind,
                         std::shared_ptr<CRequestLatches> latches);

    // A new list: no row current or selected, scrolled back when it got shorter.
    void set_keys(std::vector<server::REMOTE_RECORD_KEY> keys);
    const std::vector<server::REMOTE_RECORD_KEY>& keys() const { return rows_.rows; }
    const std::vector<std::size_t>& selected_rows() const { return selection_.selected; }
    // The pairs of the selected rows, in row order.
    std::vector<server::REMOTE_RECORD_KEY> selected_keys() const;
    // Those of them whose entry is cached and not confirmed yet.
    std::vector<server::REMOTE_RECORD_KEY> selected_unconfirmed_keys() const;
    // A right click on a row outside the selection selects that row alone; on a selected row the
    // selection stays.
    void select_for_menu(int row);

    // The cached entry of a row with its state and owner; none while it has not come.
    struct CACHED_ENTRY {
        RECORD_ENTRY entry;
        bool confirmed = false;
        std::uint32_t owner = 0;
    };
    std::optional<CACHED_ENTRY> cached_entry(std::size_t row) const;
    // A new entry: the row of its id takes its version, else it is added at the end; that row
    // becomes the current and only selected one, also where the filters would not list it.
    void place_key(const server::REMOTE_RECORD_KEY& key);
    // An edited entry's new key; the next paint fetches it.
    void replace_key(std::size_t row, const server::REMOTE_RECORD_KEY& key);
    bool fetching() const { return fetch_.busy(); }
    // Term lists: a click on "序号" asks for the order by id (0), on "原文" by source text (1).
    std::function<void(int order)> on_order_changed;

protected:
    // Enter opens the current row as a double click does; the menu key opens the row's menu.
    void handle_key(wxKeyEvent& event) override;

private:
    class CDataInterface final : public grid::CDataAcessInterface {
    public:
        explicit CDataInterface(CGroupRecordListView& view) : view_(view) {}
        std::optional<std::u16string> get_text(const grid::CGridDataSource& source, std::size_t row,
                                               std::uint32_t column_id, bool for_display) override;

    private:
        CGroupRecordListView& view_;
    };
    struct WANTED {
        std::size_t row;
        server::REMOTE_RECORD_KEY key;
    };

    // A painted row whose record the cache lacks in the row's version asks for it.
    void want(std::size_t row, const server::REMOTE_RECORD_KEY& key);
    void fetch_wanted();
    void take_fetched(const std::vector<WANTED>& asked, std::uint64_t generation);
    // The record's texts for the columns, none while it has not come.
    std::optional<std::u16string> record_text(std::size_t row, std::uint32_t column_id);
    struct SHOWN_RECORD;
    // The cached record of the id, held by `hold`; none when the cache lacks it.
    std::optional<SHOWN_RECORD> shown_record(std::uint32_t id, std::shared_ptr<const void>& hold) const;

    server::CProjectGroupClient& client_;
    const server::RECORD_KIND kind_;
    CDataInterface data_{*this};
    grid::CVectorDataSource<server::REMOTE_RECORD_KEY> rows_;
    grid::CVectorSelectionManager selection_;
    std::vector<WANTED> wanted_;
    bool fetch_scheduled_ = false;
    std::uint64_t generation_ = 0;  // moves on with every new list, so a late answer is dropped
    CServerRequest fetch_;
};

// What the window is opened with: the group's members, who the user is and the first list.
struct GROUP_RECORDS_START {
    std::vector<server::CGroupMemberInfo> members;
    std::uint32_t current_user = 0;
    std::uint16_t current_role = 0;
    std::vector<server::REMOTE_RECORD_KEY> keys;
};

// Built hidden a few controls at a time, each step a handler of its own, while the first request
// waits: the answer then only fills in what depends on it. Whichever of the last step and `open`
// comes last shows the window; it destroys itself once closed.
class CGroupRecordsDlg final : public wxDialog {
public:
    CGroupRecordsDlg(wxWindow* parent, server::CProjectGroupClient& client, server::RECORD_KIND kind,
                     std::shared_ptr<CRequestLatches> latches);
    // The members, the user and the first list came.
    void open(GROUP_RECORDS_START start);

    CGroupRecordListView& list() { return *list_; }
    const server::RECORD_FILTER& filter() const { return filter_; }
    bool busy() const { return request_.busy() || transfers_.busy(); }
    // Asks the server again for the list of the filters.
    void reload_records();
    // "核准术语": the selected unconfirmed entries, after a question.
    void confirm_selected();
    // The delete and clear menu at the point (list coordinates), for the roles and filters that may.
    void open_record_menu(wxPoint point);
    // Tests answer in the user's place.
    grid::MENU_CHOOSER choose_menu = grid::choose_from_popup_menu;

private:
    void add_commands();
    void add_list();
    void show_opened();
    void fill_member_filter();
    void on_member_filter();
    void on_state_filter();
    void upload();
    void new_record();
    void edit_record(int row);
    void delete_selected();
    void clear_filtered();
    // Sends the change, then reads the list again; a failure shows under the window's caption.
    void change_then_reload(std::function<std::string()> change);
    // A filter chosen while a request ran is read once that request is done.
    void reload_if_asked();

    server::CProjectGroupClient& client_;
    const server::RECORD_KIND kind_;
    GROUP_RECORDS_START start_;
    std::vector<std::uint32_t> member_of_entry_;  // user id of each member filter entry; 0 for all
    server::RECORD_FILTER filter_;
    wxChoice* member_filter_;
    wxChoice* state_filter_;
    wxBoxSizer* top_row_;
    wxButton* settings_ = nullptr;
    wxButton* confirm_ = nullptr;
    CGroupRecordListView* list_ = nullptr;
    bool built_ = false;
    bool answered_ = false;
    bool order_by_source_ = false;  // term window only
    bool reload_asked_ = false;
    CServerRequest request_;
    CGroupTransfers transfers_;
};

// Reads the members, the user and the first list through the window's request and, when they
// came, shows the group's term base (memory) over the window; a failure shows under the window's
// caption. False while the request is busy.
bool show_group_records(wxWindow& window, CServerRequest& request, server::CProjectGroupClient& client,
                        server::RECORD_KIND kind);

}  // namespace qelt::serverview
