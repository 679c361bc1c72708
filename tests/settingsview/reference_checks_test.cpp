/*
 * Builds small file headers in memory and checks how they are judged against a wanted language
 * pair, source 1 and target 2. The first test feeds the bytes straight to the header check. The
 * second writes them to a temporary folder and goes through the file check, whose messages add the
 * path. The remaining tests need no files: they pin down how a path is matched against a list and
 * how its short name is cut out.
 */
#include "settingsview/reference_checks.h"

#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace qelt {
namespace {

// Low byte first: 514 is 0x0202 and gives 02 02, while 512 gives 00 02. The braces build the
// string from exactly two characters, so a zero byte is kept and does not end it.
std::string u16(std::uint16_t value) { return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)}; }

// The 18 bytes a project file starts with: magic, a u32, the layout, four bytes, the languages.
std::string project_header(const char* magic, std::uint16_t layout, std::uint16_t source, std::uint16_t target) {
    // The layout falls at offset 8, the source language at 14 and the target at 16, so the last
    // field ends at byte 18. The 16 zeros after it stand for the rest of a file, and a header cut
    // to 17 bytes loses the target's high byte.
    return std::string(magic, 4) + std::string(4, '\0') + u16(layout) + std::string(4, '\0') + u16(source) +
           u16(target) + std::string(16, '\0');
}

std::string term_base_header(std::uint16_t version, std::uint16_t source, std::uint16_t target) {
    // The version is at offset 4, the languages at 8 and 10, so the fields take 12 bytes. The
    // 11-byte case below therefore lacks only the last byte of the target.
    return "DICT" + u16(version) + u16(0) + u16(source) + u16(target) + std::string(8, '\0');
}

std::string memory_header(std::uint16_t version, std::uint16_t source, std::uint16_t target) {
    // No spare field follows the version here, so the languages are at 6 and 8, two bytes earlier
    // than in a term base.
    return "QTTM" + u16(version) + u16(source) + u16(target) + std::string(8, '\0');
}

