#pragma once
// The working copy that the language-model command settings edit: the commands of one list, the
// one shown, and what the dialog's controls hold for it. The list reaches the engine manager only
// when the dialog closes.

#include "assistant/named_command_list.h"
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

class CLLMCommandList : public CNamedCommandList<llm::LLM_COMMAND> {
public:
    // Shows the command named `initial`, else the first one.
    CLLMCommandList(std::vector<llm::LLM_COMMAND> commands, std::string_view initial);

    // What the dialog hands back: the commands that have a chat prompt, in order.
    std::vector<llm::LLM_COMMAND> commands_to_save() const;
};

}  // namespace qelt
