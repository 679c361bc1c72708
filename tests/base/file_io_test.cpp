#include "base/file_io.h"

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace qelt {
namespace {

TEST(FileIo, ReplacesTheFileWholeAndLeavesNoTemporaryFile) {
    testing::TempDir folder;
    const auto file = folder / "data.bin";
    testing::write_file_bytes(file, "old content");
    EXPECT_EQ(write_file_atomically(file, std::string("new\0bytes", 9)), "");
    EXPECT_EQ(read_whole_file(file), std::string("new\0bytes", 9));
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path()))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST(FileIo, AFailedRenameKeepsWhatWasThereAndLeavesNoTemporaryFile) {
    testing::TempDir folder;
    // A folder in the file's place cannot be replaced by a file, whoever runs the test.
    const auto target = folder / "taken";
    std::filesystem::create_directory(target);
    testing::write_file_bytes(target / "inside", "kept");
    EXPECT_NE(write_file_atomically(target, "new"), "");
    EXPECT_EQ(read_whole_file(target / "inside"), "kept");
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path()))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST(FileIo, AMissingFolderIsAnError) {
    testing::TempDir folder;
    EXPECT_NE(write_file_atomically(folder / "no" / "file", "x"), "");
}

TEST(FileIo, ReadWholeFileRefusesWhatIsNotAFile) {
    testing::TempDir folder;
    EXPECT_FALSE(read_whole_file(folder / "missing"));
    EXPECT_FALSE(read_whole_file(folder.path()));
    testing::write_file_bytes(folder / "empty", "");
    EXPECT_EQ(read_whole_file(folder / "empty"), "");
}

}  // namespace
}  // namespace qelt
