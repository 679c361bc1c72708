#pragma once
// One project group and its members: the group information dialog with the group's note and the
// member grid, the member settings (role and note) and the chooser that adds users. What a member
// may change follows their own role in the group; each change goes to the server on a thread of
// its own, and the dialogs take it over only once the server accepted it.

#include "serverview/server_request.h"

#include "grid/grid_column.h"
#include "grid/grid_view_ctrl.h"
#include "grid/popup_menu.h"
#include "server/group_records.h"
#include "server/group_roles.h"

#include <wx/dialog.h>

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

class wxButton;
class wxChoice;
class wxListCtrl;
class wxTextCtrl;

namespace qelt::server {
class CProjectGroupClient;
}

namespace qelt::serverview {

inline constexpr int ID_GROUP_NAME = 10001;
inline constexpr int ID_GROUP_NOTE = 10002;
inline constexpr int ID_ADD_MEMBERS = 10003;
inline constexpr int ID_MEMBER_ROLE = 10001;
inline constexpr int ID_MEMBER_NOTE = 10002;
inline constexpr int ID_USER_CHOICES = 10004;
inline constexpr int ID_DELETE_MEMBER = 1001;

using USER_MAP = std::map<std::uint32_t, std::shared_ptr<const server::CUserInfo>>;

// The members with their user's name and nickname (empty when the user is unknown) and role.
class CGroupMemberListView final : public grid::CGridViewCtrl {
public:
    CGroupMemberListView(wxWindow* parent, const USER_MAP& users);

    // The rows, one per member, in the list's order; no row current afterwards.
    void show_members(std::list<server::CGroupMemberInfo>& members);
    // The member of the current row; null when none.
    server::CGroupMemberInfo* current_member();

protected:
    // The menu key opens the row's menu.
    void handle_key(wxKeyEvent& event) override;

private:
    class CDataInterface final : public grid::CDataAcessInterface {
    public:
        explicit CDataInterface(const USER_MAP& users) : users_(users) {}
        std::optional<std::u16string> get_record_text(std::uint32_t column_id, const void* record,
                                                      bool for_display) override;

    private:
        const USER_MAP& users_;
    };

    CDataInterface data_;
    grid::CPointerVectorDataSource<server::CGroupMemberInfo> rows_;
};

// The role and note of one member, as an administrator sets them.
class CMemberSettingsDlg final : public wxDialog {
public:
    CMemberSettingsDlg(wxWindow* parent, server::CProjectGroupClient& client, std::uint32_t group_id,
                       server::CGroupMemberInfo& member, std::shared_ptr<CRequestLatches> latches);
    // The member took a new role or note.
    bool changed() const { return changed_; }

private:
    void on_ok(wxCommandEvent& event);

    server::CProjectGroupClient& client_;
    const std::uint32_t group_id_;
    server::CGroupMemberInfo& member_;
    wxChoice* role_;
    wxTextCtrl* note_;
    bool changed_ = false;
    CServerRequest request_;
};

// The users the server offers for the group, each with a check box; OK adds the ticked ones.
class CSelectUsersDlg final : public wxDialog {
public:
    CSelectUsersDlg(wxWindow* parent, server::CProjectGroupClient& client, std::uint32_t group_id,
                    std::vector<std::shared_ptr<const server::CUserInfo>> candidates,
                    std::shared_ptr<CRequestLatches> latches);
    // The users the server accepted, in the list's order.
    const std::vector<std::uint32_t>& chosen() const { return chosen_; }
    bool busy() const { return request_.busy(); }

private:
    void on_ok(wxCommandEvent& event);

    server::CProjectGroupClient& client_;
    const std::uint32_t group_id_;
    std::vector<std::shared_ptr<const server::CUserInfo>> candidates_;
    std::vector<std::uint32_t> chosen_;
    wxListCtrl* list_;
    CServerRequest request_;
};

class CGroupMemberDlg final : public wxDialog {
public:
    // `group` is the panel's record, which takes a changed note.
    CGroupMemberDlg(wxWindow* parent, server::CProjectGroupClient& client, server::CGroupInfo& group,
                    std::uint32_t current_user, std::vector<server::CGroupMemberInfo> members, USER_MAP users,
                    std::shared_ptr<CRequestLatches> latches);

    bool note_changed() const { return note_changed_; }
    std::uint16_t own_role() const { return own_role_; }
    CGroupMemberListView& members_view() { return *view_; }
    const std::list<server::CGroupMemberInfo>& members() const { return members_; }
    bool busy() const { return request_.busy(); }
    // Tests answer in the user's place.
    grid::MENU_CHOOSER choose_menu = grid::choose_from_popup_menu;

    // What a double click on the current row does: the member settings of a member the user manages.
    void edit_current_member();
    // The menu of the current row at the point (list coordinates): "删除成员" of a managed member.
    void open_member_menu(wxPoint point);

private:
    bool manages(const server::CGroupMemberInfo& member) const;
    void delete_member(std::uint32_t user_id);
    void add_members();
    void take_new_members(const std::vector<std::uint32_t>& user_ids);
    void on_ok(wxCommandEvent& event);
    void enable_commands(bool on);

    server::CProjectGroupClient& client_;
    server::CGroupInfo& group_;
    std::list<server::CGroupMemberInfo> members_;
    USER_MAP users_;
    std::uint16_t own_role_ = 0;
    server::MEMBER_DIALOG_RIGHTS rights_;
    wxTextCtrl* note_;
    wxButton* add_;
    CGroupMemberListView* view_;
    bool note_changed_ = false;
    CServerRequest request_;
};

}  // namespace qelt::serverview
