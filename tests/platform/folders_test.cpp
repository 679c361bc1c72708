/*
 * Checks where the program looks for its per-user folders and which prefix it gives to shared
 * names. An override set in the process wins; without one, the override's environment variable
 * decides, and after it the XDG variables, HOME and the account entry. Override and environment
 * are both process-wide, so tests of the lower steps first clear the override and unset its
 * variable, and ScopedVariable puts the environment back.
 */
#include "platform/folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <unistd.h>

#include "platform/child_process.h"
#include "testing/test_home.h"
#include "testing/temp_dir.h"

namespace qelt::platform {
namespace {

using testing::TempDir;
using testing::TestHome;

// Sets an environment variable for one test and puts the old value back afterwards.
class ScopedVariable {
public:
    // A null value unsets the variable for the test. The old value is copied first, as setenv may
    // invalidate what getenv returned.
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        set(value);
    }
    ~ScopedVariable() { set(old_ ? old_->c_str() : nullptr); }

private:
    void set(const char* value) {
        if (value)
            ::setenv(name_, value, 1);
        else
            ::unsetenv(name_);
    }
    const char* name_;
    std::optional<std::string> old_;
};

TEST(Folders, TheProgramFolderHoldsTheRunningBinary) {
    EXPECT_EQ(program_folder(), testing::bin_dir());
}

TEST(Folders, TheOverrideMovesEveryPerUserPlace) {
    TestHome home;
    EXPECT_EQ(folder_override(), home.path());
    EXPECT_EQ(profile_folder(), home.path());
    EXPECT_EQ(config_folder(), home.path() / ".config" / "qelt");
    EXPECT_EQ(runtime_folder(), home.path() / ".run");
    // The effective user id is part of the prefix, so two users never share a name.
    EXPECT_EQ(shared_name_prefix().rfind("qelt-" + std::to_string(::geteuid()) + "-", 0), 0u);
}

TEST(Folders, SharedNamesDifferPerOverrideAndStayTheSameForOne) {
    std::string first_prefix;
    std::filesystem::path first_path;
    {
        TestHome first;
        first_path = first.path();
        first_prefix = shared_name_prefix();
        TestHome second;
        EXPECT_NE(shared_name_prefix(), first_prefix);
    }
    // Both TestHome objects are gone by now. The same path gives the same prefix again, so the
    // prefix depends on the path and not on the object that set it.
    set_folder_override(first_path);
    EXPECT_EQ(shared_name_prefix(), first_prefix);
    set_folder_override({});
    EXPECT_NE(shared_name_prefix(), first_prefix);
}

TEST(Folders, AChildProcessTakesTheOverrideFromTheEnvironment) {
    TempDir dir;
    set_folder_override(dir.path());
    const std::string expected_prefix = shared_name_prefix();
    // With the override cleared, the child cannot inherit it and has to take the path from the
    // variable set next.
    set_folder_override({});
    ScopedVariable variable(folder_override_variable, dir.path().c_str());
    int result = run_child([&] {
        set_folder_override({});
        bool ok = profile_folder() == dir.path() && config_folder() == dir.path() / ".config" / "qelt" &&
                  shared_name_prefix() == expected_prefix;
        // The parent sees only the exit code, so the three comparisons are folded into it.
        return ok ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
}

TEST(Folders, WithoutAnOverrideTheXdgVariablesAndHomeDecide) {
    set_folder_override({});
    ScopedVariable no_test_home(folder_override_variable, nullptr);
    struct Case {
        const char* home;
        const char* config_home;
        const char* runtime;
        const char* profile;
        const char* config;
        const char* run;
    };
    // A relative or empty XDG value counts as unset. Without a usable runtime folder, "run" below
    // the config folder is taken: /home/u/.config/qelt/run.
    const Case cases[] = {
        {"/home/u", nullptr, nullptr, "/home/u", "/home/u/.config/qelt", "/home/u/.config/qelt/run"},
        {"/home/u", "/cfg", "/run/user/7", "/home/u", "/cfg/qelt", "/run/user/7/qelt"},
        {"/home/u", "relative", "relative", "/home/u", "/home/u/.config/qelt", "/home/u/.config/qelt/run"},
        {"/home/u", "", "", "/home/u", "/home/u/.config/qelt", "/home/u/.config/qelt/run"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.home) + " " + (c.config_home ? c.config_home : "(unset)"));
        // These live for one round of the loop, so no case sees the variables of the one before.
        ScopedVariable home("HOME", c.home);
        ScopedVariable config_home("XDG_CONFIG_HOME", c.config_home);
        ScopedVariable runtime("XDG_RUNTIME_DIR", c.runtime);
        EXPECT_EQ(profile_folder(), c.profile);
        EXPECT_EQ(config_folder(), c.config);
        EXPECT_EQ(runtime_folder(), c.run);
    }
}

TEST(Folders, WithoutHomeTheAccountEntryGivesTheProfile) {
    set_folder_override({});
    ScopedVariable no_test_home(folder_override_variable, nullptr);
    ScopedVariable no_home("HOME", nullptr);
    // The path itself depends on the account that runs the test, so only its form is checked.
    EXPECT_TRUE(profile_folder().is_absolute());
}

}  // namespace
}  // namespace qelt::platform
