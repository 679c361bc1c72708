#pragma once
// The assistants the account server defines for every user: the definition "assistant" is a JSON
// array whose objects each describe one assistant page.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qelt {

// One assistant: its key in "assistant.cfg", its display name and the address of its page.
struct CAIAssistantInfo {
    std::string code;
    std::string name;
    std::string url;
    std::string note;
    std::int32_t type = 0;
    // Hidden from the assistant list by the user.
    bool disabled = false;
    bool operator==(const CAIAssistantInfo&) const = default;
};

// An assistant as the server described it, with the whole JSON object kept.
struct CAIAssistantInfoEx : CAIAssistantInfo {
    nlohmann::json definition;
};

// The assistants of a definition in the order of its array. An element that is not an object, or
// whose "name" or "url" is not a string, or whose "type" is not a number, is 0 or does not fit a
// signed 32-bit integer, is skipped ("type" is truncated toward zero). A missing "name", "url" or
// "type", a text that is not JSON or a root that is not an array make the whole definition
// unusable: nothing is returned. "code" defaults to the name.
std::vector<std::unique_ptr<CAIAssistantInfoEx>> parse_assistant_definition(std::string_view text);

}  // namespace qelt
