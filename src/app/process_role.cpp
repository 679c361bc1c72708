/*
 * Scans the arguments from index 1, past the program name, and returns at the first match; a final
 * "--type" with nothing after it is ignored.
 */
#include "app/process_role.h"

namespace qelt::app {

std::string process_role(const std::vector<std::string_view>& args) {
    constexpr std::string_view with_value = "--type=";
    for (size_t i = 1; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (arg.starts_with(with_value))
            return std::string(arg.substr(with_value.size()));
        if (arg == "--type" && i + 1 < args.size())
            return std::string(args[i + 1]);
    }
    return {};
}

}  // namespace qelt::app
