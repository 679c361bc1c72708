/*
 * Turns a member's role number into what the group windows offer, without keeping any state. Two
 * tests carry most answers, one for the roles that confirm entries and a narrower one for those
 * that lead the group; the window rights, the menu rule and part of the dialog rights are built
 * from them. A number outside the four named roles passes neither test and so ranks with a
 * translator.
 */
#include "server/group_roles.h"

#include <iterator>

namespace qelt::server {

std::string_view get_role_name(std::uint16_t role) {
    switch (role) {
        case GROUP_ADMINISTRATOR: return "管理员";
        case GROUP_LEADER: return "组长";
        case GROUP_REVIEWER: return "审较";
        case GROUP_TRANSLATOR: return "译员";
        default: return {};
    }
}

bool role_can_confirm(std::uint16_t role) {
    return role == GROUP_ADMINISTRATOR || role == GROUP_LEADER || role == GROUP_REVIEWER;
}

namespace {

bool leads_group(std::uint16_t role) { return role == GROUP_ADMINISTRATOR || role == GROUP_LEADER; }

}  // namespace

RECORD_WINDOW_RIGHTS record_window_rights(std::uint16_t role) {
    return {role_can_confirm(role), role_can_confirm(role), leads_group(role)};
}

// For those who do not lead, the member filter must name the user: translator 7 gets the menu with
// {7, 1}, but not with {7, 0}, where confirmed entries may be listed too.
bool record_menu_allowed(std::uint16_t role, const RECORD_FILTER& filter, std::uint32_t current_user) {
    if (leads_group(role)) return true;
    if (filter.member != current_user) return false;
    return role == GROUP_REVIEWER || filter.state == 1;
}

bool record_text_editable(bool can_confirm, bool confirmed, std::uint32_t owner, std::uint32_t current_user) {
    return confirmed ? can_confirm : owner == current_user;
}

MEMBER_DIALOG_RIGHTS member_dialog_rights(std::uint16_t own_role) {
    const bool administrator = own_role == GROUP_ADMINISTRATOR;
    return {leads_group(own_role), administrator, administrator};
}

bool can_manage_member(std::uint16_t own_role, std::uint16_t member_role) {
    return member_dialog_rights(own_role).manage_members && member_role != GROUP_ADMINISTRATOR;
}

int assignable_role_index(std::uint16_t role) {
    for (std::size_t i = 0; i < std::size(assignable_roles); ++i)
        if (assignable_roles[i] == role) return static_cast<int>(i);
    return -1;
}

std::uint16_t chosen_role(int index, std::uint16_t current_role) {
    if (index < 0 || index >= static_cast<int>(std::size(assignable_roles))) return current_role;
    return assignable_roles[index];
}

}  // namespace qelt::server
