/*
 * Runs the member dialog of a project group and the two dialogs it opens, one for a member's role
 * and note, one for choosing users to add. CGroupMemberDlg holds the member list and the user map;
 * the view shows pointers into that list, so show_members has to follow whenever members are added
 * or removed. Server calls are split into a job, which works on the client and on copies, and a
 * completion, which changes the local data only when the error text is empty. While a request
 * runs, the handlers return early.
 */
#include "serverview/group_members.h"

#include "grid/message_boxes.h"
#include "grid/wx_text.h"
#include "server/group_text_checks.h"
#include "server/project_group_client.h"
#include "serverview/row_menu.h"
#include "textcore/utf8.h"
#include "widgets/dialog_buttons.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace qelt::serverview {

namespace {

constexpr std::string_view group_caption = "项目组信息";
constexpr std::string_view add_caption = "添加成员";

// The ID ties a header section, a grid column and a case of get_record_text together; a new column
// needs all three.
enum MEMBER_COLUMN : std::uint32_t { ID_COLUMN = 1, NAME_COLUMN, NICKNAME_COLUMN, ROLE_COLUMN, NOTE_COLUMN };

wxString ui(std::string_view text) { return grid::utf8_to_wx(text); }

// A typed note as the request line carries it: one line, trimmed.
std::u16string typed_note(const wxTextCtrl& field) { return server::single_line_text(grid::from_wx(field.GetValue())); }

// Null both for an ID missing from the map and for an entry that holds no user, so callers have
// one case to check.
const server::CUserInfo* user_of(const USER_MAP& users, std::uint32_t user_id) {
    const auto found = users.find(user_id);
    return found == users.end() || !found->second ? nullptr : found->second.get();
}

}  // namespace

// A member whose user record is unknown still fills its row: the ID, role and note are shown and
// the two names are empty. Only a missing record or an unknown column gives no text at all.
std::optional<std::u16string> CGroupMemberListView::CDataInterface::get_record_text(std::uint32_t column_id,
                                                                                   const void* record, bool) {
    if (record == nullptr) return std::nullopt;
    // Valid because show_members puts nothing but CGroupMemberInfo addresses into the rows.
    const auto& member = *static_cast<const server::CGroupMemberInfo*>(record);
    const server::CUserInfo* user = user_of(users_, member.user_id);
    switch (column_id) {
        case ID_COLUMN: return grid::from_wx(wxString::Format("%u", member.user_id));
        case NAME_COLUMN: return user ? grid::from_wx(ui(user->name)) : std::u16string();
        case NICKNAME_COLUMN: return user ? grid::from_wx(ui(user->nickname)) : std::u16string();
        case ROLE_COLUMN: return grid::from_wx(ui(server::get_role_name(member.role)));
        case NOTE_COLUMN: return grid::from_wx(ui(member.note));
        default: return std::nullopt;
    }
}

CGroupMemberListView::CGroupMemberListView(wxWindow* parent, const USER_MAP& users)
    : grid::CGridViewCtrl(parent), data_(users) {
    using grid::CHeaderSection;
    add_sections({CHeaderSection(u"ID", ID_COLUMN, 100), CHeaderSection(u"名称", NAME_COLUMN, 200),
                  CHeaderSection(u"昵称", NICKNAME_COLUMN, 200), CHeaderSection(u"角色", ROLE_COLUMN, 100),
                  CHeaderSection(u"备注信息", NOTE_COLUMN, 200, grid::SECTION_FILL)});
    // Each column takes a proxy of its own, and all of them lead to the one data_ member.
    const auto proxy = [this] { return std::make_unique<grid::CDataAcessInterfaceProxy>(&data_); };
    const std::uint32_t centred = grid::COLUMN_ACTIVE | grid::COLUMN_ALIGN_CENTER;
    set_columns({grid::CGridColumn(ID_COLUMN, centred, proxy()), grid::CGridColumn(NAME_COLUMN, grid::COLUMN_ACTIVE, proxy()),
                 grid::CGridColumn(NICKNAME_COLUMN, grid::COLUMN_ACTIVE, proxy()),
                 grid::CGridColumn(ROLE_COLUMN, centred, proxy()),
                 grid::CGridColumn(NOTE_COLUMN, grid::COLUMN_ACTIVE, proxy())});
    // The model is given the address of rows_ once, so show_members only has to refill it and
    // refresh.
    model().set_data_source(&rows_);
}

