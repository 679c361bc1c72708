/*
 * Works out the per-user folders and shared names from the override, the environment and the
 * account entry. The folder functions ask folder_override() first and fall through to the next
 * source when one gives an empty path, so an empty result means that no source was usable. The
 * in-process override is the only state kept, behind a mutex; the environment is read again on
 * each call.
 */
#include "platform/folders.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace qelt::platform {
namespace {

struct OVERRIDE_STATE {
    std::mutex lock;
    std::filesystem::path folder;
};

OVERRIDE_STATE& override_state() {
    static OVERRIDE_STATE state;
    return state;
}

// An environment folder counts only when it is an absolute path, as the XDG rules ask.
std::filesystem::path absolute_variable(const char* name) {
    const char* value = std::getenv(name);
    // An unset, empty or relative value all count as absent; an empty one fails because its first
    // character is the terminator.
    if (value == nullptr || value[0] != '/')
        return {};
    return value;
}

std::filesystem::path account_home() {
    long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system names no limit, hence the fallback size.
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return {};
    if (found->pw_dir == nullptr || found->pw_dir[0] != '/')
        return {};
    // pw_dir points into the local buffer, so the returned path has to copy the text before the
    // buffer goes away.
    return found->pw_dir;
}

// FNV-1a: stable across processes and builds, so a child started with the variable gets the same names.
std::uint64_t stable_hash(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace

void set_folder_override(const std::filesystem::path& folder) {
    OVERRIDE_STATE& state = override_state();
    std::lock_guard guard(state.lock);
    state.folder = folder;
}

std::filesystem::path folder_override() {
    {
        OVERRIDE_STATE& state = override_state();
        std::lock_guard guard(state.lock);
        if (!state.folder.empty())
            return state.folder;
    }
    return absolute_variable(folder_override_variable);
}

std::filesystem::path program_folder() {
    std::vector<char> buffer(4096);
    ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink cuts a long path without an error and adds no terminator, so a result that fills
    // the buffer may be incomplete and is refused.
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size())
        return {};
    return std::filesystem::path(std::string(buffer.data(), static_cast<std::size_t>(length))).parent_path();
}

std::filesystem::path profile_folder() {
    if (std::filesystem::path folder = folder_override(); !folder.empty())
        return folder;
    if (std::filesystem::path home = absolute_variable("HOME"); !home.empty())
        return home;
    return account_home();
}

std::filesystem::path config_folder() {
    if (std::filesystem::path folder = folder_override(); !folder.empty())
        return folder / ".config" / "qelt";
    if (std::filesystem::path config = absolute_variable("XDG_CONFIG_HOME"); !config.empty())
        return config / "qelt";
    std::filesystem::path profile = profile_folder();
    if (profile.empty())
        return {};
    return profile / ".config" / "qelt";
}

std::filesystem::path runtime_folder() {
    if (std::filesystem::path folder = folder_override(); !folder.empty())
        return folder / ".run";
    if (std::filesystem::path runtime = absolute_variable("XDG_RUNTIME_DIR"); !runtime.empty())
        return runtime / "qelt";
    std::filesystem::path config = config_folder();
    if (config.empty())
        return {};
    return config / "run";
}

std::string shared_name_prefix() {
    std::string prefix = "qelt-" + std::to_string(::geteuid()) + "-";
    std::filesystem::path folder = folder_override();
    if (folder.empty())
        return prefix;
    // Sixteen hex digits and the terminator; the zero padding keeps the prefix the same length for
    // every override. User 1000 without an override gets "qelt-1000-".
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(stable_hash(folder.string())));
    return prefix + hash + "-";
}

}  // namespace qelt::platform
