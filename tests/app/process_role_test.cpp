/*
 * Runs argument lists through process_role and passes each result to is_application_role, which
 * must accept the empty role and refuse a named one.
 */
#include "app/process_role.h"

#include <gtest/gtest.h>

namespace qelt::app {
namespace {

TEST(ProcessRole, IsReadFromTheTypeSwitch) {
    struct Case {
        std::vector<std::string_view> args;
        std::string role;
    };
    const Case cases[] = {
        {{"qelt"}, ""},
        {{"qelt", "/home/a/project.qpr"}, ""},
        {{"qelt", "--type=renderer"}, "renderer"},
        {{"qelt", "--lang=zh", "--type=gpu-process", "--x"}, "gpu-process"},
        {{"qelt", "--type", "utility"}, "utility"},
        {{"qelt", "--type"}, ""},
        {{"--type=renderer"}, ""},  // argv[0] is the program, never a switch
    };
    for (const Case& c : cases) {
        // Both one-element lists trace as "(none)", since args[1] exists only from two arguments
        // up.
        SCOPED_TRACE(c.args.size() > 1 ? std::string(c.args[1]) : std::string("(none)"));
        EXPECT_EQ(process_role(c.args), c.role);
        // A trailing "--type" without a value yields "", so it counts as the application.
        EXPECT_EQ(is_application_role(process_role(c.args)), c.role.empty());
    }
}

}  // namespace
}  // namespace qelt::app