// Keeps the addresses of the list's elements. A std::list leaves them valid when other elements
// come or go, but an erased member's address stays in the rows until the next call, so a removal
// must be followed by one before the view reads its rows again.
void CGroupMemberListView::show_members(std::list<server::CGroupMemberInfo>& members) {
    rows_.rows.clear();
    for (server::CGroupMemberInfo& member : members) rows_.rows.push_back(&member);
    const std::size_t count = rows_.rows.size();
    // Fewer rows can leave the top row past the end: with top row 9 and 5 rows left it becomes 4.
    // An empty list is handled apart, as count - 1 would wrap.
    if (model().top_row() >= count) model().set_top_row(count == 0 ? 0 : count - 1);
    // No row stays current, since the old index may now mean another member.
    model().set_current_row(-1, false, true, false);
    refresh_rows();
}

// A key that does not open the menu goes on to the grid, which would otherwise lose its own
// keyboard handling.
void CGroupMemberListView::handle_key(wxKeyEvent& event) {
    if (!open_menu_by_key(*this, event)) grid::CGridViewCtrl::handle_key(event);
}

// Null when no row is current. The pointer leads into the list given to show_members, so a change
// made through it is a change of that list, and it must not be used after the member's removal.
server::CGroupMemberInfo* CGroupMemberListView::current_member() {
    const int row = model().current_row();
    return row < 0 ? nullptr : static_cast<server::CGroupMemberInfo*>(rows_.get_record(static_cast<std::size_t>(row)));
}

// The new role and note are written into `member` itself, so the caller must keep that list
// element alive while the dialog is open.
CMemberSettingsDlg::CMemberSettingsDlg(wxWindow* parent, server::CProjectGroupClient& client, std::uint32_t group_id,
                                       server::CGroupMemberInfo& member, std::shared_ptr<CRequestLatches> latches)
    : wxDialog(parent, wxID_ANY, ui("成员设置")), client_(client), group_id_(group_id), member_(member),
      request_(*this, std::move(latches)) {
    role_ = new wxChoice(this, ID_MEMBER_ROLE);
    // The entries keep the order of assignable_roles, because on_ok turns the selected index back
    // into a role.
    for (const std::uint16_t role : server::assignable_roles) role_->Append(ui(server::get_role_name(role)));
    role_->SetSelection(server::assignable_role_index(member.role));
    note_ = new wxTextCtrl(this, ID_MEMBER_NOTE, ui(member.note));
    note_->SetMinSize(FromDIP(wxSize(280, -1)));
    auto* fields = new wxFlexGridSizer(2, FromDIP(wxSize(8, 8)));
    fields->AddGrowableCol(1);
    fields->Add(new wxStaticText(this, wxID_ANY, widgets::with_access_key(ui("角色"), 'R') + ":"),
                wxSizerFlags().CentreVertical());
    fields->Add(role_, wxSizerFlags().Expand());
    fields->Add(new wxStaticText(this, wxID_ANY, widgets::with_access_key(ui("备注"), 'N') + ":"),
                wxSizerFlags().CentreVertical());
    fields->Add(note_, wxSizerFlags().Expand());
    const int gap = FromDIP(8);
    auto* layout = new wxBoxSizer(wxVERTICAL);
    layout->Add(fields, wxSizerFlags().Expand().Border(wxALL, gap));
    layout->Add(new wxStaticLine(this), wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT, gap));
    layout->Add(widgets::ok_cancel_buttons(*this, true, true), wxSizerFlags().Expand().Border(wxALL, gap));
    SetSizerAndFit(layout);
    CentreOnParent();
    widgets::confirm_on_enter(*this);
    Bind(wxEVT_BUTTON, &CMemberSettingsDlg::on_ok, this, wxID_OK);
}

