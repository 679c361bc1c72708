/*
 * Checks CSharedMemory, a named block shared between processes whose first creator becomes its
 * owner. A later create attaches to the same block as a visitor, open attaches only while an owner
 * is running, and the name goes away when the owner closes. Tests with several processes run
 * lambdas in children that report through their exit codes, since a failed expectation in a child
 * would not reach the parent's results. Signal pipes fix the order of steps where timing matters.
 */
#include "platform/shared_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>

#include "platform/child_process.h"
#include "platform/folders.h"
#include "testing/test_home.h"

namespace qelt::platform {
namespace {

using testing::TestHome;

constexpr const char* mark_name = "__qelt_is_running__";
constexpr std::size_t mark_size = 8192;

// Reads size() bytes and is also true for a block of size 0, so a size check is needed beside it
// where that matters.
bool is_zero(const CSharedMemory& memory) {
    return std::all_of(memory.data(), memory.data() + memory.size(), [](std::uint8_t b) { return b == 0; });
}

// Copies the bare bytes with no terminator and no bounds check; the caller keeps offset plus
// length within size().
void put(const CSharedMemory& memory, std::size_t offset, std::string_view text) {
    std::memcpy(memory.data() + offset, text.data(), text.size());
}

// The view points straight into the mapping, so it shows later changes by other processes and must
// not be used after the block is closed.
std::string_view get(const CSharedMemory& memory, std::size_t offset, std::size_t length) {
    return {reinterpret_cast<const char*>(memory.data() + offset), length};
}

class SharedMemoryTest : public ::testing::Test {
protected:
    TestHome home;
};

TEST_F(SharedMemoryTest, TheFirstCreateOwnsAZeroedBlock) {
    CSharedMemory mark;
    ASSERT_EQ(mark.create(mark_name, mark_size), "");
    EXPECT_TRUE(mark.is_open());
    EXPECT_TRUE(mark.is_owner());
    EXPECT_FALSE(mark.already_existed());
    EXPECT_EQ(mark.owner_pid(), ::getpid());
    ASSERT_EQ(mark.size(), mark_size);
    EXPECT_TRUE(is_zero(mark));
}

TEST_F(SharedMemoryTest, OtherProcessesSeeAndChangeTheSameMemory) {
    CSharedMemory mark;
    ASSERT_EQ(mark.create(mark_name, mark_size), "");
    put(mark, 0, "/home/u/a.qpr");

    // The child's code tells which step failed: 1 for attaching, 2 for the content. getppid() is
    // the expected owner because the child was started directly by the process holding the mark.
    int second_start = run_child([] {
        CSharedMemory found;
        if (!found.create(mark_name, mark_size).empty() || !found.already_existed() || found.owner_pid() != ::getppid())
            return 1;
        if (get(found, 0, 13) != "/home/u/a.qpr")
            return 2;
        // Fills the last five bytes, 8187 to 8191, which shows that the whole requested size is
        // shared.
        put(found, mark_size - 5, "reply");
        return 0;
    });
    EXPECT_EQ(second_start, 0);
    EXPECT_EQ(get(mark, mark_size - 5, 5), "reply");

    int reader = run_child([] {
        CSharedMemory found;
        if (!found.open(mark_name, mark_size).empty() || found.is_owner())
            return 1;
        return get(found, mark_size - 5, 5) == "reply" ? 0 : 2;
    });
    EXPECT_EQ(reader, 0);
    EXPECT_TRUE(mark.is_owner()) << "a second start leaves the owner as it is";
}

TEST_F(SharedMemoryTest, ASegmentLeftByACrashIsNotTakenForARunningInstance) {
    // The first pipe tells the parent that the segment exists. Nobody notifies the second, so the
    // child stays blocked with its mark open until it is killed and no destructor can remove the
    // name.
    CSignalPipe created, never;
    pid_t crashed = start_child([&] {
        CSharedMemory mark;
        if (!mark.create(mark_name, mark_size).empty())
            return 1;
        put(mark, 0, "stale");
        created.notify();
        never.wait();
        return 0;
    });
    // Killing the child before this notice could strike before the segment was made, and the test
    // would prove nothing.
    ASSERT_TRUE(created.wait());
    ::kill(crashed, SIGKILL);
    EXPECT_EQ(wait_child(crashed), -1);

    CSharedMemory reader;
    EXPECT_NE(reader.open(mark_name, mark_size), "") << "nobody runs to read it";

    CSharedMemory mark;
    ASSERT_EQ(mark.create(mark_name, mark_size), "");
    EXPECT_TRUE(mark.is_owner());
    EXPECT_FALSE(mark.already_existed());
    EXPECT_EQ(mark.owner_pid(), ::getpid());
    // The dead child wrote "stale" at offset 0, so taking over must clear the old content too.
    EXPECT_TRUE(is_zero(mark));
}

TEST_F(SharedMemoryTest, TheOwnerRemovesTheNameWhenItCloses) {
    CSharedMemory mark;
    ASSERT_EQ(mark.create(mark_name, mark_size), "");
    mark.close();
    EXPECT_FALSE(mark.is_open());

    CSharedMemory reader;
    EXPECT_NE(reader.open(mark_name, mark_size), "");
    // A closed object can be used again, and as the name is gone it becomes the owner once more.
    ASSERT_EQ(mark.create(mark_name, mark_size), "");
    EXPECT_TRUE(mark.is_owner());
}

TEST_F(SharedMemoryTest, AClosingVisitorLeavesTheNameInPlace) {
    CSharedMemory mark;
    ASSERT_EQ(mark.create(mark_name, mark_size), "");
    {
        CSharedMemory visitor;
        ASSERT_EQ(visitor.create(mark_name, mark_size), "");
        // The visitor is destroyed at the end of this scope, which must not take the owner's name
        // with it.
        EXPECT_TRUE(visitor.already_existed());
    }
    CSharedMemory reader;
    EXPECT_EQ(reader.open(mark_name, mark_size), "");
}

TEST_F(SharedMemoryTest, OnlyOneOfSeveralSimultaneousStartsBecomesTheOwner) {
    constexpr int starts = 4;
    CSignalPipe created, finish;
    std::vector<pid_t> children;
    for (int i = 0; i < starts; ++i) {
        // Exit codes are chosen to be summed: 1 for the owner, 0 for a visitor, 2 for a failed
        // create. One owner and three visitors give 1.
        children.push_back(start_child([&] {
            CSharedMemory mark;
            if (!mark.create(mark_name, mark_size).empty())
                return 2;
            created.notify();
            // An owner that left early would remove the name, and a later start could then own a
            // new segment and push the sum above 1.
            finish.wait();  // everyone stays until all have started
            return mark.is_owner() ? 1 : 0;
        }));
    }
    for (int i = 0; i < starts; ++i)
        ASSERT_TRUE(created.wait());
    for (int i = 0; i < starts; ++i)
        finish.notify();
    int owners = 0;
    for (pid_t child : children)
        owners += wait_child(child);
    EXPECT_EQ(owners, 1);
}

TEST_F(SharedMemoryTest, ASegmentOfAnotherSizeIsAClearFailure) {
    CSharedMemory mark;
    ASSERT_EQ(mark.create(mark_name, mark_size), "");
    put(mark, 0, "kept");
    // One size is half the real one and the other a single byte more, so both a smaller and a
    // slightly larger request must be noticed.
    for (std::size_t size : {std::size_t(4096), std::size_t(8193)}) {
        SCOPED_TRACE(size);
        CSharedMemory other;
        std::string error = other.create(mark_name, size);
        // The message must contain the Chinese word for size, which tells this refusal from other
        // failures.
        EXPECT_NE(error.find("大小"), std::string::npos) << error;
        EXPECT_FALSE(other.is_open());
        EXPECT_NE(other.open(mark_name, size), "");
    }
    EXPECT_EQ(get(mark, 0, 4), "kept");
}

TEST_F(SharedMemoryTest, ASegmentOfAnotherFormatIsRefusedAndLeftAlone) {
    const std::string segment = "/" + shared_name_prefix() + mark_name;
    // The total of 8256 bytes is what a request for mark_size expects, so the refusal below
    // concerns the format and not the size.
    const std::size_t total = 64 + mark_size;
    // O_EXCL makes the call fail if the name exists, so the test is sure to work on a segment of
    // its own.
    int fd = ::shm_open(segment.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(total)), 0);
    auto* raw = static_cast<char*>(::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    ::close(fd);
    ASSERT_NE(raw, MAP_FAILED);
    std::memset(raw, 'x', total);

    CSharedMemory mark;
    std::string error = mark.create(mark_name, mark_size);
    EXPECT_NE(error.find("格式"), std::string::npos) << error;
    EXPECT_FALSE(mark.is_open());
    // Looks through the test's own mapping, which outlives the closed descriptor, to show that the
    // refused create wrote nothing.
    EXPECT_TRUE(std::all_of(raw, raw + total, [](char c) { return c == 'x'; }));

    ::munmap(raw, total);
    ::shm_unlink(segment.c_str());
}

TEST_F(SharedMemoryTest, BadRequestsAreRefused) {
    struct Case {
        std::string name;
        std::size_t size;
    };
    // An empty name, a slash inside the name and a size of zero; the other part of each request is
    // valid.
    const Case cases[] = {{"", mark_size}, {"a/b", mark_size}, {mark_name, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSharedMemory memory;
        EXPECT_NE(memory.create(c.name, c.size), "");
        EXPECT_FALSE(memory.is_open());
        EXPECT_EQ(memory.data(), nullptr);
    }
}

TEST_F(SharedMemoryTest, MovingKeepsOneOwner) {
    CSharedMemory mark;
    ASSERT_EQ(mark.create(mark_name, mark_size), "");
    CSharedMemory moved(std::move(mark));
    EXPECT_FALSE(mark.is_open());
    EXPECT_TRUE(moved.is_owner());
    // Closing the moved-from object must do nothing to the name, which now belongs to the new
    // object.
    mark.close();
    CSharedMemory reader;
    EXPECT_EQ(reader.open(mark_name, mark_size), "") << "the moved-from object must not remove the name";
}

}  // namespace
}  // namespace qelt::platform
