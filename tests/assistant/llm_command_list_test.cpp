/*
 * Checks the list of LLM commands behind a settings dialog and the form that shows one command for
 * editing. The list keeps a current index that follows additions, removals and moves, and is -1
 * when the list is empty. The form is filled from a command and stored back into it, which
 * normalises texts, flags and the minimum length on the way. Names and form texts are UTF-16,
 * while the commands themselves hold UTF-8.
 */
#include "assistant/llm_command_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qelt {
namespace {

llm::LLM_COMMAND named(std::string name, std::string chat = "chat") {
    llm::LLM_COMMAND command;
    command.name = std::move(name);
    command.chat_prompt = std::move(chat);
    return command;
}

std::vector<std::string> names(const CLLMCommandList& list) {
    std::vector<std::string> result;
    for (const auto& command : list.commands()) result.push_back(command.name);
    return result;
}

TEST(LLMCommandList, OpensOnTheInitialCommandElseTheFirst) {
    EXPECT_EQ(CLLMCommandList({named("a"), named("b")}, "b").current(), 1);
    EXPECT_EQ(CLLMCommandList({named("a"), named("b")}, "missing").current(), 0);
    EXPECT_EQ(CLLMCommandList({}, "a").current(), -1);
}

TEST(LLMCommandList, NameChecks) {
    struct Case {
        const char* name;
        std::u16string candidate;
        bool rename;
        std::u16string refusal;
        std::u16string trimmed;
    };
    const std::u16string empty = u"名称为空。";
    const std::u16string taken = u"已存在同名的记录。";
    const Case cases[] = {
        {"new, free", u" 新指令\t", false, u"", u"新指令"},
        {"new, empty", u" \r\n", false, empty, u""},
        {"new, taken by the current", u"润色", false, taken, u"润色"},
        {"new, taken by another", u"翻译 ", false, taken, u"翻译"},
        {"rename to its own name", u"润色", true, u"", u"润色"},
        {"rename to another's name", u"翻译", true, taken, u"翻译"},
        {"rename to blanks", u"  ", true, empty, u""},
        {"case differs", u"TRANSLATE", false, u"", u"TRANSLATE"},
    };
    // The current command is the second one. check_new_name compares with the whole list, whereas
    // check_rename leaves the current command out, so its own name is accepted.
    const CLLMCommandList list({named("翻译"), named("润色"), named("translate")}, "润色");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The checks trim the candidate in place, even when they refuse it, so each runs on a copy
        // and the copy is compared afterwards.
        std::u16string candidate = c.candidate;
        EXPECT_EQ(c.rename ? list.check_rename(candidate) : list.check_new_name(candidate), c.refusal);
        EXPECT_EQ(candidate, c.trimmed);
    }
}

