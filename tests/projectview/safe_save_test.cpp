/*
 * Checks what save_project_file leaves on disk and in the project's modified marks, after saves
 * that work and saves that fail. Most tests call next_version first, which changes the project,
 * returns the bytes a save should write and sets the marks; then they save and compare file names,
 * contents and marks. A full save turns the previous project file into the .BAK copy, while an
 * autosave writes only the .SAV copy. Failures come from a writer that stops halfway, a blocked
 * backup name, a full tmpfs and a read-only folder, and in each of them the last saved project
 * must survive.
 */
#include "projectview/safe_save.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "project/project_file.h"
#include "projectview/small_tmpfs.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

using testing::read_file_bytes;
using testing::TempDir;
using testing::write_file_bytes;

// A failure is reported with EXPECT because the fatal assertions need a function that returns
// void; the bytes are returned either way.
std::string image_of(CProjectFile& project) {
    std::string bytes;
    EXPECT_TRUE(project_image(project, project.kind, bytes));
    return bytes;
}

// Directory iteration has no fixed order, so the names are sorted to compare with a literal list.
// Folders directly inside are listed too, but not what they hold.
std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A project whose bytes change with every version, so each file on disk says which save made it.
class SafeSaveTest : public ::testing::Test {
protected:
    // The bytes returned are the ones the next save should write, so call this right before the
    // save and change nothing in between.
    std::string next_version() {
        project->min_match_rate += 0.01;
        std::string bytes = image_of(*project);
        // Making the image clears the dictionary's mark, so the marks are set afterwards.
        project->modified = true;
        project->dictionary.modified = true;
        project->memory.modified = true;
        return bytes;
    }
    bool all_clear() const {
        return !project->modified && !project->dictionary.modified && !project->memory.modified;
    }

    // Members are initialized in the order they are declared, and path is built from dir, so dir
    // has to stay first.
    TempDir dir;
    std::filesystem::path path = dir / "a.qpr";
    std::unique_ptr<CProjectFile> project = new_project_file(PROJECT_TRANSLATION, 2, 1);
};

TEST_F(SafeSaveTest, FirstSaveLeavesOnlyTheProjectFile) {
    const std::string first = next_version();
    ASSERT_TRUE(save_project_file(*project, path, false));
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"a.qpr"});
    EXPECT_EQ(read_file_bytes(path), first);
    EXPECT_TRUE(all_clear());
}

TEST_F(SafeSaveTest, EachFullSaveKeepsThePreviousVersionAsBackup) {
    const std::string first = next_version();
    ASSERT_TRUE(save_project_file(*project, path, false));
    const std::string second = next_version();
    // Were the two versions equal, the comparisons below could not tell the project file from its
    // backup.
    ASSERT_NE(first, second);
    ASSERT_TRUE(save_project_file(*project, path, false));
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"a.qpr", "a.qpr.BAK"}));
    EXPECT_EQ(read_file_bytes(path), second);
    EXPECT_EQ(read_file_bytes(dir / "a.qpr.BAK"), first);

    // This save finds a backup already there and has to replace it: the second version moves to
    // .BAK and the first is gone.
    const std::string third = next_version();
    ASSERT_TRUE(save_project_file(*project, path, false));
    EXPECT_EQ(read_file_bytes(path), third);
    EXPECT_EQ(read_file_bytes(dir / "a.qpr.BAK"), second);
    EXPECT_TRUE(all_clear());
}

TEST_F(SafeSaveTest, AutosaveWritesTheCopyAndLeavesProjectAndBackupAlone) {
    const std::string first = next_version();
    ASSERT_TRUE(save_project_file(*project, path, false));
    const std::string second = next_version();
    ASSERT_TRUE(save_project_file(*project, path, false));
    const std::string third = next_version();
    ASSERT_TRUE(save_project_file(*project, path, true));
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"a.qpr", "a.qpr.BAK", "a.qpr.SAV"}));
    EXPECT_EQ(read_file_bytes(path), second);
    EXPECT_EQ(read_file_bytes(dir / "a.qpr.BAK"), first);
    EXPECT_EQ(read_file_bytes(dir / "a.qpr.SAV"), third);
    // An autosave clears the marks as a full save does, although the project file still holds the
    // second version.
    EXPECT_TRUE(all_clear());

    // The next full save leaves the autosave copy where it is.
    const std::string fourth = next_version();
    ASSERT_TRUE(save_project_file(*project, path, false));
    EXPECT_EQ(read_file_bytes(path), fourth);
    EXPECT_EQ(read_file_bytes(dir / "a.qpr.SAV"), third);
}

TEST_F(SafeSaveTest, AnEmptyPathSavesNothing) {
    next_version();
    EXPECT_FALSE(save_project_file(*project, {}, false));
    EXPECT_TRUE(project->modified);
}