// An empty error means the header is accepted. Swapped languages are an error for a project or a
// term base, but a memory may be used backwards, so there they set the reversed flag and leave the
// error empty.
TEST(ReferenceHeaders, KindsVersionsAndDirections) {
    struct Case {
        const char* name;
        REFERENCE_KIND kind;
        std::string header;
        std::string error;
        bool reversed;
    };
    // The rows sit on the edges of what is accepted: layouts 511 and 515 fail while 512 and 514
    // pass. A proofreading or revision magic counts as a wrong format, but an alignment magic gets
    // the kind error, which has its own message.
    const Case cases[] = {
        {"translation project", REFERENCE_KIND::project, project_header("QTPF", 512, 1, 2), "", false},
        {"translation project, layout 514", REFERENCE_KIND::project, project_header("QTPF", 514, 1, 2), "", false},
        {"layout 511", REFERENCE_KIND::project, project_header("QTPF", 511, 1, 2), reference_format_error, false},
        {"layout 515", REFERENCE_KIND::project, project_header("QTPF", 515, 1, 2), reference_format_error, false},
        {"proofreading project", REFERENCE_KIND::project, project_header("QPRO", 512, 1, 2), reference_format_error, false},
        {"revision project", REFERENCE_KIND::project, project_header("QREV", 512, 1, 2), reference_format_error, false},
        {"alignment project", REFERENCE_KIND::project, project_header("QAPF", 512, 1, 2), reference_kind_error, false},
        {"project of the reverse direction", REFERENCE_KIND::project, project_header("QTPF", 512, 2, 1),
         reference_direction_error, false},
        {"project header cut short", REFERENCE_KIND::project, project_header("QTPF", 512, 1, 2).substr(0, 17),
         reference_format_error, false},
        {"term base", REFERENCE_KIND::term_base, term_base_header(512, 1, 2), "", false},
        {"term base of the reverse direction", REFERENCE_KIND::term_base, term_base_header(512, 2, 1),
         reference_direction_error, false},
        {"term base of another version", REFERENCE_KIND::term_base, term_base_header(513, 1, 2), reference_format_error,
         false},
        {"term base of 11 bytes", REFERENCE_KIND::term_base, term_base_header(512, 1, 2).substr(0, 11),
         reference_format_error, false},
        {"memory", REFERENCE_KIND::memory, memory_header(512, 1, 2), "", false},
        {"memory of the reverse direction", REFERENCE_KIND::memory, memory_header(512, 2, 1), "", true},
        {"memory of other languages", REFERENCE_KIND::memory, memory_header(512, 1, 3), reference_direction_error, false},
        {"memory of another version", REFERENCE_KIND::memory, memory_header(511, 1, 2), reference_format_error, false},
        {"memory with a term-base header", REFERENCE_KIND::memory, term_base_header(512, 1, 2), reference_format_error,
         false},
        {"empty", REFERENCE_KIND::memory, "", reference_format_error, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pair 1, 2 stays fixed for every row, so a header with 2, 1 is the reverse direction
        // and one with 1, 3 matches in neither.
        const REFERENCE_CHECK check = check_reference_header(c.kind, c.header, 1, 2);
        EXPECT_EQ(check.error, c.error);
        EXPECT_EQ(check.reversed, c.reversed);
    }
}

// Covers what the file check adds to the header check: the path in the message, and the reading
// itself.
TEST(ReferenceFiles, MessagesNameTheFullPath) {
    testing::TempDir folder;
    const std::filesystem::path empty = folder / "空.qpm";
    // A file of no bytes gets the same message as a missing one, although an empty header passed
    // directly gives the format error.
    testing::write_file_bytes(empty, "");
    EXPECT_EQ(check_reference_file(REFERENCE_KIND::memory, empty, 1, 2).error, "无法打开" + empty.string() + "。");
    const std::filesystem::path missing = folder / "missing.qpd";
    EXPECT_EQ(check_reference_file(REFERENCE_KIND::term_base, missing, 1, 2).error,
              "无法打开" + missing.string() + "。");
    const std::filesystem::path alignment = folder / "align.qpr";
    // The header's kind error comes back with the full path in front of it.
    testing::write_file_bytes(alignment, project_header("QAPF", 512, 1, 2));
    EXPECT_EQ(check_reference_file(REFERENCE_KIND::project, alignment, 1, 2).error,
              alignment.string() + "不是翻译项目文件。");
    const std::filesystem::path reversed = folder / "reversed.qpm";
    testing::write_file_bytes(reversed, memory_header(512, 2, 1));
    // The reversed flag must survive the way through the file check, since a backwards memory
    // gives no message that would reveal it.
    const REFERENCE_CHECK check = check_reference_file(REFERENCE_KIND::memory, reversed, 1, 2);
    EXPECT_EQ(check.error, "");
    EXPECT_TRUE(check.reversed);
}

// Paths are compared as text with nothing normalised: a different case or a doubled slash is
// enough to make a path count as not listed.
TEST(ReferenceFiles, PathsAreComparedExactly) {
    const std::u16string a = u"/data/Memory.qpm";
    const std::u16string b = u"/data/x.qpm";
    EXPECT_TRUE(is_listed_path(u"/data/Memory.qpm", {a, b}));
    EXPECT_FALSE(is_listed_path(u"/data/memory.qpm", {a, b})) << "another file on this system";
    EXPECT_FALSE(is_listed_path(u"/data//Memory.qpm", {a, b}));
}

// Both the slash and the backslash count as separators. A name without one comes back whole, and
// so does a path whose only separator is its first character.
TEST(ReferenceFiles, DisplayNameIsThePartAfterTheLastSeparator) {
    EXPECT_EQ(reference_display_name(u"/a/b/词典.qpd"), u"词典.qpd");
    EXPECT_EQ(reference_display_name(u"..\\x\\m.qpm"), u"m.qpm");
    EXPECT_EQ(reference_display_name(u"m.qpm"), u"m.qpm");
    EXPECT_EQ(reference_display_name(u"/m.qpm"), u"/m.qpm");
}

}  // namespace
}  // namespace qelt