// A role the list does not know stays the member's own unless another one is chosen.
void CMemberSettingsDlg::on_ok(wxCommandEvent&) {
    if (request_.busy()) return;
    const std::u16string typed = typed_note(*note_);
    const std::string note = wide_to_utf8(typed);
    // The trimmed, single-line form is compared, so spaces typed at the ends do not count as a
    // change.
    const bool note_changed = note != member_.note;
    // Only an edited note is checked: a stored note that breaks the limit does not prevent a
    // change of the role.
    if (note_changed && !server::check_group_note(typed).empty()) {
        show_error(this, server::note_too_long_text, "成员设置");
        note_->SetFocus();
        return;
    }
    const std::uint16_t role = server::chosen_role(role_->GetSelection(), member_.role);
    // Ends with OK but without setting changed_, which tells the caller that nothing needs
    // repainting.
    if (!note_changed && role == member_.role) return EndModal(wxID_OK);
    FindWindow(wxID_OK)->Disable();
    // `&client = client_` binds to the client and not to this dialog, and the other captures are
    // copies, so the job does not depend on the dialog's members.
    request_.start(
        [&client = client_, group = group_id_, user = member_.user_id, role, note] {
            return client.set_member_info(group, user, role, note);
        },
        [this, role, note](const std::string& error) {
            FindWindow(wxID_OK)->Enable();
            if (!error.empty()) return show_error(this, error, add_caption);
            // Role and note are taken over together and only once the server accepted them; a
            // refusal leaves the member as it was.
            member_.role = role;
            member_.note = note;
            changed_ = true;
            EndModal(wxID_OK);
        });
}

// Each candidate must be a non-null pointer, as the rows read through it unchecked. add_members
// puts in only users it could get.
CSelectUsersDlg::CSelectUsersDlg(wxWindow* parent, server::CProjectGroupClient& client, std::uint32_t group_id,
                                 std::vector<std::shared_ptr<const server::CUserInfo>> candidates,
                                 std::shared_ptr<CRequestLatches> latches)
    : wxDialog(parent, wxID_ANY, ui("选择成员")), client_(client), group_id_(group_id),
      candidates_(std::move(candidates)), request_(*this, std::move(latches)) {
    list_ = new wxListCtrl(this, ID_USER_CHOICES, wxDefaultPosition, FromDIP(wxSize(480, 300)),
                           wxLC_REPORT | wxLC_SINGLE_SEL);
    list_->EnableCheckBoxes();
    // At normal scaling the 460 pixels split into 92, 184 and 184; the last column also takes what
    // the integer divisions leave over.
    const int width = FromDIP(460);
    list_->InsertColumn(0, "ID", wxLIST_FORMAT_LEFT, width / 5);
    list_->InsertColumn(1, ui("名称"), wxLIST_FORMAT_LEFT, 2 * width / 5);
    list_->InsertColumn(2, ui("昵称"), wxLIST_FORMAT_LEFT, width - width / 5 - 2 * width / 5);
    // Row i shows candidates_[i], and on_ok relies on that: sorting or removing rows would make a
    // tick stand for another user.
    for (std::size_t i = 0; i < candidates_.size(); ++i) {
        const auto row = static_cast<long>(i);
        list_->InsertItem(row, wxString::Format("%u", candidates_[i]->id));
        list_->SetItem(row, 1, ui(candidates_[i]->name));
        list_->SetItem(row, 2, ui(candidates_[i]->nickname));
    }
    const int gap = FromDIP(8);
    auto* layout = new wxBoxSizer(wxVERTICAL);
    layout->Add(list_, wxSizerFlags(1).Expand().Border(wxALL, gap));
    layout->Add(widgets::ok_cancel_buttons(*this, true, true), wxSizerFlags().Expand().Border(wxALL, gap));
    SetSizerAndFit(layout);
    CentreOnParent();
    widgets::confirm_on_enter(*this);
    Bind(wxEVT_BUTTON, &CSelectUsersDlg::on_ok, this, wxID_OK);
}

