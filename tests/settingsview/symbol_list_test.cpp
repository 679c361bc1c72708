/*
 * Checks how text becomes a list of symbols and how that list is stored and read again. The
 * parsing tests hand text straight to parse_symbols, and the byte tests fix the exact file
 * contents and the UTF-16 reading without touching a disk. The SymbolListTest cases run
 * CSymbolList against a temporary folder. They call load before set, because set reports whether
 * the given list differs from the one already held.
 */
#include "settingsview/symbol_list.h"

#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qelt {
namespace {

using SYMBOLS = std::vector<std::u16string>;

// The order matters, since the tests compare whole vectors.
const SYMBOLS default_symbols = {u"‰", u"°", u"℃", u"℉", u"㏄", u"㏕", u"㎜",
                                 u"㎝", u"㎞", u"㏎", u"㎡", u"㎎", u"㎏"};

std::string numbered_lines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "s" + std::to_string(i) + "\n";
    return text;
}

TEST(ParseSymbols, LinesBecomeSymbols) {
    struct Case {
        const char* name;
        std::string text;
        SYMBOLS symbols;
    };
    // Two limits show here. Nine one-byte characters are too many while eight pass, and eight
    // characters still fail at 32 bytes, though seven at 28 bytes and eight at 24 pass.
    const Case cases[] = {
        {"one ℃ from three lines", "℃\r\n  ℃  \n℃\t\n", {u"℃"}},
        {"blank lines and CR LF pairs", "\r\n\r\na\n\rb\r\r\n", {u"a", u"b"}},
        {"nine characters dropped", "123456789\n12345678", {u"12345678"}},
        {"eight four-byte characters (32 bytes) dropped", "😀😀😀😀😀😀😀😀\nx", {u"x"}},
        {"seven four-byte characters taken", "😀😀😀😀😀😀😀", {u"😀😀😀😀😀😀😀"}},
        {"eight three-byte characters (24 bytes) taken", "㎡㎡㎡㎡㎡㎡㎡㎡", {u"㎡㎡㎡㎡㎡㎡㎡㎡"}},
        {"inner blanks kept", " a b ", {u"a b"}},
        {"blanks before a malformed tail trimmed", "a\t\xDF\nb \xC3", {u"a", u"b"}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse_symbols(c.text), c.symbols);
    }
}

TEST(ParseSymbols, SixtyLinesKeepTheFirstFifty) {
    const SYMBOLS symbols = parse_symbols(numbered_lines(60));
    ASSERT_EQ(symbols.size(), 50u);
    EXPECT_EQ(symbols.front(), u"s0");
    EXPECT_EQ(symbols.back(), u"s49");
}

TEST(ParseSymbols, RepeatsDoNotCountTowardsTheFifty) {
    // The repeated "a" takes one place, so s0 to s48 fill the other 49. Were repeats counted, the
    // first 50 lines would give only 48 symbols.
    const SYMBOLS symbols = parse_symbols("a\na\na\n" + numbered_lines(60));
    ASSERT_EQ(symbols.size(), 50u);
    EXPECT_EQ(symbols[1], u"s0");
}

TEST(ParseSymbols, DefaultTextIsTheThirteenBuiltInSymbols) {
    // Twelve symbols take three bytes each and "°" takes two, 38 in all; the other 12 are one-byte
    // separators between the 13 symbols.
    EXPECT_EQ(default_symbols_text().size(), 50u);
    EXPECT_EQ(parse_symbols(default_symbols_text()), default_symbols);
}

TEST(SymbolsFile, BytesAreBomAndCrLfSeparatedUtf8) {
    EXPECT_EQ(symbols_file_bytes({}), "");
    EXPECT_EQ(symbols_file_bytes({u"℃"}), "\xEF\xBB\xBF\xE2\x84\x83");
    // The literal is split after the mark because a hex escape would otherwise take in the "a" as
    // another digit.
    EXPECT_EQ(symbols_file_bytes({u"a", u"㎡", u"😀"}),
              "\xEF\xBB\xBF" "a\r\n\xE3\x8E\xA1\r\n\xF0\x9F\x98\x80");
}

TEST(SymbolsFile, Utf16LittleEndianReadsAsItsUtf8Form) {
    const std::string utf8 = "℃\r\n㎡\r\nab";
    std::string utf16 = "\xFF\xFE";
    for (const char16_t unit : std::u16string(u"℃\r\n㎡\r\nab")) {
        // The low byte goes first, so ℃ (U+2103) becomes 03 21, matching the FF FE mark.
        utf16 += static_cast<char>(unit & 0xFF);
        utf16 += static_cast<char>(unit >> 8);
    }
    EXPECT_EQ(read_symbols_bytes(utf16), parse_symbols(utf8));
    EXPECT_EQ(read_symbols_bytes(utf16), (SYMBOLS{u"℃", u"㎡", u"ab"}));
}

class SymbolListTest : public ::testing::Test {
protected:
    testing::TempDir folder;
    CSymbolList list;
    std::filesystem::path file() const { return folder / symbols_file_name; }
};

TEST_F(SymbolListTest, NoFileOrAnEmptyFileGivesTheBuiltInList) {
    list.load(folder.path());
    EXPECT_EQ(list.get(), default_symbols);
    testing::write_file_bytes(file(), "");
    list.load(folder.path());
    EXPECT_EQ(list.get(), default_symbols);
}

TEST_F(SymbolListTest, AWrittenFileReadsBackToTheSameList) {
    list.load(folder.path());
    const SYMBOLS edited = {u"α", u"β", u"😀"};
    std::string error;
    EXPECT_TRUE(list.set(edited, folder.path(), error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(testing::read_file_bytes(file()), symbols_file_bytes(edited));
    // A second object has to get the list from the file, not from memory.
    CSymbolList again;
    again.load(folder.path());
    EXPECT_EQ(again.get(), edited);
}

TEST_F(SymbolListTest, TheSameListWritesNothing) {
    list.load(folder.path());
    std::string error;
    EXPECT_FALSE(list.set(default_symbols, folder.path(), error));
    EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(SymbolListTest, AnEmptiedListLeavesAnEmptyFileAndTheDefaultsComeBack) {
    list.load(folder.path());
    std::string error;
    // Emptying lasts only until the next load, which treats the zero-byte file like a missing one.
    EXPECT_TRUE(list.set({}, folder.path(), error));
    EXPECT_TRUE(list.get().empty());
    EXPECT_EQ(testing::read_file_bytes(file()), "");
    EXPECT_TRUE(std::filesystem::exists(file()));
    list.load(folder.path());
    EXPECT_EQ(list.get(), default_symbols);
}

TEST_F(SymbolListTest, AFailedWriteIsReportedAndTheListStillChanges) {
    list.load(folder.path());
    // A folder where the file belongs: the rename fails, whoever runs the test.
    std::filesystem::create_directories(file() / "x");
    std::string error;
    // The result tells that the list changed, not that it was saved; only the error text shows the
    // failed write.
    EXPECT_TRUE(list.set({u"y"}, folder.path(), error));
    EXPECT_NE(error, "");
    EXPECT_EQ(list.get(), SYMBOLS{u"y"});
    EXPECT_TRUE(std::filesystem::is_directory(file() / "x"));
}

}  // namespace
}  // namespace qelt
