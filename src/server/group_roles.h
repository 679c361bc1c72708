#pragma once
// What a member's role in a project group lets the group windows offer. The group server enforces
// the same rules on its side; these only decide which controls the windows show and enable.

#include "server/group_records.h"

#include <cstdint>
#include <string_view>

namespace qelt::server {

// The role's name as the member lists show it; empty for a role the program does not know.
std::string_view get_role_name(std::uint16_t role);

// Administrators, group leaders and reviewers confirm entries.
bool role_can_confirm(std::uint16_t role);

// The filters of a term-base or memory window: 0 for every member or a user id; 0 all entries,
// 1 unconfirmed, 2 confirmed.
struct RECORD_FILTER {
    std::uint32_t member = 0;
    std::uint8_t state = 1;
};

// What the term-base and memory windows offer a role.
struct RECORD_WINDOW_RIGHTS {
    bool member_filter_enabled = false;  // else fixed on the user's own entries
    bool confirm_shown = false;          // "核准术语" / "核准记忆库"
    bool settings_shown = false;         // "词典设置" / "记忆库设置"
};
RECORD_WINDOW_RIGHTS record_window_rights(std::uint16_t role);

// Whether the delete and clear menu opens over a list that holds entries.
bool record_menu_allowed(std::uint16_t role, const RECORD_FILTER& filter, std::uint32_t current_user);

// Whether an entry's translation (and, for memory records, its source) may be changed: its owner
// changes it while unconfirmed, those who confirm change confirmed ones.
bool record_text_editable(bool can_confirm, bool confirmed, std::uint32_t owner, std::uint32_t current_user);

// What the group information dialog offers a role.
struct MEMBER_DIALOG_RIGHTS {
    bool note_editable = false;     // the group's note
    bool add_members = false;       // "添加成员"
    bool manage_members = false;    // member settings and "删除成员", on members who are not administrators
};
MEMBER_DIALOG_RIGHTS member_dialog_rights(std::uint16_t own_role);
bool can_manage_member(std::uint16_t own_role, std::uint16_t member_role);

// The roles the member settings offer, in the order of its list: group leader, reviewer,
// translator. No dialog makes anyone an administrator.
inline constexpr std::uint16_t assignable_roles[] = {GROUP_LEADER, GROUP_REVIEWER, GROUP_TRANSLATOR};
// The list item of a role, -1 for one the list does not hold.
int assignable_role_index(std::uint16_t role);
// The role to send for a list choice: the chosen one, or the member's current role when nothing
// is chosen, so a role the list does not know is never overwritten.
std::uint16_t chosen_role(int index, std::uint16_t current_role);

}  // namespace qelt::server
