/*
 * Follows a start request from its text to the project a new window opens with. Arguments are
 * joined into one line, a path is read back from that line by one of two readers with different
 * rules, and query text such as src=1&tar=2 becomes arguments, then a language pair, then a
 * project. A START_COMMAND carries the command name, its argument text and possibly a finished
 * project, which take_start_project hands over.
 */
#include "app/start_command.h"

#include <gtest/gtest.h>

namespace qelt::app {
namespace {

TEST(StartCommand, CommandLinePath) {
    struct Case {
        const char* line;
        const char* path;  // null: no path, the start page comes up
    };
    // Without quotes the path ends at the first space, so "/home/ann/my work/a.qpr" gives
    // /home/ann/my. A leading space therefore leaves an empty path, which counts as none, as do
    // empty quotes and a quote that is not closed.
    const Case cases[] = {
        {"\"/home/ann/my work/a.qpr\" --more text", "/home/ann/my work/a.qpr"},
        {"/home/ann/my work/a.qpr", "/home/ann/my"},
        {"\"/home/ann/unclosed.qpr", nullptr},
        {"/tmp/a.qpr", "/tmp/a.qpr"},
        {"", nullptr},
        {"\"\"", nullptr},
        {" leading", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::optional<std::string> path = command_line_path(c.line);
        ASSERT_EQ(path.has_value(), c.path != nullptr);
        if (c.path) {
            EXPECT_EQ(*path, c.path);
        }
    }
}

TEST(StartCommand, HandedPath) {
    struct Case {
        const char* line;
        const char* path;
    };
    // Unlike command_line_path, this reader takes unquoted text whole, spaces included, and reads
    // an unclosed quote to the end. Empty input gives an empty string, so there is no separate "no
    // path" result.
    const Case cases[] = {
        {"\"/home/ann/my work/a.qpr\" more", "/home/ann/my work/a.qpr"},
        {"\"/home/ann/unclosed.qpr", "/home/ann/unclosed.qpr"},
        {"/home/ann/several words.qpr", "/home/ann/several words.qpr"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(handed_path(c.line), c.path);
    }
}

TEST(StartCommand, JoinedArgumentsReadBackAsOnePath) {
    EXPECT_EQ(join_command_line({}), "");
    EXPECT_EQ(join_command_line({"/tmp/a.qpr"}), "/tmp/a.qpr");
    // The argument with a space gets quotes and the plain one does not. Those quotes are what lets
    // command_line_path get the full path back.
    const std::string line = join_command_line({"/tmp/my work/a.qpr", "x"});
    EXPECT_EQ(line, "\"/tmp/my work/a.qpr\" x");
    EXPECT_EQ(command_line_path(line), "/tmp/my work/a.qpr");
    EXPECT_EQ(handed_path(join_command_line({"/tmp/my work/a.qpr"})), "/tmp/my work/a.qpr");
}

TEST(StartCommand, QueryString) {
    struct Case {
        const char* text;
        START_ARGUMENTS expected;
    };
    // The first of a repeated key wins, and a part without "=" is dropped. The split is at the
    // first "=", so a=b=c gives a the value b=c. Nothing is decoded or trimmed: %20 and + stay as
    // they are, and spaces remain part of keys and values.
    const Case cases[] = {
        {"src=2052&tar=1033", {{"src", "2052"}, {"tar", "1033"}}},
        {"src=1&src=2&tar=3", {{"src", "1"}, {"tar", "3"}}},
        {"flag&src=1", {{"src", "1"}}},
        {"=x&a=", {{"", "x"}, {"a", ""}}},
        {"a=b=c", {{"a", "b=c"}}},
        {"&&a=%20+&", {{"a", "%20+"}}},
        {"", {}},
        {" k = v ", {{" k ", " v "}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_query_string(c.text), c.expected);
    }
}

TEST(StartCommand, ArgumentsOfTheNewWindow) {
    // A path may itself contain & and =, so the argument of OPEN_PROJECT_FILE goes whole under
    // "filename" instead of being parsed as a query.
    EXPECT_EQ(start_arguments(OPEN_PROJECT_FILE, "/a&b=c.qpr"), (START_ARGUMENTS{{"filename", "/a&b=c.qpr"}}));
    EXPECT_EQ(start_arguments(CREATE_ALIGN_PROJECT, "src=1&tar=2"), (START_ARGUMENTS{{"src", "1"}, {"tar", "2"}}));
}

TEST(StartCommand, LanguagePair) {
    struct Case {
        const char* argument;
        bool valid;
        std::uint16_t source, target;
    };
    // Both keys are needed, in either order, and each value must be a whole decimal number that
    // fits 16 bits: 65536 is one too many, and 12ab is refused rather than read as 12.
    const Case cases[] = {
        {"src=2052&tar=1033", true, 2052, 1033},
        {"tar=1&src=2", true, 2, 1},
        {"src=2052", false, 0, 0},
        {"src=x&tar=1", false, 0, 0},
        {"src=65536&tar=1", false, 0, 0},
        {"src=-1&tar=1", false, 0, 0},
        {"src=12ab&tar=1", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        const auto pair = language_pair_of(parse_query_string(c.argument));
        ASSERT_EQ(pair.has_value(), c.valid);
        if (!c.valid) continue;
        EXPECT_EQ(pair->source, c.source);
        EXPECT_EQ(pair->target, c.target);
    }
}

TEST(StartCommand, ProjectOfEachCommand) {
    START_COMMAND open{std::string(OPEN_PROJECT_FILE), "/tmp/a.qpr", new_project_file(PROJECT_REVISION, 1, 2)};
    // The raw pointer is kept for comparison, since taking the project moves it out of the
    // command.
    CProjectFile* handed = open.project.get();
    auto project = take_start_project(open);
    EXPECT_EQ(project.get(), handed);
    EXPECT_FALSE(open.project);  // the command holds no project once the window took it

    // With no project handed over, one is made from the language pair in the argument, and it
    // starts out unmodified.
    START_COMMAND align{std::string(CREATE_ALIGN_PROJECT), "src=1&tar=2", nullptr};
    project = take_start_project(align);
    ASSERT_TRUE(project);
    EXPECT_EQ(project->kind, PROJECT_ALIGNMENT);
    EXPECT_EQ(project->source_language, 1);
    EXPECT_EQ(project->target_language, 2);
    EXPECT_FALSE(project->modified);

    START_COMMAND translation{std::string(CREATE_TRANSLATION_PROJECT), "src=2&tar=1", nullptr};
    project = take_start_project(translation);
    ASSERT_TRUE(project);
    EXPECT_EQ(project->kind, PROJECT_TRANSLATION);

    // An unknown command name gives no project even with a valid pair, and a known one gives none
    // when the pair is incomplete.
    START_COMMAND unknown{"OpenSomething", "src=2&tar=1", nullptr};
    EXPECT_FALSE(take_start_project(unknown));
    START_COMMAND bad{std::string(CREATE_TRANSLATION_PROJECT), "src=2", nullptr};
    EXPECT_FALSE(take_start_project(bad));
}

}  // namespace
}  // namespace qelt::app
