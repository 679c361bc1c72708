/*
 * Checks where the program keeps user data: a .qelt folder in the profile, or a data folder beside
 * the program when the profile cannot hold it. The tests first point the profile at a temporary
 * place, through TestHome or a folder override.
 */
#include "base/user_data_folder.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/folders.h"
#include "testing/temp_dir.h"
#include "testing/test_home.h"

namespace qelt {
namespace {

TEST(UserDataFolder, IsCreatedInTheProfile) {
    testing::TestHome home;
    const std::filesystem::path folder = get_user_data_folder();
    EXPECT_EQ(folder, home.path() / ".qelt");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // The second call meets an existing folder and must give the same path.
    EXPECT_EQ(get_user_data_folder(), folder);
    // The user's memories and settings are nobody else's business, whatever the umask says.
    EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all);
}

TEST(UserDataFolder, AFileNamedLikeTheFolderMeansDataBesideTheProgram) {
    testing::TestHome home;
    testing::write_file_bytes(home.path() / ".qelt", "not a folder");
    EXPECT_EQ(get_user_data_folder(), platform::program_folder() / "data");
    EXPECT_TRUE(std::filesystem::is_regular_file(home.path() / ".qelt"));
}

TEST(UserDataFolder, AProfileThatCannotHoldTheFolderMeansDataBesideTheProgram) {
    testing::TempDir base;
    // A profile that is a file: nothing can be created inside it.
    testing::write_file_bytes(base / "profile", "");
    platform::set_folder_override(base / "profile");
    const std::filesystem::path folder = get_user_data_folder();
    // The override outlives the test, so it is taken back before the check, whatever the check
    // finds.
    platform::set_folder_override({});
    EXPECT_EQ(folder, platform::program_folder() / "data");
}

TEST(UserDataFolder, StartUpKeepsTheFoldersAndPutsTheProgramFirstOnThePath) {
    testing::TestHome home;
    init_program_folders();
    EXPECT_EQ(get_program_folder(), platform::program_folder());
    EXPECT_EQ(kept_user_data_folder(), home.path() / ".qelt");
    const std::string path = std::getenv("PATH");
    // rfind from position 0 can match only at the front, so this tests for a prefix; the colon
    // makes sure that the whole first entry matched.
    EXPECT_EQ(path.rfind(platform::program_folder().string() + ":", 0), 0u) << path;
}

}  // namespace
}  // namespace qelt
