#pragma once
// The group control panel: who the user is on the group server, the nickname, and the groups the
// user belongs to, each of which opens the group information dialog. Requests run on threads of
// their own while the panel goes on painting.

#include "serverview/server_request.h"

#include "grid/grid_column.h"
#include "grid/grid_view_ctrl.h"
#include "server/group_records.h"

#include <wx/dialog.h>

#include <memory>
#include <vector>

class wxButton;
class wxStaticText;
class wxTextCtrl;

namespace qelt::server {
class CProjectGroupClient;
}

namespace qelt::serverview {

inline constexpr int ID_USER_NAME = 10001;
inline constexpr int ID_NICKNAME = 10002;
inline constexpr int ID_CHANGE_NICKNAME = 10003;
inline constexpr int ID_GROUP_INFO = 10004;

// The groups with their id, name, the user's role in them and their note.
class CGroupListView final : public grid::CGridViewCtrl {
public:
    explicit CGroupListView(wxWindow* parent);

    // One row per group, the first current.
    void show_groups(std::vector<server::CGroupInfo>& groups);
    server::CGroupInfo* current_group();

private:
    class CDataInterface final : public grid::CDataAcessInterface {
    public:
        std::optional<std::u16string> get_record_text(std::uint32_t column_id, const void* record,
                                                      bool for_display) override;
    };

    CDataInterface data_;
    grid::CPointerVectorDataSource<server::CGroupInfo> rows_;
};

class CGroupControlPanelDlg final : public wxDialog {
public:
    CGroupControlPanelDlg(wxWindow* parent, server::CProjectGroupClient& client, std::vector<server::CGroupInfo> groups,
                          std::shared_ptr<CRequestLatches> latches);

    CGroupListView& groups_view() { return *view_; }
    // The signed-in user's record; null until it came or when the server has none.
    const server::CUserInfo* user() const { return user_.get(); }
    bool busy() const { return request_.busy(); }

    // "…": asks for a new nickname and sends it.
    void change_nickname();
    // "项目组信息" and a double click: the current row's group with its members.
    void show_group_members();

private:
    void load_user();
    void show_user();
    void enable_commands(bool on);

    server::CProjectGroupClient& client_;
    std::vector<server::CGroupInfo> groups_;
    std::shared_ptr<const server::CUserInfo> user_;
    wxStaticText* name_;
    wxTextCtrl* nickname_;
    wxButton* change_;
    wxButton* info_;
    CGroupListView* view_;
    CServerRequest request_;
};

// Reads the user's groups through the window's request and, when they came, shows the panel
// over the window; a failure shows under "项目组成员". False while the request is busy.
bool show_group_control_panel(wxWindow& window, CServerRequest& request, server::CProjectGroupClient& client);

}  // namespace qelt::serverview
