/*
 * Turns the server's JSON text into assistant records without throwing on malformed text. The root
 * and the required keys are checked first, then each object is converted on its own, so a bad
 * value costs one assistant while a missing key costs the whole list.
 */
#include "assistant/ai_assistant_definition.h"

#include <cmath>
#include <limits>
#include <optional>

namespace qelt {

namespace {

using json = nlohmann::json;

// The server's "type" as a signed 32-bit value; none for what is not a number or does not fit
// (a conversion of such a value would be undefined).
std::optional<std::int32_t> assistant_type(const json& value) {
    constexpr auto lowest = std::numeric_limits<std::int32_t>::min();
    constexpr auto highest = std::numeric_limits<std::int32_t>::max();
    // Must come before the signed test, which the JSON library also answers with true for unsigned
    // numbers: 18446744073709551615 read as signed would turn into -1 and pass the range check.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(highest)) return std::nullopt;
        return static_cast<std::int32_t>(number);
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number < lowest || number > highest) return std::nullopt;
        return static_cast<std::int32_t>(number);
    }
    if (!value.is_number_float()) return std::nullopt;
    // Truncation comes before the range check, so 2147483647.9 still fits, and 0.5 becomes 0,
    // which read_assistant then refuses.
    const double number = std::trunc(value.get<double>());
    if (!std::isfinite(number) || number < lowest || number > highest) return std::nullopt;
    return static_cast<std::int32_t>(number);
}

std::string optional_string(const json& element, const char* key) {
    const auto found = element.find(key);
    return found != element.end() && found->is_string() ? found->get<std::string>() : std::string();
}

bool has_required_keys(const json& element) {
    return element.contains("name") && element.contains("url") && element.contains("type");
}

// The assistant of an element, or null when the element is skipped.
std::unique_ptr<CAIAssistantInfoEx> read_assistant(const json& element) {
    // Indexing a const object needs the key to exist; has_required_keys has made sure of that.
    const json& name = element["name"];
    const json& url = element["url"];
    const std::optional<std::int32_t> type = assistant_type(element["type"]);
    if (!name.is_string() || !url.is_string() || !type || *type == 0) return nullptr;
    auto info = std::make_unique<CAIAssistantInfoEx>();
    info->name = name.get<std::string>();
    const auto code = element.find("code");
    // A "code" that is present but not a string also falls back to the name.
    info->code = code != element.end() && code->is_string() ? code->get<std::string>() : info->name;
    info->url = url.get<std::string>();
    info->note = optional_string(element, "note");
    info->type = *type;
    info->definition = element;
    return info;
}

}  // namespace

std::vector<std::unique_ptr<CAIAssistantInfoEx>> parse_assistant_definition(std::string_view text) {
    const json root = json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_array()) return {};
    std::vector<std::unique_ptr<CAIAssistantInfoEx>> assistants;
    for (const json& element : root) {
        if (!element.is_object()) continue;
        // Gives up even the assistants already read from earlier elements.
        if (!has_required_keys(element)) return {};
        if (auto info = read_assistant(element)) assistants.push_back(std::move(info));
    }
    return assistants;
}

}  // namespace qelt
