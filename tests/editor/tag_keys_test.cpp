/*
 * Covers the editing keys that work on a target held as styled characters: inserting missing
 * source tags, toggling typed names into tags, typing over a range, and splitting or merging units
 * at the caret. Caret positions count each displayed character, tag names included, while code
 * offsets and split positions count only text, so the two differ by the length of the tags before
 * them. The last test carries merge and split through to the records of an imported document.
 */
#include "editor/tag_keys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/tagged_test_processor.h"
#include "project/data_file.h"

namespace qelt {
namespace {

constexpr TAG_CODE keys_at(TAG_CODE kind, std::uint32_t offset) { return tag_with_offset(kind, offset); }

// With no spans passed, each character gets the plain style, so braces in the text are ordinary
// characters.
STYLED_TEXT plain(std::string_view text) { return styled_display_text(text, {}); }

std::string text_of(const STYLED_TEXT& cells) {
    std::string text;
    for (const STYLED_CELL& cell : cells)
        text += cell.ch;
    return text;
}

// Each character as "t" (tag style) or "." (plain).
std::string styles_of(const STYLED_TEXT& cells) {
    std::string styles;
    for (const STYLED_CELL& cell : cells)
        styles += (cell.style & STYLE_TAG_BIT) != 0 ? 't' : '.';
    return styles;
}

TEST(TagKeys, MissingTagsArriveOnePerPressInSourceOrder) {
    std::vector<TAG_SPAN> source_tags;
    build_tagged_display_text(
        "Hello world.",
        {keys_at(TAG_BOLD, 0), keys_at(TAG_BOLD | TAG_CLOSING_BIT, 5), keys_at(tag_with_number(TAG_OBJECT, 1), 6)},
        TAG_LEVEL_FORMATTING, source_tags);
    ASSERT_EQ(source_tags.size(), 3u);

    STYLED_TEXT target = plain("Hallo Welt.");
    std::size_t caret = 0;
    // The first press inserts "{b}" and moves the caret behind it, to 3. "Hallo" then ends at 8;
    // the four characters of "{/b}" push the space to 12, so the last caret is 13.
    ASSERT_TRUE(insert_missing_tag(target, caret, source_tags));
    EXPECT_EQ(caret, 3u);
    caret = 8;  // behind "Hallo"
    ASSERT_TRUE(insert_missing_tag(target, caret, source_tags));
    caret = 13;  // behind the space
    ASSERT_TRUE(insert_missing_tag(target, caret, source_tags));
    EXPECT_EQ(text_of(target), "{b}Hallo{/b} {o:1}Welt.");
    EXPECT_EQ(target[13].style, STYLE_ELEMENT_TAG);
    EXPECT_EQ(target[0].style, STYLE_FORMATTING_TAG);
    EXPECT_FALSE(insert_missing_tag(target, caret, source_tags));
    EXPECT_EQ(get_text_and_tags(target).tags,
              (std::vector<TAG_CODE>{keys_at(TAG_BOLD, 0), keys_at(TAG_BOLD | TAG_CLOSING_BIT, 5),
                                     keys_at(tag_with_number(TAG_OBJECT, 1), 6)}));

    // A tag the target has already counts once; "{b}" typed as plain text does not count.
    STYLED_TEXT partly = testing::marked_text("{b}Hallo [{b}]");
    caret = partly.size();
    ASSERT_TRUE(insert_missing_tag(partly, caret, source_tags));
    EXPECT_EQ(text_of(partly), "{b}Hallo {b}{/b}");
}

TEST(TagKeys, ToggleTurnsASelectionIntoTagsAndBack) {
    STYLED_TEXT cells = plain("Say {b}hi{/b} {x} {");
    // The known names at 4 to 6 and 9 to 12 become tags; "{x}" and the lone brace stay plain. The
    // text offsets are 4 and 6, since the characters of "{b}" do not count.
    EXPECT_TRUE(toggle_tags(cells, 0, cells.size()));
    EXPECT_EQ(styles_of(cells), "....ttt..tttt......");
    EXPECT_EQ(get_text_and_tags(cells),
              (TARGET_CONTENT{"Say hi {x} {", {keys_at(TAG_BOLD, 4), keys_at(TAG_BOLD | TAG_CLOSING_BIT, 6)}}));

    // A selection touching one tag character makes the whole selection plain.
    EXPECT_TRUE(toggle_tags(cells, 6, 8));
    // Only characters 6 and 7 were selected, so "{b" keeps the tag style while its closing brace
    // has lost it.
    EXPECT_EQ(styles_of(cells), "....tt...tttt......");
    EXPECT_TRUE(toggle_tags(cells, 0, cells.size()));
    EXPECT_EQ(styles_of(cells), "...................");
    EXPECT_EQ(get_text_and_tags(cells).tags, std::vector<TAG_CODE>{});

    STYLED_TEXT unknown = plain("{x}");
    EXPECT_FALSE(toggle_tags(unknown, 0, 3));
    EXPECT_FALSE(toggle_tags(unknown, 2, 2));
}

TEST(TagKeys, TypingOverASelectionReplacesItsTags) {
    STYLED_TEXT cells = testing::marked_text("[{b}]Bold[{/b}] text");
    // The eleven characters are 3 for "{b}", 4 for "Bold" and 4 for "{/b}", so both tags go with
    // the word and the new text is plain.
    replace_range(cells, 0, 11, "Plain");
    EXPECT_EQ(text_of(cells), "Plain text");
    EXPECT_EQ(styles_of(cells), "..........");
    EXPECT_EQ(get_text_and_tags(cells), (TARGET_CONTENT{"Plain text", {}}));
    replace_range(cells, 5, 100, "");
    EXPECT_EQ(text_of(cells), "Plain");
}

TEST(TagKeys, SplitPositionCountsNoTagText) {
    const STYLED_TEXT cells = testing::marked_text("[{b}]Hello[{/b}] world.[{s:1}]");
    struct Case {
        std::size_t caret;
        std::optional<std::size_t> position;
    };
    // The characters are "{b}" at 0 to 2, "Hello" at 3 to 7, "{/b}" at 8 to 11, " world." at 12 to
    // 18 and "{s:1}" at 19 to 23. Caret 12 gives 12 - 3 - 4 = 5, and caret 8, just before the
    // closing tag, gives 8 - 3 = 5. A split needs text on both sides.
    const Case cases[] = {
        {12, 5},            // right behind the closing tag
        {13, 6},            // behind the space
        {8, 5},             // inside "Hello": the opening tag is not counted
        {0, std::nullopt},  // at the start
        {3, std::nullopt},  // only a tag before the caret
        {19, std::nullopt},  // only a tag after the caret
        {cells.size(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caret);
        EXPECT_EQ(split_position(cells, c.caret), c.position);
    }
    // Blanks alone before the caret do not count as text.
    EXPECT_EQ(split_position(plain("   x"), 2), std::nullopt);
}

TEST(TagKeys, MergeNeedsOnlyBlanksAfterTheCaret) {
    const STYLED_TEXT cells = plain("End. \t\r\n");
    EXPECT_TRUE(caret_allows_merge(cells, 4));
    EXPECT_TRUE(caret_allows_merge(cells, cells.size()));
    EXPECT_FALSE(caret_allows_merge(cells, 3));
    EXPECT_FALSE(caret_allows_merge(cells, 0));
    EXPECT_FALSE(caret_allows_merge(plain("a\xC2\xA0"), 1));  // a no-break space is text
}

TEST(TagKeys, DeleteMergesAndAltEnterSplitsRealUnits) {
    // The first unit of the real Word documents that shares its paragraph with the next one.
    std::unique_ptr<CDataFile> imported;
    int unit = -1;
    for (const std::filesystem::path& path : testing::word_fixtures()) {
        // A refused document leaves imported null, which the inner loop's condition checks. The
        // outer loop stops at the first hit, so that imported is still the file that unit belongs
        // to.
        imported = testing::import_word_fixture(path);
        for (int i = 0; imported && i + 1 < static_cast<int>(imported->records.size()) && unit < 0; ++i)
            if (imported->can_merge_units(i))
                unit = i;
        if (unit >= 0)
            break;
    }
    ASSERT_GE(unit, 0) << "no fixture has two units in one paragraph";
    CDataFile& file = *imported;
    const int count = static_cast<int>(file.records.size());

    const std::string first = file.records[static_cast<std::size_t>(unit)].source;
    const std::string second = file.records[static_cast<std::size_t>(unit) + 1].source;
    PREVIEW_CHANGE change;
    EXPECT_EQ(merge_at_caret(file, unit, plain(first), 0, change), UNIT_KEY_RESULT::nothing);
    ASSERT_EQ(merge_at_caret(file, unit, plain(first), first.size(), change), UNIT_KEY_RESULT::done);
    EXPECT_EQ(static_cast<int>(file.records.size()), count - 1);
    const std::string merged = file.records[static_cast<std::size_t>(unit)].source;
    EXPECT_NE(merged.find(second), std::string::npos);

    // Split again behind the first unit's text (with a tag before it that must not count).
    STYLED_TEXT cells = testing::marked_text("[{b}]" + merged);
    // The caret is 3 cells for "{b}" plus the place of the second unit's text in the merged one.
    // Searching for that place avoids assuming that the merge simply joins both texts.
    ASSERT_EQ(split_at_caret(file, unit, cells, 3 + merged.find(second), change), UNIT_KEY_RESULT::done);
    EXPECT_EQ(static_cast<int>(file.records.size()), count);
    EXPECT_EQ(file.records[static_cast<std::size_t>(unit) + 1].source, second);

    const int last = count - 1;
    const std::string last_text = file.records[static_cast<std::size_t>(last)].source;
    // The caret stands at the end, as a merge needs, but the last unit has no successor. The
    // result is refused, not nothing, which tells the two failures apart.
    EXPECT_EQ(merge_at_caret(file, last, plain(last_text), last_text.size(), change), UNIT_KEY_RESULT::refused);
    EXPECT_EQ(static_cast<int>(file.records.size()), count);
}

}  // namespace
}  // namespace qelt
