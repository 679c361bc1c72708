/*
 * Runs the desktop registration and shortcut functions against temporary folders, then searches
 * the files they leave behind for exact lines. Where a function finds its folder through an XDG
 * variable, the test points that variable at a temporary folder with CScopedEnvironment. The
 * environment belongs to the whole process, so the order of declarations matters: the folder
 * object comes first and the variable second, and on leaving the test the old value is back before
 * the folder object goes away.
 */
#include "platform/file_association.h"

#include "testing/temp_dir.h"
#include "testing/test_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace qelt::platform {
namespace {

// Sets an environment variable for the life of the object, then puts the old value back.
class CScopedEnvironment {
public:
    // An empty optional unsets the variable, while an empty string sets it to nothing. The old
    // value is copied before setenv runs, because a later setenv or unsetenv may invalidate the
    // pointer that getenv returned.
    CScopedEnvironment(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name))
            previous_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~CScopedEnvironment() {
        if (previous_)
            setenv(name_, previous_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Holds the pointer and not a copy, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    // Stays without a value if the variable was not set, so the destructor can tell that apart
    // from a variable set to an empty string.
    std::optional<std::string> previous_;
};

std::filesystem::perms permissions_of(const std::filesystem::path& file) {
    return std::filesystem::status(file).permissions();
}

TEST(FileAssociation, ExecArgumentsAreQuotedAndEscaped) {
    struct Case {
        std::string argument;
        std::string quoted;
    };
    // Two layers of escaping add up. Quoting puts a backslash before a quote, dollar sign,
    // backtick or backslash, and the string rules of a desktop entry then double each backslash.
    // So a"b becomes a\"b and then a\\"b, and a single backslash ends up as four. A percent sign
    // is doubled instead, since a single one starts a field code such as %f.
    const Case cases[] = {
        {"/opt/qelt/qelt", "\"/opt/qelt/qelt\""},
        {"/opt/My Programs/qelt", "\"/opt/My Programs/qelt\""},
        {"/opt/a\"b/qelt", "\"/opt/a\\\\\"b/qelt\""},
        {"/opt/$HOME/qelt", "\"/opt/\\\\$HOME/qelt\""},
        {"/opt/a\\b", "\"/opt/a\\\\\\\\b\""},
        {"/opt/100%/qelt", "\"/opt/100%%/qelt\""},
        {"/opt/`x`", "\"/opt/\\\\`x\\\\`\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(quote_exec_argument(c.argument), c.quoted);
    }
}

TEST(FileAssociation, RegistersTheTypeAndAnEntryThatOpensIt) {
    testing::TempDir data;
    const CScopedEnvironment data_home("XDG_DATA_HOME", data.path().string());
    const std::filesystem::path program = "/opt/My Programs/qelt";
    ASSERT_TRUE(register_file_association(program));
    const std::filesystem::path type_file = data / "mime/packages/qelt2-projectfile.xml";
    const std::filesystem::path entry_file = data / "applications/QELT2.ProjectFile.desktop";
    const std::string type = testing::read_file_bytes(type_file);
    const std::string entry = testing::read_file_bytes(entry_file);
    // The same type name must stand here and in the entry's MimeType line below, as it is what
    // ties *.qpr files to the program.
    EXPECT_NE(type.find("<mime-type type=\"application/x-qelt2-projectfile\">"), std::string::npos);
    EXPECT_NE(type.find("<glob pattern=\"*.qpr\"/>"), std::string::npos);
    EXPECT_NE(type.find("<comment>Orvane翻译软件项目文件</comment>"), std::string::npos);
    // The newlines at both ends pin the whole line. The space in the path needs the quotes, and %f
    // stays outside them so that it is still read as a field code.
    EXPECT_NE(entry.find("\nExec=\"/opt/My Programs/qelt\" %f\n"), std::string::npos);
    EXPECT_NE(entry.find("\nMimeType=application/x-qelt2-projectfile;\n"), std::string::npos);
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
    EXPECT_TRUE((permissions_of(entry_file) & std::filesystem::perms::others_read) != std::filesystem::perms::none);

    // Twice gives the same files and success again.
    ASSERT_TRUE(register_file_association(program));
    EXPECT_EQ(testing::read_file_bytes(type_file), type);
    EXPECT_EQ(testing::read_file_bytes(entry_file), entry);
}

TEST(FileAssociation, AnyFailedWriteFailsTheRegistration) {
    testing::TempDir data;
    const CScopedEnvironment data_home("XDG_DATA_HOME", data.path().string());
    // The type is written, the entry's folder cannot be made.
    testing::write_file_bytes(data / "applications", "not a folder");
    EXPECT_FALSE(register_file_association("/opt/qelt/qelt"));
    // The type file written before the failure stays in place: a failed registration is reported,
    // not rolled back.
    EXPECT_TRUE(std::filesystem::exists(data / "mime/packages/qelt2-projectfile.xml"));
    EXPECT_FALSE(register_file_association(""));
}

TEST(FileAssociation, RunningProgramRegistersItself) {
    testing::TempDir data;
    const CScopedEnvironment data_home("XDG_DATA_HOME", data.path().string());
    ASSERT_TRUE(register_file_association());
    const std::string entry = testing::read_file_bytes(data / "applications/QELT2.ProjectFile.desktop");
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // The path is pasted in as it is, so this holds while the test binary's own path has no
    // character that quote_exec_argument would change.
    EXPECT_NE(entry.find("Exec=\"" + self + "\" %f"), std::string::npos);
}

TEST(DesktopShortcut, LauncherOnTheDesktopReplacedOnTheSecondRun) {
    testing::TempDir desktop;
    const CScopedEnvironment desktop_dir("XDG_DESKTOP_DIR", desktop.path().string());
    create_desktop_shortcut();
    const std::filesystem::path launcher = desktop / "OrvaneCAT.desktop";
    const std::string first = testing::read_file_bytes(launcher);
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_NE(first.find("\nName=OrvaneCAT\n"), std::string::npos);
    // The line ends right after the closing quote: this launcher passes no arguments, not even %f.
    EXPECT_NE(first.find("\nExec=\"" + self.string() + "\"\n"), std::string::npos);
    EXPECT_NE(first.find("\nPath=" + self.parent_path().string() + "\n"), std::string::npos);
    EXPECT_TRUE((permissions_of(launcher) & std::filesystem::perms::owner_exec) != std::filesystem::perms::none);
    // Spoils the file first, so the last comparison can hold only if the second call really writes
    // it again.
    testing::write_file_bytes(launcher, "old");
    create_desktop_shortcut();
    EXPECT_EQ(testing::read_file_bytes(launcher), first);
}

TEST(DesktopShortcut, ShortcutWithArgumentsAndDescription) {
    testing::TempDir folder;
    // The arguments go after the quoted program unchanged, so %f keeps its meaning. The fifth
    // argument is empty, and the launcher then has no Path line at all.
    ASSERT_TRUE(create_shortcut("--open %f", "/opt/qelt/qelt", "翻译", folder.path(), {}, "说明", "/opt/qelt/icon.png"));
    const std::string launcher = testing::read_file_bytes(folder / "翻译.desktop");
    EXPECT_NE(launcher.find("\nExec=\"/opt/qelt/qelt\" --open %f\n"), std::string::npos);
    EXPECT_NE(launcher.find("\nComment=说明\n"), std::string::npos);
    EXPECT_NE(launcher.find("\nIcon=/opt/qelt/icon.png\n"), std::string::npos);
    EXPECT_EQ(launcher.find("Path="), std::string::npos);
    testing::write_file_bytes(folder / "file", "x");
    // A regular file in the folder's place and an empty folder path both give false.
    EXPECT_FALSE(create_shortcut({}, "/opt/qelt/qelt", "x", folder / "file", {}, {}, {}));
    EXPECT_FALSE(create_shortcut({}, "/opt/qelt/qelt", "x", {}, {}, {}, {}));
}

TEST(DesktopShortcut, DesktopFolderFromTheUserDirectories) {
    testing::TestHome home;
    testing::TempDir config;
    const CScopedEnvironment no_desktop("XDG_DESKTOP_DIR", std::nullopt);
    const CScopedEnvironment config_home("XDG_CONFIG_HOME", config.path().string());
    EXPECT_EQ(desktop_folder(), home.path() / "Desktop");
    testing::write_file_bytes(config / "user-dirs.dirs", "# comment\nXDG_DESKTOP_DIR=\"$HOME/桌面\"\n");
    // The comment line is passed over and $HOME in the quoted value is replaced by the home
    // folder.
    EXPECT_EQ(desktop_folder(), std::filesystem::path(home.path().string() + "/桌面"));
    // A relative value is ignored and the configured folder still wins. This object nests inside
    // no_desktop for the same variable; destruction in reverse order unsets it first and then
    // restores the value from before the test.
    const CScopedEnvironment relative("XDG_DESKTOP_DIR", "relative/desk");
    EXPECT_EQ(desktop_folder(), std::filesystem::path(home.path().string() + "/桌面"));
}

}  // namespace
}  // namespace qelt::platform