// A disk that fills up halfway through: the writer leaves part of the file and reports failure.
std::string fail_halfway(const std::filesystem::path& file, std::string_view bytes) {
    // Half the bytes really reach the disk, so the test also shows that the save removes what a
    // failed writer leaves behind.
    write_file_bytes(file, bytes.substr(0, bytes.size() / 2));
    return "无法写入文件";
}

TEST_F(SafeSaveTest, AWriteErrorLeavesTheProjectFileAndTheMarks) {
    struct Case {
        const char* name;
        bool saved_before;
        bool autosave;
    };
    const Case cases[] = {
        {"first save", false, false},
        {"full save over an existing file", true, false},
        {"autosave", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from an empty folder. remove_all deletes the folder itself as well, so
        // it is made again.
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
        std::string before;
        if (c.saved_before) {
            before = next_version();
            ASSERT_TRUE(save_project_file(*project, path, false));
        }
        // This version must never reach the project file; the check below compares with the bytes
        // of the version before it.
        next_version();
        EXPECT_FALSE(save_project_file(*project, path, c.autosave, fail_halfway));
        EXPECT_TRUE(project->modified);
        EXPECT_TRUE(project->dictionary.modified);
        EXPECT_TRUE(project->memory.modified);
        if (c.saved_before) {
            // One name means that the partial file is gone, no .SAV was left and the project file
            // was not moved to .BAK.
            EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"a.qpr"});
            EXPECT_EQ(read_file_bytes(path), before);
        } else {
            EXPECT_TRUE(names_in(dir.path()).empty());
        }
    }
}

TEST_F(SafeSaveTest, ABackupThatCannotBeRemovedKeepsTheProjectFile) {
    const std::string first = next_version();
    ASSERT_TRUE(save_project_file(*project, path, false));
    // A folder with something in it under the backup name can be neither removed nor replaced.
    std::filesystem::create_directories(dir / "a.qpr.BAK" / "inside");
    const std::string second = next_version();
    EXPECT_FALSE(save_project_file(*project, path, false));
    EXPECT_EQ(read_file_bytes(path), first);
    // The new version was written in full before the backup step failed, so it stays under the
    // temporary name. After a failed write, by contrast, nothing stays there.
    EXPECT_EQ(read_file_bytes(dir / "a.qpr.$$$"), second);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a.qpr.BAK" / "inside"));
    EXPECT_TRUE(project->modified);
}

TEST_F(SafeSaveTest, AFullDiskKeepsTheProjectFile) {
    const testing::CSmallTmpfs disk(dir / "small", 64);
    if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";

    const std::filesystem::path on_small = disk / "a.qpr";
    const std::string first = next_version();
    ASSERT_TRUE(save_project_file(*project, on_small, false));
    {
        // The flush after each block hands it to the tmpfs, so running out of space puts the
        // stream in a failed state and ends the loop. The block closes the filler before the save
        // starts.
        std::ofstream filler(disk / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), block.size())) filler.flush();
    }
    next_version();
    EXPECT_FALSE(save_project_file(*project, on_small, false));
    EXPECT_EQ(read_file_bytes(on_small), first);
    EXPECT_FALSE(std::filesystem::exists(disk / "a.qpr.$$$"));
    EXPECT_TRUE(project->modified);
}

// The save is made in a child process: as root it gives up its rights first, since root writes
// into read-only folders. The exit code tells what the child saw.
TEST_F(SafeSaveTest, AReadOnlyFolderKeepsTheProjectFile) {
    const std::string first = next_version();
    ASSERT_TRUE(save_project_file(*project, path, false));
    // The file itself is open to everyone, so a refused save is due to the folder and not to the
    // file's own mode.
    std::filesystem::permissions(path, std::filesystem::perms::all);
    // Without write permission no name can be added, renamed or removed in the folder. Read and
    // execute for others let the child reach the file after it has changed its user.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                                 std::filesystem::perms::others_read |
                                                 std::filesystem::perms::others_exec);
    next_version();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, since after setuid the process may no longer change it. The child
        // leaves through _exit, which runs no destructors or exit handlers, so the parent's
        // temporary folder and test state stay untouched.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        // Exit code 0 stands for a refused save with the mark still set, 3 for a save that went
        // through, 4 for a refused save that cleared the mark, and 2 above for rights that could
        // not be given up.
        const bool saved = save_project_file(*project, path, false);
        ::_exit(saved ? 3 : project->modified ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Write permission comes back before the checks on the exit code, so the folder can be removed
    // even when one of them ends the test.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_file_bytes(path), first);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"a.qpr"});
}

}  // namespace
}  // namespace qelt
