/*
 * Shows a user's project groups in a modal dialog, with the nickname to change and each group's
 * members to open. Every server call here is a pair of closures: the first runs on the request's
 * thread and fills shared holders, the second runs in the window afterwards and reads them. An
 * empty text from the first means success. The grid rows point into the dialog's own vector of
 * groups, and the member dialog writes a changed note straight into that record, so the vector
 * must not be resized while the view shows it.
 */
#include "serverview/group_panel.h"

#include "grid/message_boxes.h"
#include "grid/wx_text.h"
#include "server/group_roles.h"
#include "server/group_text_checks.h"
#include "server/project_group_client.h"
#include "serverview/group_members.h"
#include "textcore/utf8.h"
#include "widgets/dialog_buttons.h"
#include "widgets/simple_text_dialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>
#include <string_view>

namespace qelt::serverview {

namespace {

constexpr std::string_view panel_caption = "项目组成员";

// The ids tie a header section to its grid column and to its case in get_record_text; a column
// added here needs all three.
enum GROUP_COLUMN : std::uint32_t { ID_COLUMN = 1, NAME_COLUMN, ROLE_COLUMN, NOTE_COLUMN };

wxString ui(std::string_view text) { return grid::utf8_to_wx(text); }

std::u16string refusal_of(std::string_view text) { return grid::from_wx(ui(text)); }

}  // namespace

// Records arrive as untyped pointers; the cast holds because show_groups puts nothing but
// CGroupInfo addresses into the rows. The last parameter is ignored, so a cell gives the same text
// for display and for other uses.
std::optional<std::u16string> CGroupListView::CDataInterface::get_record_text(std::uint32_t column_id,
                                                                             const void* record, bool) {
    if (record == nullptr) return std::nullopt;
    const auto& group = *static_cast<const server::CGroupInfo*>(record);
    switch (column_id) {
        case ID_COLUMN: return grid::from_wx(wxString::Format("%u", group.id));
        case NAME_COLUMN: return grid::from_wx(ui(group.name));
        case ROLE_COLUMN: return grid::from_wx(ui(server::get_role_name(group.role)));
        case NOTE_COLUMN: return grid::from_wx(ui(group.note));
        default: return std::nullopt;
    }
}

CGroupListView::CGroupListView(wxWindow* parent) : grid::CGridViewCtrl(parent) {
    using grid::CHeaderSection;
    add_sections({CHeaderSection(u"ID", ID_COLUMN, 100), CHeaderSection(u"项目组名称", NAME_COLUMN, 200),
                  CHeaderSection(u"角色", ROLE_COLUMN, 80),
                  CHeaderSection(u"备注信息", NOTE_COLUMN, 200, grid::SECTION_FILL)});
    // Each column takes a proxy of its own, while the proxies share the view's one data_, which
    // therefore has to outlive the columns.
    const auto proxy = [this] { return std::make_unique<grid::CDataAcessInterfaceProxy>(&data_); };
    const std::uint32_t centred = grid::COLUMN_ACTIVE | grid::COLUMN_ALIGN_CENTER;
    set_columns({grid::CGridColumn(ID_COLUMN, centred, proxy()), grid::CGridColumn(NAME_COLUMN, grid::COLUMN_ACTIVE, proxy()),
                 grid::CGridColumn(ROLE_COLUMN, centred, proxy()),
                 grid::CGridColumn(NOTE_COLUMN, grid::COLUMN_ACTIVE, proxy())});
    model().set_data_source(&rows_);
}

// Keeps addresses, not copies: the vector must outlive the rows and must not reallocate. It is
// taken non-const because current_group hands its records out for changing.
void CGroupListView::show_groups(std::vector<server::CGroupInfo>& groups) {
    rows_.rows.clear();
    for (server::CGroupInfo& group : groups) rows_.rows.push_back(&group);
    refresh_rows();
    // Set after the refresh, so that row 0 exists for the model; an empty list takes -1, which
    // current_group reads as no row.
    model().set_current_row(groups.empty() ? -1 : 0, false, true, true);
}

server::CGroupInfo* CGroupListView::current_group() {
    const int row = model().current_row();
    return row < 0 ? nullptr : static_cast<server::CGroupInfo*>(rows_.get_record(static_cast<std::size_t>(row)));
}

CGroupControlPanelDlg::CGroupControlPanelDlg(wxWindow* parent, server::CProjectGroupClient& client,
                                             std::vector<server::CGroupInfo> groups,
                                             std::shared_ptr<CRequestLatches> latches)
    : wxDialog(parent, wxID_ANY, ui(panel_caption)), client_(client), groups_(std::move(groups)),
      request_(*this, std::move(latches)) {
    name_ = new wxStaticText(this, ID_USER_NAME, ui("用户名:"));
    nickname_ = new wxTextCtrl(this, ID_NICKNAME, wxEmptyString, wxDefaultPosition, FromDIP(wxSize(220, -1)),
                               wxTE_READONLY);
    change_ = new wxButton(this, ID_CHANGE_NICKNAME, widgets::with_access_key(ui("…"), 'N'));
    view_ = new CGroupListView(this);
    view_->SetMinSize(FromDIP(wxSize(640, 300)));
    // The rows must point into the member groups_; the parameter was moved from and ends with the
    // constructor.
    view_->show_groups(groups_);
    info_ = new wxButton(this, ID_GROUP_INFO, widgets::with_access_key(ui("项目组信息"), 'G'));

    const int gap = FromDIP(8);
    auto* user_row = new wxBoxSizer(wxHORIZONTAL);
    user_row->Add(name_, wxSizerFlags(1).CentreVertical());
    user_row->Add(new wxStaticText(this, wxID_ANY, ui("昵称:")), wxSizerFlags().CentreVertical().Border(wxRIGHT, gap));
    user_row->Add(nickname_, wxSizerFlags().CentreVertical());
    user_row->Add(change_, wxSizerFlags().CentreVertical().Border(wxLEFT, gap / 2));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(info_, wxSizerFlags().CentreVertical());
    buttons->AddStretchSpacer();
    buttons->Add(widgets::ok_cancel_buttons(*this, true, true));
    auto* layout = new wxBoxSizer(wxVERTICAL);
    layout->Add(user_row, wxSizerFlags().Expand().Border(wxALL, gap));
    layout->Add(view_, wxSizerFlags(1).Expand().Border(wxLEFT | wxRIGHT, gap));
    layout->Add(buttons, wxSizerFlags().Expand().Border(wxALL, gap));
    SetSizerAndFit(layout);
    CentreOnParent();
    widgets::confirm_on_enter(*this);

    view_->activate_row = [this](int) { show_group_members(); };
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { change_nickname(); }, ID_CHANGE_NICKNAME);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { show_group_members(); }, ID_GROUP_INFO);
    // Comes last, since it disables change_ and info_, which must exist by then.
    load_user();
}

