#include "platform/mapped_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/child_process.h"
#include "testing/named_pipe.h"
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

    std::vector<std::uint8_t> read{1, 2, 3};
    EXPECT_EQ(read_file_bytes(dir / "a.bin", read), "");
    EXPECT_EQ(std::string(read.begin(), read.end()), bytes);
}

// Each failure says what is wrong with the file; a named pipe is refused at once instead of
// waiting for a writer.
TEST(MappedFile, FailuresLeaveNoDataAndSayWhy) {
    TempDir dir;
    testing::write_file_bytes(dir / "empty.bin", "");
    testing::CNamedPipe pipe(dir / "pipe.docx");
    struct Case {
        const char* name;
        std::filesystem::path file;
        std::string error;
    };
    const Case cases[] = {
        {"missing", dir / "missing.bin", "找不到文件“" + (dir / "missing.bin").string() + "”"},
        {"below a file", dir / "empty.bin" / "x", "找不到文件“" + (dir / "empty.bin" / "x").string() + "”"},
        {"empty", dir / "empty.bin", "文件为空：“" + (dir / "empty.bin").string() + "”"},
        {"folder", dir.path(), "这是文件夹，不是文件：“" + dir.path().string() + "”"},
        {"named pipe", pipe.path(), "不是普通文件：“" + pipe.path().string() + "”"},
        {"device", "/dev/null", "不是普通文件：“/dev/null”"},
    };
    for (const FILE_HOLD hold : {FILE_HOLD::mapped, FILE_HOLD::copied}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            CMappedFile file;
            std::string error = file.open(c.file, hold);
            EXPECT_EQ(error, c.error);
            EXPECT_EQ(error, file.error());
            EXPECT_FALSE(file.is_open());
            EXPECT_EQ(file.data(), nullptr);
            EXPECT_EQ(file.size(), 0u);
            file.close();  // safe after a failed open
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("read: ") + c.name);
        std::vector<std::uint8_t> bytes{1, 2, 3};
        EXPECT_EQ(read_file_bytes(c.file, bytes), c.error);
        EXPECT_TRUE(bytes.empty());
    }
    EXPECT_FALSE(pipe.released_a_reader());
}

// Root reads any file, so the refusal is seen from a child that gave up root.
TEST(MappedFile, AFileThatCannotBeReadSaysSo) {
    TempDir dir;
    const auto file = dir / "secret.bin";
    testing::write_file_bytes(file, "bytes");
    std::filesystem::permissions(file, std::filesystem::perms::none);
    const std::string expected = "没有读取文件的权限：“" + file.string() + "”";
    const int result = run_child([&] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 2;
        std::vector<std::uint8_t> bytes;
        return CMappedFile(file).error() == expected && read_file_bytes(file, bytes) == expected ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
}

// A file that turns out shorter than its size while it is copied, as one that another program cuts
// short meanwhile, is refused with a message of its own. A kernel attribute file stands in: it
// says it holds 4096 bytes and gives fewer.
TEST(MappedFile, ACopyOfAFileCutShortWhileReadSaysSo) {
    const std::filesystem::path attribute = "/sys/kernel/mm/transparent_hugepage/enabled";
    std::error_code error;
    if (!std::filesystem::is_regular_file(attribute, error) || std::filesystem::file_size(attribute, error) != 4096)
        GTEST_SKIP() << "no kernel attribute file to stand in";
    const std::string expected = "文件在读取时被修改：“" + attribute.string() + "”";
    CMappedFile file;
    EXPECT_EQ(file.open(attribute, FILE_HOLD::copied), expected);
    EXPECT_FALSE(file.is_open());
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(read_file_bytes(attribute, bytes), expected);
    EXPECT_TRUE(bytes.empty());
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

// A copied file keeps its bytes when another program cuts the file short or rewrites it in place;
// a mapping of a cut file would die at its next read of a lost page.
TEST(MappedFile, ACopiedFileKeepsItsBytesWhenTheFileIsCutOrRewritten) {
    TempDir dir;
    const auto path = dir / "memory.qpm";
    std::string bytes(1 << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    testing::write_file_bytes(path, bytes);
    CMappedFile file(path, FILE_HOLD::copied);
    ASSERT_TRUE(file.is_open());
    std::filesystem::resize_file(path, 0);
    EXPECT_EQ(file.text(), bytes);
    { std::ofstream(path, std::ios::binary | std::ios::in | std::ios::out) << std::string(4096, 'x'); }
    EXPECT_EQ(file.text(), bytes);
}

}  // namespace
}  // namespace qelt::platform
