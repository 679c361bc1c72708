#include "platform/named_mutex.h"

#include "platform/folders.h"

namespace qelt::platform {

bool is_valid_shared_name(std::string_view name) {
    // Leaves room for the prefix and the ".lock" ending within the 255 bytes of a file name.
    return !name.empty() && name.size() <= 200 && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::string CNamedMutex::open(std::string_view name) {
    close();
    if (!is_valid_shared_name(name))
        return "互斥体的名称无效：“" + std::string(name) + "”";
    std::filesystem::path folder = runtime_folder();
    if (std::string error = create_private_folder(folder); !error.empty())
        return error;
    return lock_.open(folder / (shared_name_prefix() + std::string(name) + ".lock"));
}

}  // namespace qelt::platform
