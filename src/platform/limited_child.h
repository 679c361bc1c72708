#pragma once
// Runs a helper program over bytes in a child process, so that a library that crashes or runs
// away on hostile input takes only the child with it. Input and output travel through memory
// files (no pipe can fill up and stall either side); a child that outlives its time is killed.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace qelt::platform {

struct LIMITED_CHILD_RESULT {
    enum class END { exited, crashed, timed_out, not_started };
    END end = END::not_started;
    int exit_code = -1;   // when the child exited
    std::string output;   // what the child wrote to its standard output
};

// `command` is the program's absolute path followed by its arguments. The child reads `input` as
// its standard input; its error output is discarded.
LIMITED_CHILD_RESULT run_limited_child(const std::vector<std::string>& command, std::string_view input,
                                       std::chrono::milliseconds time_limit);

}  // namespace qelt::platform
