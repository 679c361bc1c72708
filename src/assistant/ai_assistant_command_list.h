#pragma once
// The working copy that the AI assistant's command dialog edits. "新建" and "导入" add only below
// 20 commands, though a file may bring up to 31.

#include "assistant/ai_assistant_files.h"
#include "assistant/named_command_list.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

namespace qelt {

inline constexpr std::size_t assistant_command_add_limit = 20;

class CAIAssistantCommandList : public CNamedCommandList<AI_ASSISTANT_COMMAND> {
public:
    explicit CAIAssistantCommandList(std::vector<AI_ASSISTANT_COMMAND> commands)
        : CNamedCommandList(std::move(commands), assistant_command_add_limit) {}

    // What the dialog hands back: the commands that have content, in order.
    std::vector<AI_ASSISTANT_COMMAND> commands_to_save() const {
        std::vector<AI_ASSISTANT_COMMAND> kept;
        std::copy_if(commands_.begin(), commands_.end(), std::back_inserter(kept),
                     [](const AI_ASSISTANT_COMMAND& command) { return !command.content.empty(); });
        return kept;
    }
};

}  // namespace qelt
