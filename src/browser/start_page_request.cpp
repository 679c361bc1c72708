/*
 * Turns a query string from the start page into an action with its data, and writes the list of
 * recent files as JSON. The checks run from the outside in: the frame URL, the "Message" prefix,
 * then the command. A request that fails one of them comes back with the default action,
 * START_PAGE_NOT_HANDLED. Nothing is opened or created here; the result only says what was asked
 * for.
 */
#include "browser/start_page_request.h"

#include "base/json_value.h"

#include <cctype>
#include <cstdint>
#include <limits>
#include <optional>
#include <sstream>

namespace qelt::browser {

namespace {

constexpr std::string_view recent_file_command = "OpenRecentFile:";

// A decimal number read from the start of the text, as the page writes it: leading blanks and a
// sign are allowed, text after the digits is ignored. None without digits or beyond 32 bits.
std::optional<std::int64_t> read_leading_number(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    const std::size_t digits_start = at;
    std::int64_t value = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        value = value * 10 + (text[at++] - '0');
        // Checked after each digit, so the value stays near 2^31 before the next multiplication
        // and cannot overflow 64 bits, however long the text is. 2147483648 has to pass here
        // because the sign is applied later: with a minus it is the smallest 32-bit number,
        // without one the range check below refuses it.
        if (value > std::numeric_limits<std::int32_t>::max() + std::int64_t{1}) return std::nullopt;
    }
    if (at == digits_start) return std::nullopt;
    value = negative ? -value : value;
    if (value > std::numeric_limits<std::int32_t>::max() || value < std::numeric_limits<std::int32_t>::min())
        return std::nullopt;
    return value;
}

}  // namespace

START_PAGE_REQUEST read_start_page_request(std::string_view frame_url, std::string_view request,
                                           std::size_t recent_count) {
    START_PAGE_REQUEST result;
    if (frame_url != start_page_url) return result;
    const std::size_t colon = request.find(':');
    if (colon == std::string_view::npos || request.substr(0, colon) != "Message") return result;
    const std::string_view command = request.substr(colon + 1);
    // Filled in before the command is recognised, so an unknown command or a bad number also
    // returns its text. Test the action, not this field, to learn whether the request was
    // accepted.
    result.command = command;

    if (command == "GetRecentOpenFiles") {
        result.action = START_PAGE_RECENT_FILES;
    } else if (command == "CreateTranslationProject" || command == "CreateAlignProject") {
        result.action = START_PAGE_CREATE_PROJECT;
    } else if (command == "OpenProjectFile") {
        result.action = START_PAGE_OPEN_PROJECT;
    } else if (command.starts_with(recent_file_command)) {
        const auto number = read_leading_number(command.substr(recent_file_command.size()));
        // The page counts from 1 and the result from 0: with three recent files "OpenRecentFile:3"
        // gives index 2, while 0 and 4 stay not handled. The lower bound comes first, so the
        // unsigned cast sees positive numbers only.
        if (number && *number >= 1 && static_cast<std::uint64_t>(*number) <= recent_count) {
            result.action = START_PAGE_OPEN_RECENT;
            result.recent_index = static_cast<std::size_t>(*number - 1);
        }
    }
    return result;
}

std::string recent_files_json(const std::vector<std::string>& recent_files) {
    CJsonValue::Array paths;
    paths.reserve(recent_files.size());
    for (const std::string& path : recent_files) paths.emplace_back(path);
    std::ostringstream out;
    unsigned level = 0;
    CJsonValue(std::move(paths)).write(out, level, false, false);
    return out.str();
}

}  // namespace qelt::browser
