/*
 * Saves files with write_file_atomically, which returns an empty string on success and an error
 * text on failure, and then inspects what is on disk. Beyond the content, the tests check the
 * mode, the symbolic links and the names in the folder, because a save goes through a temporary
 * file that must not stay behind. Two pieces of process state affect the results: the umask, which
 * CUmask sets and restores, and the effective user, which decides whether the test with a planted
 * link can run.
 */
#include "platform/file_descriptor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/child_process.h"
#include "testing/temp_dir.h"

namespace qelt::platform {
namespace {

TEST(WriteFileAtomically, ReplacesTheFileWholeAndLeavesNoTemporaryFile) {
    testing::TempDir folder;
    const auto file = folder / "data.bin";
    testing::write_file_bytes(file, "old content");
    // The length is given because a string built from the bare literal would end at the zero byte:
    // 3 + 1 + 5 = 9 bytes.
    EXPECT_EQ(write_file_atomically(file, std::string("new\0bytes", 9)), "");
    EXPECT_EQ(testing::read_file_bytes(file), std::string("new\0bytes", 9));
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path()))
        ++entries;
    // Just data.bin itself; a temporary file left behind would make it 2.
    EXPECT_EQ(entries, 1u);
}

TEST(WriteFileAtomically, AFailedRenameKeepsWhatWasThereAndLeavesNoTemporaryFile) {
    testing::TempDir folder;
    // A folder in the file's place cannot be replaced by a file, whoever runs the test.
    const auto target = folder / "taken";
    std::filesystem::create_directory(target);
    testing::write_file_bytes(target / "inside", "kept");
    // The failure comes late, at the rename, when the new content already sits in a temporary file
    // that has to be cleaned up.
    EXPECT_NE(write_file_atomically(target, "new"), "");
    EXPECT_EQ(testing::read_file_bytes(target / "inside"), "kept");
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path()))
        ++entries;
    // The one entry is the folder "taken"; the iterator does not descend, so "inside" is not
    // counted.
    EXPECT_EQ(entries, 1u);
}

TEST(WriteFileAtomically, AMissingFolderIsAnError) {
    testing::TempDir folder;
    // The missing parent folder is not created on the way.
    EXPECT_NE(write_file_atomically(folder / "no" / "file", "x"), "");
}

// Follows symbolic links, so for a link this is the mode of the file it leads to.
std::filesystem::perms mode_of(const std::filesystem::path& file) {
    return std::filesystem::status(file).permissions();
}

// Sets the process's umask for one test.
class CUmask {
public:
    // The umask can be read only by setting it, so one call both installs the new mask and yields
    // the old one.
    explicit CUmask(mode_t mask) : old_(::umask(mask)) {}
    ~CUmask() { ::umask(old_); }

private:
    mode_t old_;
};

TEST(WriteFileAtomically, KeepsTheModeOfTheFileAndGivesANewFileTheUmasksMode) {
    using std::filesystem::perms;
    // Takes away group write and everything for others, so a new file asked for with 0666 gets
    // 0666 & ~027 = 0640, the mode in the last case.
    const CUmask umask(027);
    testing::TempDir folder;
    struct Case {
        const char* name;
        // No value means that the file does not exist before the save.
        std::optional<perms> before;
        perms after;
    };
    // The first case is 0664, which a plain creation under this umask would cut to 0640. Getting
    // 0664 back shows that the old file's mode is carried over to the file that replaces it.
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
            // Sets the mode exactly; unlike the creation of a file, a change of mode is not
            // filtered by the umask.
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
    // The relative target counts from the folder that holds the link, not from the working
    // directory. In the last case the link dangles until the save creates the file it names.
    const Case cases[] = {
        {"absolute", folder / "real" / "file", folder / "real" / "file"},
        {"relative", "real/file", folder / "real" / "file"},
        {"to a file that does not exist yet", "real/new", folder / "real" / "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto link = folder / c.name;
        std::filesystem::create_symlink(c.link_target, link);
        // The case's name serves as content, so what an earlier case wrote to the same file cannot
        // pass for this save.
        ASSERT_EQ(write_file_atomically(link, c.name), "");
        // A rename onto the link's own path would have put a regular file in its place.
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(testing::read_file_bytes(c.written), c.name);
        EXPECT_EQ(testing::read_file_bytes(link), c.name);
    }
    // A link to a link is followed to the end.
    std::filesystem::create_symlink("absolute", folder / "second");
    // Relies on the link the first case left behind: second leads to absolute, which leads to
    // real/file.
    ASSERT_EQ(write_file_atomically(folder / "second", "twice"), "");
    EXPECT_EQ(testing::read_file_bytes(folder / "real" / "file"), "twice");
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "second"));
}

