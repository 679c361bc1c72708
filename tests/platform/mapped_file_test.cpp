#include "platform/mapped_file.h"

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace qelt::platform {
namespace {

using testing::TempDir;

TEST(MappedFile, ExposesTheWholeFile) {
    TempDir dir;
    std::string bytes("zip\0data\xff", 9);
    testing::write_file_bytes(dir / "a.bin", bytes);

    CMappedFile file(dir / "a.bin");
    ASSERT_TRUE(file.is_open()) << file.error();
    EXPECT_EQ(file.size(), bytes.size());
    EXPECT_EQ(file.text(), bytes);
    EXPECT_EQ(file.bytes().size(), bytes.size());
    EXPECT_EQ(file.data()[8], 0xff);
    EXPECT_TRUE(file.error().empty());
}

TEST(MappedFile, FailuresLeaveNoDataAndSayWhy) {
    TempDir dir;
    testing::write_file_bytes(dir / "empty.bin", "");
    struct Case {
        const char* name;
        std::filesystem::path file;
    };
    const Case cases[] = {
        {"missing", dir / "missing.bin"},
        {"empty", dir / "empty.bin"},
        {"folder", dir.path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMappedFile file;
        std::string error = file.open(c.file);
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error, file.error());
        EXPECT_FALSE(file.is_open());
        EXPECT_EQ(file.data(), nullptr);
        EXPECT_EQ(file.size(), 0u);
        file.close();  // safe after a failed open
    }
}

TEST(MappedFile, MovesOwnershipAndClosesOnce) {
    TempDir dir;
    testing::write_file_bytes(dir / "a.txt", "first");
    testing::write_file_bytes(dir / "b.txt", "second");

    CMappedFile first(dir / "a.txt");
    CMappedFile moved(std::move(first));
    EXPECT_FALSE(first.is_open());
    EXPECT_EQ(moved.text(), "first");

    CMappedFile other(dir / "b.txt");
    moved = std::move(other);
    EXPECT_EQ(moved.text(), "second");

    EXPECT_TRUE(moved.open(dir / "a.txt").empty());
    EXPECT_EQ(moved.text(), "first");
    moved.close();
    EXPECT_FALSE(moved.is_open());
}

TEST(MappedFile, KeepsTheBytesAfterTheFileIsReplaced) {
    TempDir dir;
    testing::write_file_bytes(dir / "a.txt", "old content");
    CMappedFile file(dir / "a.txt");
    std::filesystem::remove(dir / "a.txt");
    testing::write_file_bytes(dir / "a.txt", "new");
    EXPECT_EQ(file.text(), "old content");
}

}  // namespace
}  // namespace qelt::platform
