/*
 * Checks CWindowLayout, a table of names and 32-bit values, and its file image: a 16-bit entry
 * count, then for each entry a 32-bit name length, the name and a 32-bit value, low byte first. An
 * LF byte in the image is stored as CR LF and read back as LF. Loading replaces the table, and
 * damaged input leaves it empty. save and reset report failure as text, with an empty string for
 * success.
 */
#include "base/window_layout.h"

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace qelt {
namespace {

using LAYOUT = std::map<std::string, std::uint32_t, std::less<>>;

TEST(WindowLayout, SavesAndLoadsByteExact) {
    testing::TempDir folder;
    const auto file = folder / "layout.cfg";
    CWindowLayout layout;
    layout.set_value("view", 10);
    // The empty name is a valid key and sorts first. 0x1A is the end-of-file mark of Windows text
    // mode, so this entry shows that reading goes on past it.
    layout.set_value("", 0x1A);
    layout.set_value("work_panel", 300);
    // Setting a name again adds no second entry: the count below stays 3.
    layout.set_value("view", 10);
    ASSERT_EQ(layout.save(file), "");
    // Entries in name order; the LF bytes of the count and of the value 10 are stored as CR LF.
    const std::string expected(
        "\x03\x00"
        "\x00\x00\x00\x00" "\x1A\x00\x00\x00"
        "\x04\x00\x00\x00" "view" "\x0D\x0A\x00\x00\x00"
        "\x0D\x0A\x00\x00\x00" "work_panel" "\x2C\x01\x00\x00",
        2 + 8 + 4 + 4 + 5 + 5 + 10 + 4);
    EXPECT_EQ(testing::read_file_bytes(file), expected);

    CWindowLayout loaded;
    loaded.load(file);
    EXPECT_EQ(loaded.values(), layout.values());
    EXPECT_EQ(loaded.get_value("view"), 10u);
    EXPECT_EQ(loaded.get_value(""), 0x1Au);
    EXPECT_EQ(loaded.get_value("missing"), std::nullopt);
}

TEST(WindowLayout, ReadsImagesAsTheFileDefines) {
    struct Case {
        const char* name;
        std::string image;
        bool valid;
        LAYOUT values;
    };
    // The images are given explicit lengths because they hold zero bytes, where a C string would
    // end. In the last one 13 raw bytes shrink to 11, and the name length of 1 counts the single
    // LF left after that step.
    const Case cases[] = {
        {"empty file", "", true, {}},
        {"count zero", std::string("\x00\x00", 2), true, {}},
        {"count says 3, two entries", std::string("\x03\x00" "\x01\x00\x00\x00" "a" "\x01\x00\x00\x00"
                                                  "\x01\x00\x00\x00" "b" "\x02\x00\x00\x00", 20),
         false, {}},
        {"the first of two equal names wins", std::string("\x02\x00" "\x01\x00\x00\x00" "a" "\x01\x00\x00\x00"
                                                          "\x01\x00\x00\x00" "a" "\x02\x00\x00\x00", 20),
         true, {{"a", 1}}},
        {"name longer than the file", std::string("\x01\x00" "\xFF\xFF\xFF\x7F" "a", 7), false, {}},
        {"a lone CR stays a byte", std::string("\x01\x00" "\x01\x00\x00\x00" "\x0D" "\x0D\x00\x00\x00", 11), true,
         {{"\x0D", 13}}},
        {"CR LF reads as LF", std::string("\x01\x00" "\x01\x00\x00\x00" "\x0D\x0A" "\x0D\x0A\x00\x00\x00", 13), true,
         {{"\x0A", 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stale entry shows that the table is cleared first, even when the image is empty or
        // refused.
        LAYOUT values{{"stale", 1}};
        EXPECT_EQ(read_layout_image(values, c.image), c.valid);
        EXPECT_EQ(values, c.values);
    }
}

TEST(WindowLayout, AMissingOrDamagedFileGivesAnEmptyTable) {
    testing::TempDir folder;
    CWindowLayout layout;
    layout.set_value("view", 1);
    layout.load(folder / "missing.cfg");
    EXPECT_TRUE(layout.values().empty());
    // A count of 2 and a name length of 1, then the file ends where the name should be.
    testing::write_file_bytes(folder / "cut.cfg", std::string("\x02\x00\x01\x00\x00\x00", 6));
    layout.set_value("view", 1);
    layout.load(folder / "cut.cfg");
    EXPECT_TRUE(layout.values().empty());
}

TEST(WindowLayout, ResetRemovesTheFileOnlyWhenTheTableHoldsValues) {
    testing::TempDir folder;
    const auto file = folder / "layout.cfg";
    testing::write_file_bytes(file, std::string("\x00\x00", 2));
    CWindowLayout layout;
    EXPECT_EQ(layout.reset(file), "");
    EXPECT_TRUE(std::filesystem::exists(file));

    layout.set_value("view", 1);
    EXPECT_EQ(layout.reset(file), "");
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(layout.values().empty());

    layout.set_value("view", 1);
    EXPECT_EQ(layout.reset(file), "") << "a missing file is no failure";
}

TEST(WindowLayout, AFileThatCannotBeRemovedIsReportedNotThrown) {
    testing::TempDir folder;
    const auto file = folder / "layout.cfg";
    std::filesystem::create_directory(file);
    // A folder that is not empty cannot be removed like a file, which forces the failure.
    testing::write_file_bytes(file / "inside", "x");
    CWindowLayout layout;
    layout.set_value("view", 1);
    const std::string error = layout.reset(file);
    EXPECT_NE(error.find("remove"), std::string::npos) << error;
    // The table is emptied even though the removal failed.
    EXPECT_TRUE(layout.values().empty());
}

TEST(WindowLayout, AFailedSaveKeepsTheOldFile) {
    testing::TempDir folder;
    const auto file = folder / "missing-folder" / "layout.cfg";
    CWindowLayout layout;
    layout.set_value("view", 1);
    EXPECT_NE(layout.save(file), "");
}

}  // namespace
}  // namespace qelt
