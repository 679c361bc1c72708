/*
 * Runs small system programs through run_limited_child and checks how their end is classified,
 * along with the exit code and the captured output. The child gets its input on standard input,
 * and a time limit bounds the run.
 */
#include "platform/limited_child.h"

#include <gtest/gtest.h>

namespace qelt::platform {
namespace {

using END = LIMITED_CHILD_RESULT::END;
using namespace std::chrono_literals;

TEST(LimitedChild, HowAChildEndsIsReportedWithItsOutput) {
    struct Case {
        const char* name;
        std::vector<std::string> command;
        std::string input;
        END end;
        int exit_code;
        std::string output;
    };
    // Input and output have to be moved in turns: with all input written first, cat would block on
    // its full output pipe, stop reading, and both sides would wait forever.
    const std::string large(1 << 20, 'x');  // beyond any pipe's buffer
    // An exit code other than -1 comes only with END::exited. In the crash cases $$ is the shell's
    // own process id, so the child itself dies of the signal.
    const Case cases[] = {
        {"standard input comes back as output", {"/bin/cat"}, "metafile\n", END::exited, 0, "metafile\n"},
        {"a megabyte passes both ways", {"/bin/cat"}, large, END::exited, 0, large},
        {"no input", {"/bin/cat"}, "", END::exited, 0, ""},
        {"an exit code", {"/bin/sh", "-c", "echo partial; exit 3"}, "", END::exited, 3, "partial\n"},
        {"error output is not output", {"/bin/sh", "-c", "echo noise >&2"}, "", END::exited, 0, ""},
        {"a crash", {"/bin/sh", "-c", "kill -SEGV $$"}, "", END::crashed, -1, ""},
        {"an abort", {"/bin/sh", "-c", "kill -ABRT $$"}, "", END::crashed, -1, ""},
        {"a missing program", {"/nonexistent/converter"}, "", END::not_started, -1, ""},
        {"no program", {}, "", END::not_started, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LIMITED_CHILD_RESULT result = run_limited_child(c.command, c.input, 20s);
        EXPECT_EQ(result.end, c.end);
        EXPECT_EQ(result.exit_code, c.exit_code);
        // EXPECT_EQ would print a megabyte on failure; this prints the size.
        EXPECT_TRUE(result.output == c.output) << result.output.size() << " bytes";
    }
}

TEST(LimitedChild, AChildThatOutlivesItsTimeIsKilled) {
    // The child ignores a polite request to end; only the kill stops it.
    const LIMITED_CHILD_RESULT result =
        run_limited_child({"/bin/sh", "-c", "trap '' TERM; echo started; exec sleep 60"}, "", 300ms);
    EXPECT_EQ(result.end, END::timed_out);
    // "started" was printed before the kill, but a timed-out run hands over no output.
    EXPECT_EQ(result.output, "");
}

}  // namespace
}  // namespace qelt::platform