// In a folder everyone may write to (sticky, as /tmp is), another user leaves a link under the
// name of the file being saved, pointing at a private file of the user's. Saving must not replace
// that file, also not through a link of the user's that leads to the planted one; links the user
// made are still followed. Root follows any link, so the other user is a child that gave up root.
TEST(WriteFileAtomically, RefusesALinkAnotherUserPlanted) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make a link as another user";
    testing::TempDir folder;
    // The child without root rights must be able to pass through this folder to reach the shared
    // one.
    std::filesystem::permissions(folder.path(), std::filesystem::perms(0755));
    const auto shared = folder / "shared";
    std::filesystem::create_directory(shared);
    // 0777 lets anyone create entries, and the sticky bit 01000 keeps users from removing or
    // renaming those of others.
    std::filesystem::permissions(shared, std::filesystem::perms(01777));
    std::filesystem::create_directory(folder / "private");
    const auto secret = folder / "private" / "secret.txt";
    const auto planted = shared / "report.qpr";
    const int made = run_child([&] {
        // The group goes first, because a process that has given up root may no longer change it.
        // Exit code 2 marks a failure here, 1 a failed symlink.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            return 2;
        return ::symlink(secret.c_str(), planted.c_str()) == 0 ? 0 : 1;
    });
    ASSERT_EQ(made, 0);
    // Both links are made by the user who saves. Only the first leads through the planted link;
    // the second goes straight to the private file.
    std::filesystem::create_symlink(planted, shared / "through.qpr");
    std::filesystem::create_symlink(secret, shared / "own.qpr");
    // The message names the planted link, also when the save was asked for through.qpr.
    const std::string refused = "拒绝通过其他用户创建的符号链接保存“" + planted.string() + "”";
    struct Case {
        const char* name;
        std::filesystem::path saved;
        std::string error;
    };
    const Case cases[] = {
        {"the planted link", planted, refused},
        {"a link of the user's to the planted one", shared / "through.qpr", refused},
        {"a link of the user's", shared / "own.qpr", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same content and mode, since a save that is allowed overwrites
        // the file.
        testing::write_file_bytes(secret, "private");
        std::filesystem::permissions(secret, std::filesystem::perms(0600));
        // Starts as true, so a refused save has to set it to false itself. After the allowed save
        // it is true even though the file existed before.
        bool created = true;
        EXPECT_EQ(write_file_atomically(c.saved, "project", 0666, &created), c.error);
        EXPECT_EQ(created, c.error.empty());
        EXPECT_EQ(testing::read_file_bytes(secret), c.error.empty() ? "project" : "private");
        EXPECT_TRUE(std::filesystem::is_symlink(c.saved));
        // The 0666 passed to the save does not widen the mode of an existing file.
        EXPECT_EQ(mode_of(secret), std::filesystem::perms(0600));
    }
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
    // A set, because a directory iterator promises no order.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        names.insert(entry.path().filename().string());
    // Of the five files, the save removes just data.bin.qelt-save-Ab12Cd.
    EXPECT_EQ(names, (std::set<std::string>{"data.bin", "data.bin.qelt-save-Running", "other.bin.qelt-save-Ab12Cd",
                                            "data.bin.qelt-save-toolong"}));
}

}  // namespace
}  // namespace qelt::platform
