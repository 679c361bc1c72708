#pragma once
// Where the program finds its own files and the user's, and the override that moves every
// per-user place into one folder.
//
// Tests never touch the real home folder. A test calls set_folder_override() with a temporary
// folder; a program started by a test inherits one through the environment variable
// QELT_TEST_HOME (the in-process override wins over the variable). While an override is set:
//   profile_folder()     is  <override>
//   config_folder()      is  <override>/.config/qelt   (value store, secret key)
//   runtime_folder()     is  <override>/.run           (lock files of named mutexes and shared memory)
//   shared_name_prefix() names the override, so shared memory and mutexes of parallel tests never meet.
// program_folder() is never redirected: tests find the shipped data beside their own binary.

#include <filesystem>
#include <string>

namespace qelt::platform {

// The environment variable that sets the override for a whole process.
inline constexpr const char* folder_override_variable = "QELT_TEST_HOME";

// Sets the override for this process; an empty path clears it. Safe from any thread.
void set_folder_override(const std::filesystem::path& folder);

// The override in force (in-process first, then QELT_TEST_HOME); empty when there is none.
std::filesystem::path folder_override();

// The folder of the running executable (from /proc/self/exe); empty when it cannot be read.
std::filesystem::path program_folder();

// The user's profile folder: the override, else $HOME, else the home of the user's account entry.
// Empty when none is known.
std::filesystem::path profile_folder();

// The program's per-user configuration folder: $XDG_CONFIG_HOME/qelt, by default ~/.config/qelt.
// Not created here; writers create it (readable by the user only) when they first write.
std::filesystem::path config_folder();

// Where lock files of named mutexes live: $XDG_RUNTIME_DIR/qelt, else <config folder>/run.
std::filesystem::path runtime_folder();

// The prefix of every shared-memory and mutex name of this user (and of this override).
std::string shared_name_prefix();

}  // namespace qelt::platform
