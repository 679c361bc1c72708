/*
 * Checks that read_whole_file gives no value for a missing path or a folder, but an empty string
 * for an empty file.
 */
#include "base/file_io.h"

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace qelt {
namespace {

TEST(FileIo, ReadWholeFileRefusesWhatIsNotAFile) {
    testing::TempDir folder;
    EXPECT_FALSE(read_whole_file(folder / "missing"));
    EXPECT_FALSE(read_whole_file(folder.path()));
    testing::write_file_bytes(folder / "empty", "");
    EXPECT_EQ(read_whole_file(folder / "empty"), "");
}

}  // namespace
}  // namespace qelt
