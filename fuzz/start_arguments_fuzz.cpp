// What another local process can send the running program: the hand-over request line and the
// path block of the shared memory, the command line and the start command's argument text.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "app/handover.h"
#include "app/start_command.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qelt::app;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    parse_handover_request(text);
    const std::optional<std::u16string> path = read_handed_path(std::span<const std::uint8_t>(data, size));
    if (path && path->size() > MAX_HANDED_PATH_UNITS) __builtin_trap();

    const std::optional<std::string> first = command_line_path(text);
    if (first && (first->empty() || first->size() > size)) __builtin_trap();
    if (handed_path(text).size() > size) __builtin_trap();
    const std::string joined = join_command_line({text});
    if (!text.empty() && text.find('"') == std::string_view::npos && command_line_path(joined) != std::string(text) &&
        text.find(' ') != std::string_view::npos)
        __builtin_trap();

    const START_ARGUMENTS arguments = parse_query_string(text);
    for (const auto& [key, value] : arguments)
        if (key.size() + value.size() >= size) __builtin_trap();
    language_pair_of(arguments);
    START_COMMAND command{std::string(CREATE_TRANSLATION_PROJECT), std::string(text), nullptr};
    take_start_project(command);
    start_arguments(OPEN_PROJECT_FILE, text);
    return 0;
}
