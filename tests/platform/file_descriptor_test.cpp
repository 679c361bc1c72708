#include "platform/file_descriptor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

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

std::filesystem::perms mode_of(const std::filesystem::path& file) {
    return std::filesystem::status(file).permissions();
}

// Sets the process's umask for one test.
class CUmask {
public:
    explicit CUmask(mode_t mask) : old_(::umask(mask)) {}
    ~CUmask() { ::umask(old_); }

private:
    mode_t old_;
};

TEST(WriteFileAtomically, KeepsTheModeOfTheFileAndGivesANewFileTheUmasksMode) {
    using std::filesystem::perms;
    const CUmask umask(027);
    testing::TempDir folder;
    struct Case {
        const char* name;
        std::optional<perms> before;
        perms after;
    };
    const Case cases[] = {
        {"shared with the group", perms::owner_read | perms::owner_write | perms::group_read | perms::group_write | perms::others_read,
         perms::owner_read | perms::owner_write | perms::group_read | perms::group_write | perms::others_read},
        {"private", perms::owner_read | perms::owner_write, perms::owner_read | perms::owner_write},
        {"executable", perms::owner_all | perms::group_read | perms::group_exec, perms::owner_all | perms::group_read | perms::group_exec},
        {"new file", std::nullopt, perms::owner_read | perms::owner_write | perms::group_read},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = folder / c.name;
        if (c.before) {
            testing::write_file_bytes(file, "old");
            std::filesystem::permissions(file, *c.before);
        }
        ASSERT_EQ(write_file_atomically(file, "new"), "");
        EXPECT_EQ(testing::read_file_bytes(file), "new");
        EXPECT_EQ(mode_of(file), c.after);
    }
}

TEST(WriteFileAtomically, WritesThroughASymbolicLinkToTheFileItNames) {
    testing::TempDir folder;
    std::filesystem::create_directory(folder / "real");
    testing::write_file_bytes(folder / "real" / "file", "old");
    struct Case {
        const char* name;
        std::filesystem::path link_target;
        std::filesystem::path written;
    };
    const Case cases[] = {
        {"absolute", folder / "real" / "file", folder / "real" / "file"},
        {"relative", "real/file", folder / "real" / "file"},
        {"to a file that does not exist yet", "real/new", folder / "real" / "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto link = folder / c.name;
        std::filesystem::create_symlink(c.link_target, link);
        ASSERT_EQ(write_file_atomically(link, c.name), "");
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(testing::read_file_bytes(c.written), c.name);
        EXPECT_EQ(testing::read_file_bytes(link), c.name);
    }
    // A link to a link is followed to the end.
    std::filesystem::create_symlink("absolute", folder / "second");
    ASSERT_EQ(write_file_atomically(folder / "second", "twice"), "");
    EXPECT_EQ(testing::read_file_bytes(folder / "real" / "file"), "twice");
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "second"));
}

// A save killed before its rename leaves its temporary file; the next save of that file removes
// it, but not the temporary file of a save still running, nor files of other names.
TEST(WriteFileAtomically, RemovesTemporaryFilesThatAnEarlierSaveLeftBehind) {
    testing::TempDir folder;
    const auto file = folder / "data.bin";
    testing::write_file_bytes(file, "old");
    testing::write_file_bytes(folder / "data.bin.qelt-save-Ab12Cd", "left by a crash");
    testing::write_file_bytes(folder / "data.bin.qelt-save-Running", "being written");
    testing::write_file_bytes(folder / "other.bin.qelt-save-Ab12Cd", "another file's");
    testing::write_file_bytes(folder / "data.bin.qelt-save-toolong", "not a temporary name");
    CFileDescriptor running(::open((folder / "data.bin.qelt-save-Running").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(running.get(), LOCK_EX), 0);

    ASSERT_EQ(write_file_atomically(file, "new"), "");
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"data.bin", "data.bin.qelt-save-Running", "other.bin.qelt-save-Ab12Cd",
                                            "data.bin.qelt-save-toolong"}));
}

}  // namespace
}  // namespace qelt::platform
