// What a role lets the group windows offer, and the checks on typed texts before they are sent.
#include "server/group_roles.h"
#include "server/group_text_checks.h"

#include <gtest/gtest.h>

namespace qelt::server {
namespace {

// Only equality between the two ids matters to the rules here; 0 is kept free because a filter
// uses it for everyone.
constexpr std::uint32_t me = 42;
constexpr std::uint32_t other = 7;

TEST(GroupRolesTest, RoleNamesAndWindowRights) {
    struct Case {
        std::uint16_t role;
        std::string_view name;
        RECORD_WINDOW_RIGHTS window;
        MEMBER_DIALOG_RIGHTS members;
    };
    // Roles 0 and 5 lie just outside the known range 1 to 4 and must give an empty name and no
    // rights. The leader matches the administrator in the record window but has just one of the
    // three rights in the member dialog.
    const Case cases[] = {
        {0, "", {false, false, false}, {false, false, false}},
        {1, "管理员", {true, true, true}, {true, true, true}},
        {2, "组长", {true, true, true}, {true, false, false}},
        {3, "审较", {true, true, false}, {false, false, false}},
        {4, "译员", {false, false, false}, {false, false, false}},
        {5, "", {false, false, false}, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role);
        EXPECT_EQ(get_role_name(c.role), c.name);
        const RECORD_WINDOW_RIGHTS window = record_window_rights(c.role);
        // The rights are compared one by one, so a failure names the right that differs.
        EXPECT_EQ(window.member_filter_enabled, c.window.member_filter_enabled);
        EXPECT_EQ(window.confirm_shown, c.window.confirm_shown);
        EXPECT_EQ(window.settings_shown, c.window.settings_shown);
        const MEMBER_DIALOG_RIGHTS members = member_dialog_rights(c.role);
        EXPECT_EQ(members.note_editable, c.members.note_editable);
        EXPECT_EQ(members.add_members, c.members.add_members);
        EXPECT_EQ(members.manage_members, c.members.manage_members);
    }
}

TEST(GroupRolesTest, TheDeleteAndClearMenuFollowsRoleAndFilters) {
    struct Case {
        std::uint16_t role;
        RECORD_FILTER filter;
        bool allowed;
    };
    // Each filter is a member id (0 for everyone) and a state (0 all, 1 unconfirmed, 2 confirmed).
    // A reviewer needs the filter set to himself, in whatever state. A translator also needs state
    // 1: {me, 0} is refused because it would take in his confirmed entries. Role 0 is held to the
    // translator's rule.
    const Case cases[] = {
        {1, {0, 0}, true},      {2, {other, 2}, true},  {3, {me, 0}, true},    {3, {me, 2}, true},
        {3, {0, 1}, false},     {3, {other, 1}, false}, {4, {me, 1}, true},    {4, {me, 0}, false},
        {4, {me, 2}, false},    {4, {other, 1}, false}, {0, {me, 1}, true},    {0, {me, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.role) + " " + std::to_string(c.filter.member) + " " +
                     std::to_string(c.filter.state));
        EXPECT_EQ(record_menu_allowed(c.role, c.filter, me), c.allowed);
    }
}

TEST(GroupRolesTest, WhoChangesAnEntrysTextAndWhichMembersAreManaged) {
    // The calls fit one rule. While the second flag is false, the two ids must be equal and the
    // first flag does not help; once it is true, the first flag decides, even for another's entry.
    EXPECT_TRUE(record_text_editable(false, false, me, me));
    EXPECT_FALSE(record_text_editable(false, false, other, me));
    EXPECT_FALSE(record_text_editable(true, false, other, me));  // an administrator changes only the note
    EXPECT_FALSE(record_text_editable(false, true, me, me));
    EXPECT_TRUE(record_text_editable(true, true, other, me));

    EXPECT_TRUE(can_manage_member(GROUP_ADMINISTRATOR, GROUP_TRANSLATOR));
    // A member whose role is 0 can still be managed, so an administrator can give him a proper
    // role.
    EXPECT_TRUE(can_manage_member(GROUP_ADMINISTRATOR, 0));
    EXPECT_FALSE(can_manage_member(GROUP_ADMINISTRATOR, GROUP_ADMINISTRATOR));
    EXPECT_FALSE(can_manage_member(GROUP_LEADER, GROUP_TRANSLATOR));
}

TEST(GroupRolesTest, TheMemberSettingsListKeepsARoleItDoesNotKnow) {
    struct Case {
        std::uint16_t role;
        int index;
    };
    // The list offers roles 2, 3 and 4 at indexes 0, 1 and 2, and -1 means that nothing is
    // selected. Going from role to index and back must return the same role, so 9 gives -1 and
    // then 9 again instead of turning into an offered role.
    for (const Case& c : {Case{1, -1}, Case{2, 0}, Case{3, 1}, Case{4, 2}, Case{0, -1}, Case{9, -1}}) {
        SCOPED_TRACE(c.role);
        EXPECT_EQ(assignable_role_index(c.role), c.index);
        EXPECT_EQ(chosen_role(c.index, c.role), c.role);
    }
    // A real selection wins over the current role, even when that role is unknown.
    EXPECT_EQ(chosen_role(0, 9), GROUP_LEADER);
    EXPECT_EQ(chosen_role(2, 0), GROUP_TRANSLATOR);
}

TEST(GroupTextChecksTest, ControlCharactersBecomeSpacesAndLimitsHoldAtTheirEdge) {
    // The line end becomes two spaces, one for each of its characters. The leading tab, the
    // trailing \x7f and the last space leave nothing, because the ends are trimmed as well.
    EXPECT_EQ(single_line_text(u"\t第一行\r\n第二行\x7f "), u"第一行  第二行");
    struct Case {
        std::size_t units;
        std::string_view nickname;
        std::string_view note;
    };
    // The limits are 30 units for a nickname and 100 for a note, both inclusive. They count UTF-16
    // units and not bytes: 100 of these characters take 300 bytes in UTF-8 and still pass as a
    // note.
    for (const Case& c : {Case{30, "", ""}, Case{31, "昵称太长。", ""}, Case{100, "昵称太长。", ""},
                          Case{101, "昵称太长。", "备注信息太长。"}}) {
        SCOPED_TRACE(c.units);
        const std::u16string text(c.units, u'名');
        EXPECT_EQ(check_nickname(text), c.nickname);
        EXPECT_EQ(check_group_note(text), c.note);
    }
}

TEST(GroupTextChecksTest, RecordTextsAreCheckedInOrderWithTheirField) {
    const std::u16string hundred(100, u'词');
    const std::u16string hundred_one(101, u'a');
    // The extra letter in memory_over exceeds the limit only if max_memory_text_bytes divides by
    // three. With a remainder the division rounds down, and one more byte would still fit.
    const std::u16string memory_limit(max_memory_text_bytes / 3, u'句');  // three bytes each
    const std::u16string memory_over = memory_limit + u"a";
    // The note limit is in bytes as well; a plain letter takes one, so the unit count equals the
    // byte count.
    const std::u16string note_limit(max_record_note_bytes, u'n');
    const std::u16string note_over = note_limit + u"n";
    struct Case {
        RECORD_KIND kind;
        RECORD_TEXTS texts;
        std::string_view message;
        RECORD_FIELD field;
    };
    // Source, target and note are checked in that order and the first fault ends the check, so a
    // term with everything empty reports only its source. The two trailing false values switch off
    // the checks of source and target, which lets empty ones through while the note is still
    // checked. A memory source of 101 units passes, since the limit of 100 is for terms.
    const Case cases[] = {
        {RECORD_KIND::term, {hundred, hundred, note_limit}, "", RECORD_FIELD::none},
        {RECORD_KIND::term, {u"", u"", u""}, "原文未输入。", RECORD_FIELD::source},
        {RECORD_KIND::term, {hundred_one, u"t", u""}, "原文太长。", RECORD_FIELD::source},
        {RECORD_KIND::term, {u"s", u"", u""}, "译文未输入。", RECORD_FIELD::target},
        {RECORD_KIND::term, {u"s", hundred_one, u""}, "译文太长。", RECORD_FIELD::target},
        {RECORD_KIND::term, {u"s", u"t", note_over}, "备注信息太长。", RECORD_FIELD::note},
        {RECORD_KIND::term, {u"", u"", note_over, false, false}, "备注信息太长。", RECORD_FIELD::note},
        {RECORD_KIND::memory, {memory_limit, memory_limit, u""}, "", RECORD_FIELD::none},
        {RECORD_KIND::memory, {memory_over, u"t", u""}, "原文太长。", RECORD_FIELD::source},
        {RECORD_KIND::memory, {u"s", memory_over, u""}, "译文太长。", RECORD_FIELD::target},
        {RECORD_KIND::memory, {hundred_one, u"t", note_over}, "备注信息太长。", RECORD_FIELD::note},
        {RECORD_KIND::memory, {u"", u"", u"", false, false}, "", RECORD_FIELD::none},
    };
    // The rows have no names, so the trace gives the row number.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const TEXT_REFUSAL refusal = check_record_texts(cases[i].kind, cases[i].texts);
        EXPECT_EQ(refusal.message, cases[i].message);
        EXPECT_EQ(refusal.field, cases[i].field);
    }
}

}  // namespace
}  // namespace qelt::server
