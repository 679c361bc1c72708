// Task threads allocate from the arena the program already holds, so a task reuses its memory
// instead of faulting fresh pages in.
#include "app/allocator_policy.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace qelt::app {
namespace {

// The allocator's arenas ("heaps" in its report) while a task thread holds memory.
int arenas_while_a_task_allocates() {
    int arenas = 0;
    std::thread([&arenas] {
        const std::unique_ptr<char[]> held(new char[64 * 1024]);
        held[0] = 1;
        char* report = nullptr;
        std::size_t size = 0;
        std::FILE* stream = open_memstream(&report, &size);
        malloc_info(0, stream);
        std::fclose(stream);
        const std::string text(report, size);
        std::free(report);
        for (std::size_t at = text.find("<heap nr="); at != std::string::npos; at = text.find("<heap nr=", at + 1))
            ++arenas;
    }).join();
    return arenas;
}

TEST(AllocatorPolicyTest, ATaskThreadAllocatesFromTheProgramsOneArena) {
    set_allocator_policy();
    EXPECT_EQ(arenas_while_a_task_allocates(), 1);
}

}  // namespace
}  // namespace qelt::app
