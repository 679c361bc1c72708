#pragma once
// The working copy that the language-model command settings edit: the commands of one list, the
// one shown, and what the dialog's controls hold for it. The list reaches the engine manager only
// when the dialog closes.

#include "llm/llm_commands.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qelt {

// The most commands a list holds: "新建" and "导入" add only below it (the command file takes
// lists of 1 to 99).
inline constexpr std::size_t llm_command_limit = 99;
inline constexpr std::uint16_t llm_min_source_length_limit = 10000;

inline constexpr const char* LLM_NAME_EMPTY = "名称为空。";
inline constexpr const char* LLM_NAME_TAKEN = "已存在同名的记录。";

enum class TARGET_CONDITION { none, untranslated, translated };

// The settings dialog's controls for one command.
struct LLM_COMMAND_FORM {
    bool min_length_on = false;
    std::u16string min_length;
    bool skip_non_translatable = true;
    TARGET_CONDITION target = TARGET_CONDITION::none;
    std::u16string system_prompt;
    std::u16string chat_prompt;
    bool generate_translation = false;
    std::u16string match_pattern;
    std::u16string replacement;

    bool operator==(const LLM_COMMAND_FORM&) const = default;
};

// The controls with no command shown: "0", "忽略非译成分" ticked, empty texts.
LLM_COMMAND_FORM blank_command_form();
// A command's flags 0x30 together show as no target condition.
LLM_COMMAND_FORM command_form(const llm::LLM_COMMAND& command);
// Writes the controls into the command: the flags become what the controls show (other bits are
// cleared), the texts are trimmed of spaces, tabs, CR and LF, the name stays.
void store_command_form(const LLM_COMMAND_FORM& form, llm::LLM_COMMAND& command);
// The leading decimal number of the text (blanks before it skipped), limited to 0..10000; 0 when
// there is none.
std::uint16_t parse_min_source_length(std::u16string_view text);

class CLLMCommandList {
public:
    // Shows the command named `initial`, else the first one.
    CLLMCommandList(std::vector<llm::LLM_COMMAND> commands, std::string_view initial);

    const std::vector<llm::LLM_COMMAND>& commands() const { return commands_; }
    // The command shown, -1 for none.
    int current() const { return current_; }
    llm::LLM_COMMAND* current_command();
    // Shows the command at the index; none when it is outside the list.
    void select(int index) { current_ = index >= 0 && index < static_cast<int>(commands_.size()) ? index : -1; }

    bool can_add() const { return commands_.size() < llm_command_limit; }
    bool can_move_up() const { return current_ > 0; }
    bool can_move_down() const { return current_ >= 0 && current_ + 1 < static_cast<int>(commands_.size()); }

    // The checks of a name asked from the user: the name is trimmed in place; the refusal, or
    // empty to accept it. A new name may match no command; a new name for the current command
    // may match only that one.
    std::u16string check_new_name(std::u16string& name) const;
    std::u16string check_rename(std::u16string& name) const;

    // Appends the command and shows it; false (nothing added) at the limit.
    bool add(llm::LLM_COMMAND command);
    // Deletes the current command; the one after it is shown, else the one before it.
    void remove_current();
    void rename_current(std::string name);
    // Swaps the current command with its neighbour (-1 up, 1 down) and keeps showing it.
    bool move_current(int step);

    // What the dialog hands back: the commands that have a chat prompt, in order.
    std::vector<llm::LLM_COMMAND> commands_to_save() const;

private:
    bool name_taken(std::string_view name, int except) const;

    std::vector<llm::LLM_COMMAND> commands_;
    int current_ = -1;
};

}  // namespace qelt
