#pragma once
// Which role a process of the one executable plays, told by its command-line switch "type".

#include <string>
#include <string_view>
#include <vector>

namespace qelt::app {

// The value of the switch "type" ("--type=renderer" or "--type renderer"); empty for the
// application itself. Only a process without the switch is the application.
std::string process_role(const std::vector<std::string_view>& args);

inline bool is_application_role(std::string_view role) { return role.empty(); }

}  // namespace qelt::app
