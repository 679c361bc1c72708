/*
 * Works out the program and user data folders and keeps both once init_program_folders has run;
 * until then each query works out its answer afresh. get_user_data_folder never uses the kept user
 * data path, but its fallback calls get_program_folder, which takes the mutex. It must therefore
 * not be called with that mutex held.
 */
#include "base/user_data_folder.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>

#include <sys/stat.h>

#include "platform/folders.h"

namespace qelt {

namespace {

struct KEPT_FOLDERS {
    std::mutex lock;
    bool fixed = false;
    std::filesystem::path program;
    std::filesystem::path user_data;
};

KEPT_FOLDERS& kept_folders() {
    static KEPT_FOLDERS folders;
    return folders;
}

std::filesystem::path fallback_user_data_folder() { return get_program_folder() / "data"; }

void put_in_front_of_path(const std::filesystem::path& folder) {
    const char* current = std::getenv("PATH");
    std::string value = folder.string();
    // An empty PATH gets no colon, since an empty entry would stand for the current directory.
    if (current && *current)
        value += ":" + std::string(current);
    ::setenv("PATH", value.c_str(), 1);
}

}  // namespace

std::filesystem::path get_program_folder() {
    KEPT_FOLDERS& kept = kept_folders();
    {
        std::lock_guard guard(kept.lock);
        if (kept.fixed)
            return kept.program;
    }
    return platform::program_folder();
}

std::filesystem::path get_user_data_folder() {
    const std::filesystem::path profile = platform::profile_folder();
    if (profile.empty())
        return fallback_user_data_folder();
    const std::filesystem::path folder = profile / ".qelt";
    std::error_code error;
    // A missing folder sets no error; an error means the path could not be examined, and nothing
    // is created.
    if (!std::filesystem::exists(folder, error)) {
        if (error)
            return fallback_user_data_folder();
        // Readable by the user only: it holds the user's memories, dictionaries and settings.
        ::mkdir(folder.c_str(), 0700);
    }
    // This test, not the result of mkdir, decides: it covers a failed mkdir, a folder another
    // process just made, and a plain file of that name.
    if (std::filesystem::is_directory(folder, error))
        return folder;
    return fallback_user_data_folder();
}

void init_program_folders() {
    std::filesystem::path program = platform::program_folder();
    std::filesystem::path user_data = get_user_data_folder();
    {
        KEPT_FOLDERS& kept = kept_folders();
        std::lock_guard guard(kept.lock);
        kept.program = program;
        kept.user_data = std::move(user_data);
        kept.fixed = true;
    }
    // Changes the environment of the whole process, so it belongs before other threads that read
    // it.
    put_in_front_of_path(program);
}

std::filesystem::path kept_user_data_folder() {
    KEPT_FOLDERS& kept = kept_folders();
    {
        std::lock_guard guard(kept.lock);
        if (kept.fixed)
            return kept.user_data;
    }
    return get_user_data_folder();
}

}  // namespace qelt
