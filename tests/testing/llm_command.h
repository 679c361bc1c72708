#pragma once
// A language-model command as the settings dialog would keep it, for tests.

#include "llm/llm_commands.h"

#include <cstdint>
#include <string>
#include <utility>

namespace qelt::testing {

inline llm::LLM_COMMAND llm_command(std::string name, std::string chat_prompt, std::uint32_t flags,
                                    std::string match_pattern = {}, std::string replacement = {}) {
    llm::LLM_COMMAND command;
    command.name = std::move(name);
    command.chat_prompt = std::move(chat_prompt);
    command.flags = flags;
    command.match_pattern = std::move(match_pattern);
    command.replacement = std::move(replacement);
    return command;
}

}  // namespace qelt::testing
