#pragma once
// The program folder and the per-user data folder ("~/.qelt", or "data/" beside the program
// when the profile cannot hold it), fixed once at start-up and kept for the whole run.

#include <filesystem>

namespace qelt {

// The folder of the running program; the kept one once init_program_folders has run.
std::filesystem::path get_program_folder();

// The per-user data folder, created when missing. Falls back to "data" in the program folder
// (not created) when the profile folder is unknown or ".qelt" cannot be a folder there.
std::filesystem::path get_user_data_folder();

// Fixes both folders for the run and puts the program folder in front of PATH.
void init_program_folders();

// The user data folder kept by init_program_folders; until it has run, the live answer.
std::filesystem::path kept_user_data_folder();

}  // namespace qelt