// The server takes the ticked users before the dialog closes; a refusal keeps it open.
void CSelectUsersDlg::on_ok(wxCommandEvent&) {
    if (request_.busy()) return;
    std::vector<std::uint32_t> ticked;
    for (std::size_t i = 0; i < candidates_.size(); ++i)
        if (list_->IsItemChecked(static_cast<long>(i))) ticked.push_back(candidates_[i]->id);
    // With no tick there is nothing to send; chosen_ is not set, and take_new_members accepts an
    // empty choice.
    if (ticked.empty()) return EndModal(wxID_OK);
    FindWindow(wxID_OK)->Disable();
    request_.start([&client = client_, group = group_id_, ticked] { return client.add_group_member(group, ticked); },
                   [this, ticked](const std::string& error) {
                       FindWindow(wxID_OK)->Enable();
                       if (!error.empty()) return show_error(this, error, "选择成员");
                       // These are the IDs that were sent. The list stays usable during the wait,
                       // so its ticks may differ by now.
                       chosen_ = ticked;
                       EndModal(wxID_OK);
                   });
}

// The members are copied into a std::list because the view and the settings dialog refer to single
// elements while others are added or removed. `group` receives the new note after a successful OK,
// so it must outlive the dialog.
CGroupMemberDlg::CGroupMemberDlg(wxWindow* parent, server::CProjectGroupClient& client, server::CGroupInfo& group,
                                 std::uint32_t current_user, std::vector<server::CGroupMemberInfo> members,
                                 USER_MAP users, std::shared_ptr<CRequestLatches> latches)
    : wxDialog(parent, wxID_ANY, ui(group_caption)), client_(client), group_(group),
      members_(members.begin(), members.end()), users_(std::move(users)), request_(*this, std::move(latches)) {
    // The current user's role is found before any control is made, because the rights drawn from
    // it decide which controls can be used. It keeps its initial value when the user is not among
    // the members, and is not worked out again while the dialog is open.
    for (const server::CGroupMemberInfo& member : members_)
        if (member.user_id == current_user) own_role_ = member.role;
    rights_ = server::member_dialog_rights(own_role_);

    note_ = new wxTextCtrl(this, ID_GROUP_NOTE, ui(group_.note));
    // Read-only rather than disabled, so the note can still be selected and copied.
    note_->SetEditable(rights_.note_editable);
    auto* fields = new wxFlexGridSizer(2, FromDIP(wxSize(8, 8)));
    fields->AddGrowableCol(1);
    fields->Add(new wxStaticText(this, wxID_ANY, ui("项目组名称:")), wxSizerFlags().CentreVertical());
    fields->Add(new wxStaticText(this, ID_GROUP_NAME, ui(group_.name)), wxSizerFlags().CentreVertical());
    fields->Add(new wxStaticText(this, wxID_ANY, widgets::with_access_key(ui("备注"), 'N') + ":"),
                wxSizerFlags().CentreVertical());
    fields->Add(note_, wxSizerFlags().Expand());
    // Gets users_ and not the parameter `users`, which the initializer list has already moved
    // from.
    view_ = new CGroupMemberListView(this, users_);
    view_->SetMinSize(FromDIP(wxSize(700, 320)));
    view_->show_members(members_);
    add_ = new wxButton(this, ID_ADD_MEMBERS, widgets::with_access_key(ui("添加成员"), 'A'));
    add_->Enable(rights_.add_members);
    const int gap = FromDIP(8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(add_, wxSizerFlags().CentreVertical());
    buttons->AddStretchSpacer();
    buttons->Add(widgets::ok_cancel_buttons(*this, true, true));
    auto* layout = new wxBoxSizer(wxVERTICAL);
    layout->Add(fields, wxSizerFlags().Expand().Border(wxALL, gap));
    layout->Add(view_, wxSizerFlags(1).Expand().Border(wxLEFT | wxRIGHT, gap));
    layout->Add(buttons, wxSizerFlags().Expand().Border(wxALL, gap));
    SetSizerAndFit(layout);
    CentreOnParent();
    widgets::confirm_on_enter(*this);

    // The row number is ignored, as edit_current_member asks the view for its current member.
    view_->activate_row = [this](int) { edit_current_member(); };
    bind_row_menu(*view_, [this](wxPoint point) { open_member_menu(point); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { add_members(); }, ID_ADD_MEMBERS);
    Bind(wxEVT_BUTTON, &CGroupMemberDlg::on_ok, this, wxID_OK);
}

// The general right and the comparison of the two roles must both allow it. Editing and deleting
// go through this same test.
bool CGroupMemberDlg::manages(const server::CGroupMemberInfo& member) const {
    return rights_.manage_members && server::can_manage_member(own_role_, member.role);
}

// Switching on restores only what the rights allow, so the add button stays off for a user who may
// not add. The list and Cancel are left usable, which is why the row commands ask busy()
// themselves.
void CGroupMemberDlg::enable_commands(bool on) {
    add_->Enable(on && rights_.add_members);
    FindWindow(wxID_OK)->Enable(on);
}

void CGroupMemberDlg::edit_current_member() {
    server::CGroupMemberInfo* member = view_->current_member();
    // A running removal could free the very member that the settings dialog would refer to, so
    // nothing is opened while busy.
    if (busy() || member == nullptr || !manages(*member)) return;
    CMemberSettingsDlg settings(this, client_, group_.id, *member, request_.latches());
    // The settings dialog wrote into the list element the row points to, so a repaint is enough;
    // show_members would also drop the current row.
    if (settings.ShowModal() == wxID_OK && settings.changed()) view_->invalidate_body();
}

void CGroupMemberDlg::open_member_menu(wxPoint point) {
    const server::CGroupMemberInfo* member = view_->current_member();
    if (busy() || member == nullptr || !manages(*member)) return;
    // The ID is copied before the menu and the question run event loops of their own; from then on
    // the pointer is not used.
    const std::uint32_t user_id = member->user_id;
    wxMenu menu;
    menu.Append(ID_DELETE_MEMBER, widgets::with_access_key(ui("删除成员"), 'D'));
    if (choose_menu(*view_, menu, point) != ID_DELETE_MEMBER) return;
    if (ask(this, "确认删除成员?", group_caption) != wxID_YES) return;
    delete_member(user_id);
}

void CGroupMemberDlg::delete_member(std::uint32_t user_id) {
    enable_commands(false);
    request_.start([&client = client_, group = group_.id, user_id] { return client.remove_group_member(group, user_id); },
                   [this, user_id](const std::string& error) {
                       // Comes first in both outcomes, so a refused removal leaves the dialog
                       // usable.
                       enable_commands(true);
                       if (!error.empty()) return show_error(this, error, "删除成员");
                       // Frees the element while the view still holds its address, so show_members
                       // must follow directly.
                       members_.remove_if([user_id](const auto& member) { return member.user_id == user_id; });
                       view_->show_members(members_);
                   });
}

// The candidates are the users of the server's list who are not members yet and whose record
// could be had, in the server's order.
void CGroupMemberDlg::add_members() {
    if (busy() || !rights_.add_members) return;
    // The IDs are copied out here because the job must not read members_, which belongs to the
    // dialog.
    std::vector<std::uint32_t> member_ids;
    for (const server::CGroupMemberInfo& member : members_) member_ids.push_back(member.user_id);
    // The job can return only an error text, so the users it finds travel in this vector, which it
    // shares with the completion that runs after it.
    auto candidates = std::make_shared<std::vector<std::shared_ptr<const server::CUserInfo>>>();
    enable_commands(false);
    request_.start(
        [&client = client_, group = group_.id, member_ids, candidates] {
            std::vector<std::uint32_t> user_ids;
            if (std::string error = client.get_user_list(group, user_ids); !error.empty()) return error;
            // Asks for all the records in one call before the single lookups. A user who is still
            // unknown afterwards is left out below and does not fail the whole request.
            client.fetch_user_infos(user_ids);
            for (const std::uint32_t id : user_ids) {
                // With users 3, 5 and 8 on the server and 5 already a member, 3 and 8 become
                // candidates, in that order.
                if (std::ranges::find(member_ids, id) != member_ids.end()) continue;
                if (auto user = client.get_user_info(id)) candidates->push_back(std::move(user));
            }
            // No candidates is not an error of the job; the completion sees it by the empty vector
            // and reports it with a text of its own.
            return std::string();
        },
        [this, candidates](const std::string& error) {
            enable_commands(true);
            if (!error.empty()) return show_error(this, error, add_caption);
            if (candidates->empty()) return show_error(this, "没有可加入的成员。", add_caption);
            CSelectUsersDlg chooser(this, client_, group_.id, std::move(*candidates), request_.latches());
            // The chooser ends with OK only after the server took the users, so just the local
            // list is left to update.
            if (chooser.ShowModal() == wxID_OK) take_new_members(chooser.chosen());
        });
}

// New members show no role until the dialog is opened again, as the server gives none back here.
void CGroupMemberDlg::take_new_members(const std::vector<std::uint32_t>& user_ids) {
    if (user_ids.empty()) return;
    for (const std::uint32_t id : user_ids) {
        members_.push_back({id, 0, {}, 0});
        // A failed lookup leaves the map alone, and the new row then shows its ID without names
        // unless the map had the user already.
        if (auto user = client_.get_user_info(id)) users_[id] = std::move(user);
    }
    view_->show_members(members_);
}

// The note is sent without an answer, so the group is read back: only a note the server kept
// counts as changed.
void CGroupMemberDlg::on_ok(wxCommandEvent&) {
    if (busy()) return;
    // Without the right to edit the note, OK just closes the dialog.
    if (!rights_.note_editable) return EndModal(wxID_OK);
    const std::u16string typed = typed_note(*note_);
    const std::string note = wide_to_utf8(typed);
    if (note == group_.note) return EndModal(wxID_OK);
    // Follows the comparison, so a stored note over the limit does not keep an unchanged dialog
    // from closing.
    if (const std::string_view refusal = server::check_group_note(typed); !refusal.empty()) {
        show_error(this, refusal, group_caption);
        note_->SetFocus();
        return;
    }
    enable_commands(false);
    request_.start(
        [&client = client_, group = group_.id, note] {
            if (std::string error = client.set_group_comment(group, note); !error.empty()) return error;
            server::CGroupInfo stored;
            if (std::string error = client.get_group_info(group, stored); !error.empty()) return error;
            // The comparison is exact: a note the server shortened or altered is reported as
            // failed, and the dialog stays open.
            return stored.note == note ? std::string() : std::string(server::group_comment_failed_text);
        },
        [this, note](const std::string& error) {
            enable_commands(true);
            if (!error.empty()) return show_error(this, error, group_caption);
            // Takes over the note that was sent and not the field's present text, which can have
            // been edited during the wait.
            group_.note = note;
            note_changed_ = true;
            EndModal(wxID_OK);
        });
}

}  // namespace qelt::serverview