TEST(LLMCommandList, DeleteShowsTheNextElseThePrevious) {
    // The current index goes 1, 1, 0, -1: removing b brings c into its place, removing c at the
    // end falls back to a, and removing a leaves nothing current.
    CLLMCommandList list({named("a"), named("b"), named("c")}, "b");
    list.remove_current();
    EXPECT_EQ(names(list), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(list.current(), 1);
    list.remove_current();
    EXPECT_EQ(list.current(), 0);
    list.remove_current();
    EXPECT_EQ(list.current(), -1);
    EXPECT_TRUE(list.commands_to_save().empty());
    list.remove_current();  // nothing left to delete
    EXPECT_EQ(list.current(), -1);
}

TEST(LLMCommandList, MovesSwapAllFieldsAndFollowTheCommand) {
    llm::LLM_COMMAND first = named("a", "first");
    // The flags differ from those of the other command, so a move that swapped the texts alone
    // would fail the whole-command comparison below.
    first.flags = 0x101;
    CLLMCommandList list({first, named("b", "second")}, "a");
    EXPECT_FALSE(list.can_move_up());
    EXPECT_TRUE(list.can_move_down());
    EXPECT_FALSE(list.move_current(-1));
    EXPECT_TRUE(list.move_current(1));
    EXPECT_EQ(list.current(), 1);
    EXPECT_EQ(list.commands()[1], first);
    EXPECT_FALSE(list.can_move_down());
    EXPECT_FALSE(list.move_current(1));
    EXPECT_TRUE(list.move_current(-1));
    EXPECT_EQ(names(list), (std::vector<std::string>{"a", "b"}));
}

TEST(LLMCommandList, AddingStopsAtTheLimit) {
    CLLMCommandList list({}, "");
    // Each added command becomes the current one, so a full list ends on index llm_command_limit -
    // 1. The refused addition must move neither the size nor the index.
    for (std::size_t i = 0; i < llm_command_limit; ++i) ASSERT_TRUE(list.add(named(std::to_string(i))));
    EXPECT_FALSE(list.can_add());
    EXPECT_FALSE(list.add(named("one too many")));
    EXPECT_EQ(list.commands().size(), llm_command_limit);
    EXPECT_EQ(list.current(), static_cast<int>(llm_command_limit) - 1);
    list.remove_current();
    EXPECT_TRUE(list.can_add());
}

TEST(LLMCommandList, CommandsWithoutAChatPromptAreNotSaved) {
    // No command bears the initial name, so the first one is current and is what rename_current
    // changes.
    CLLMCommandList list({named("a"), named("b", ""), named("c")}, "");
    list.rename_current("A");
    EXPECT_EQ(names(CLLMCommandList(list.commands_to_save(), "")), (std::vector<std::string>{"A", "c"}));
}

TEST(LLMCommandForm, ShowAndStore) {
    struct Case {
        const char* name;
        std::uint32_t flags;
        std::uint32_t stored_flags;
        TARGET_CONDITION target;
    };
    // Five bits survive a store: 0x1, 0x2, 0x10, 0x20 and 0x100, together 0x133, and 0xFFFFFECC is
    // exactly the complement of that. The target bits exclude each other in the form, so 0x32
    // shows as no condition and comes back as 0x2, with both target bits cleared.
    const Case cases[] = {
        {"new command", 0x32, 0x2, TARGET_CONDITION::none},  // 0x30 together shows as no condition
        {"untranslated", 0x10, 0x10, TARGET_CONDITION::untranslated},
        {"translated", 0x20, 0x20, TARGET_CONDITION::translated},
        {"all meaningful bits", 0x113, 0x113, TARGET_CONDITION::untranslated},
        {"bits without a meaning are lost", 0xFFFFFECC, 0x0, TARGET_CONDITION::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        llm::LLM_COMMAND command = named("n", "chat");
        command.flags = c.flags;
        command.min_source_length = 12;
        const LLM_COMMAND_FORM form = command_form(command);
        EXPECT_EQ(form.target, c.target);
        EXPECT_EQ(form.min_length, u"12");
        store_command_form(form, command);
        EXPECT_EQ(command.flags, c.stored_flags);
        // The length is kept whatever the flags say: it stays 12 even in the case that clears them
        // all.
        EXPECT_EQ(command.min_source_length, 12);
        // The name is not part of the form, so storing must leave it alone.
        EXPECT_EQ(command.name, "n");
    }
}

TEST(LLMCommandForm, TextsAreTrimmedAndLineBreaksInsideStay) {
    LLM_COMMAND_FORM form = blank_command_form();
    form.system_prompt = u"\r\n 系统 \r\n";
    form.chat_prompt = u"第一行\r\n第二行\t";
    form.match_pattern = u" 译文：(.*)";
    form.replacement = u"$1\n";
    llm::LLM_COMMAND command = named("keep");
    store_command_form(form, command);
    EXPECT_EQ(command.system_prompt, "系统");
    EXPECT_EQ(command.chat_prompt, "第一行\r\n第二行");
    EXPECT_EQ(command.match_pattern, "译文：(.*)");
    EXPECT_EQ(command.replacement, "$1");
    // With no target chosen and the other two options off, 0x2 comes from skip_non_translatable,
    // which the blank form has switched on.
    EXPECT_EQ(command.flags, 0x2u);
    EXPECT_EQ(command.min_source_length, 0);
}

TEST(LLMCommandForm, BlankState) {
    const LLM_COMMAND_FORM form = blank_command_form();
    EXPECT_FALSE(form.min_length_on);
    EXPECT_EQ(form.min_length, u"0");
    EXPECT_TRUE(form.skip_non_translatable);
    EXPECT_EQ(form.target, TARGET_CONDITION::none);
    EXPECT_FALSE(form.generate_translation);
    EXPECT_TRUE(form.chat_prompt.empty());
}

TEST(LLMCommandForm, MinimumLength) {
    struct Case {
        std::u16string text;
        std::uint16_t value;
    };
    // Leading blanks and a sign are accepted, then digits are read up to the first other
    // character, so "56abc" gives 56. Negative values give 0 and larger ones are capped at 10000.
    // The cap holds up to 2147483647; one more overflows a 32-bit int and gives 0 instead.
    // Full-width digits do not count as digits.
    const Case cases[] = {
        {u"", 0},         {u"abc", 0},        {u"12", 12},      {u"  34", 34},          {u"56abc", 56},
        {u"7 8", 7},      {u"-5", 0},         {u"+9", 9},       {u"10000", 10000},      {u"10001", 10000},
        {u"2147483647", 10000},               {u"2147483648", 0},                       {u"99999999999999999999", 0},
        {u"\t\r\n42", 42}, {u"４２", 0},
    };
    for (const Case& c : cases) {
        // Narrowing to char serves the trace label alone; the full-width digits are garbled in it,
        // but the parser gets the original text.
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(parse_min_source_length(c.text), c.value);
    }
}

}  // namespace
}  // namespace qelt
