#include "platform/file_descriptor.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/temp_dir.h"

namespace qelt::platform {
namespace {

TEST(WriteFileAtomically, ReplacesTheFileWholeAndLeavesNoTemporaryFile) {
    testing::TempDir folder;
    const auto file = folder / "data.bin";
    testing::write_file_bytes(file, "old content");
    EXPECT_EQ(write_file_atomically(file, std::string("new\0bytes", 9)), "");
    EXPECT_EQ(testing::read_file_bytes(file), std::string("new\0bytes", 9));
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path()))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST(WriteFileAtomically, AFailedRenameKeepsWhatWasThereAndLeavesNoTemporaryFile) {
    testing::TempDir folder;
    // A folder in the file's place cannot be replaced by a file, whoever runs the test.
    const auto target = folder / "taken";
    std::filesystem::create_directory(target);
    testing::write_file_bytes(target / "inside", "kept");
    EXPECT_NE(write_file_atomically(target, "new"), "");
    EXPECT_EQ(testing::read_file_bytes(target / "inside"), "kept");
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path()))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST(WriteFileAtomically, AMissingFolderIsAnError) {
    testing::TempDir folder;
    EXPECT_NE(write_file_atomically(folder / "no" / "file", "x"), "");
}

}  // namespace
}  // namespace qelt::platform