void CGroupControlPanelDlg::enable_commands(bool on) {
    change_->Enable(on);
    info_->Enable(on);
}

// Id 0 is the signed-in user: the cache's record, else the server's.
void CGroupControlPanelDlg::load_user() {
    // Shared by both closures: the worker stores the record here and the window reads it
    // afterwards, so user_ is not written from the other thread.
    auto user = std::make_shared<std::shared_ptr<const server::CUserInfo>>();
    enable_commands(false);
    request_.start(
        [&client = client_, user] {
            *user = client.request_user_info(0);
            // Counts as success even when no record came; user_ then stays null and both commands
            // return without effect.
            return std::string();
        },
        [this, user](const std::string&) {
            enable_commands(true);
            user_ = *user;
            show_user();
        });
}

void CGroupControlPanelDlg::show_user() {
    if (!user_) return;
    name_->SetLabel(ui("用户名: " + user_->name));
    nickname_->ChangeValue(ui(user_->nickname));
}

// The nickname becomes one line before it is checked and sent.
void CGroupControlPanelDlg::change_nickname() {
    if (!user_ || busy()) return;
    std::u16string nickname = grid::from_wx(ui(user_->nickname));
    const auto result =
        widgets::get_simple_text(nickname, u"修改昵称", u"昵称:", [](std::u16string& text) -> std::u16string {
            // Written back through the reference, so what is checked is the single line and not
            // the text as typed.
            text = server::single_line_text(text);
            return refusal_of(server::check_nickname(text));
        });
    if (result != widgets::SIMPLE_TEXT_CHANGED) return;
    auto stored = std::make_shared<std::shared_ptr<const server::CUserInfo>>();
    enable_commands(false);
    request_.start(
        [&client = client_, text = wide_to_utf8(nickname), stored] {
            // The record is read again once the server took the nickname, so the panel shows the
            // stored one; a refusal returns before that.
            if (std::string error = client.set_nickname(text); !error.empty()) return error;
            *stored = client.get_user_info(0);
            return std::string();
        },
        [this, stored](const std::string& error) {
            enable_commands(true);
            if (!error.empty()) return show_error(this, error, panel_caption);
            // A missing record keeps the earlier one instead of clearing user_, which both
            // commands need.
            if (*stored) user_ = *stored;
            show_user();
        });
}

void CGroupControlPanelDlg::show_group_members() {
    // The pointer is held across the request; it stays valid because groups_ is filled once, in
    // the constructor.
    server::CGroupInfo* group = view_->current_group();
    if (!user_ || group == nullptr || busy()) return;
    auto members = std::make_shared<std::vector<server::CGroupMemberInfo>>();
    auto users = std::make_shared<USER_MAP>();
    enable_commands(false);
    // The id is copied so that the worker does not touch the record itself.
    request_.start(
        [&client = client_, id = group->id, members, users] {
            if (std::string error = client.get_group_member(id, *members); !error.empty()) return error;
            std::vector<std::uint32_t> ids;
            for (const server::CGroupMemberInfo& member : *members) ids.push_back(member.user_id);
            // Names are optional here: a user without a record gets no map entry, and the member
            // is listed all the same.
            client.fetch_user_infos(ids);
            for (const std::uint32_t user_id : ids)
                if (auto user = client.get_user_info(user_id)) (*users)[user_id] = std::move(user);
            return std::string();
        },
        [this, group, members, users](const std::string& error) {
            enable_commands(true);
            if (!error.empty()) return show_error(this, error, panel_caption);
            CGroupMemberDlg dialog(this, client_, *group, user_->id, std::move(*members), std::move(*users),
                                   request_.latches());
            dialog.ShowModal();
            // The member dialog wrote the note into the record the row points to, so a repaint is
            // enough.
            if (dialog.note_changed()) view_->invalidate_body();
        });
}

bool show_group_control_panel(wxWindow& window, CServerRequest& request, server::CProjectGroupClient& client) {
    auto groups = std::make_shared<std::vector<server::CGroupInfo>>();
    return request.start([&client, groups] { return client.get_group_list(*groups); },
                         [&window, &client, groups, latches = request.latches()](const std::string& error) {
                             if (!error.empty()) return show_error(&window, error, panel_caption);
                             // The panel lives on the stack for the length of ShowModal and takes
                             // the groups over; the latches were captured beforehand, so `request`
                             // is not needed here.
                             CGroupControlPanelDlg panel(&window, client, std::move(*groups), latches);
                             panel.ShowModal();
                         });
}

}  // namespace qelt::serverview
