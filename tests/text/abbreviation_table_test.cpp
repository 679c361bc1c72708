/*
 * Checks the per-language abbreviation lists in three forms: the binary image, the text shown in
 * the editor and the list packed in a model file. The helpers build images field by field, so
 * expected bytes never come from write_image itself. Some tests use a local CAbbreviationTable.
 * Those that call free functions such as get_abbreviation_set work on a table that outlives the
 * test, so they create a TestHome first and leave their language without a list at the end.
 */
#include "text/abbreviation_table.h"

#include <gtest/gtest.h>

#include "base/binary_io.h"
#include "testing/stored_zip.h"
#include "testing/temp_dir.h"
#include "testing/test_home.h"

namespace qelt {
namespace {

// Layout of one language: 16-bit id, 32-bit word count, then each word behind its length. Words
// are written in the order given, so a caller that compares with write_image has to pass them
// sorted.
std::string language_record(std::uint16_t id, const std::vector<std::string>& words) {
    std::string record;
    append_u16(record, id);
    append_u32(record, static_cast<std::uint32_t>(words.size()));
    for (const std::string& word : words)
        append_sized_bytes(record, word);
    return record;
}

// The count is taken as given and not checked against the records, which lets a test announce two
// languages and supply only part of the second.
std::string image_of(std::uint16_t count, const std::string& records) {
    std::string image = "ABBR";
    append_u16(image, count);
    return image + records;
}

// get() gives null for a language without a list; skipping those keeps "no list" apart from "empty
// list", which does get an entry. Only ids 0 to 15 are asked, so a list stored under 40 does not
// show up here.
std::map<LANGUAGE_ID, ABBREVIATION_SET> contents(const CAbbreviationTable& table) {
    std::map<LANGUAGE_ID, ABBREVIATION_SET> result;
    for (LANGUAGE_ID id = 0; id < 16; ++id) {
        if (const auto set = table.get(id))
            result[id] = *set;
    }
    return result;
}

// The sets go in as 8, then 2, and must come out as 2, then 8, with the words in byte order: "",
// "Mr", "e.g". The empty set of language 8 is still written, with a word count of 0, and comes
// back as an empty list.
TEST(AbbreviationFile, ImageIsByteExact) {
    CAbbreviationTable table;
    const ABBREVIATION_SET english = {"e.g", "Mr", ""};
    const ABBREVIATION_SET empty;
    table.set(8, &empty);
    table.set(2, &english);
    const std::string expected = image_of(2, language_record(2, {"", "Mr", "e.g"}) + language_record(8, {}));
    EXPECT_EQ(table.write_image(), expected);

    CAbbreviationTable loaded;
    loaded.load_image(expected);
    EXPECT_EQ(contents(loaded), contents(table));
    EXPECT_EQ(loaded.write_image(), expected);
}

// Every case starts from a table that holds a list for language 7. A foreign or bare magic leaves
// that list alone; one byte more after the right magic and the old content is gone, even when
// nothing could be read in its place.
TEST(AbbreviationFile, DamagedFilesLoadWhatIsComplete) {
    const std::string first = language_record(2, {"Mr"});
    struct Case {
        const char* name;
        std::string image;
        std::map<LANGUAGE_ID, ABBREVIATION_SET> expected;
    };
    const std::map<LANGUAGE_ID, ABBREVIATION_SET> untouched = {{7, {"M"}}};
    // Cutting language 3 after 9 bytes leaves the id (2), the count (4) and 3 bytes of the word's
    // length, so the whole language is left out while language 2 before it stays. Id 40 is loaded,
    // but contents() does not ask for it; the direct read below shows that it is there.
    const Case cases[] = {
        {"foreign magic", "ABBX" + image_of(1, first).substr(4), untouched},
        {"magic alone", "ABBR", untouched},
        {"language count cut off", "ABBR\x01", {}},
        {"second language cut off", image_of(2, first + language_record(3, {"т.е"}).substr(0, 9)), {{2, {"Mr"}}}},
        {"a word longer than the file", image_of(1, language_record(2, {"Mr"}).substr(0, 6) + "\xFF\xFF\xFF\x7F"), {}},
        {"a repeated language keeps its first list", image_of(2, first + language_record(2, {"Dr"})), {{2, {"Mr"}}}},
        {"ids are not checked", image_of(1, language_record(40, {"x"})), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CAbbreviationTable table;
        const ABBREVIATION_SET seven = {"M"};
        table.set(7, &seven);
        table.load_image(c.image);
        EXPECT_EQ(contents(table), c.expected);
    }
    ABBREVIATION_SETS sets;
    // The record reader starts behind the four magic bytes and must stop right behind the last
    // record. The "tail" that follows is neither consumed nor an error.
    size_t offset = 4;
    const std::string image = image_of(1, language_record(40, {"x"})) + "tail";
    EXPECT_TRUE(read_abbreviation_records(sets, image, offset));
    EXPECT_EQ(offset, image.size() - 4);
    EXPECT_EQ(sets.count(40), 1u);
}

// A set obtained from get() keeps its words after the table replaces or removes it. So set() must
// put a new set in place and not edit the old one, or holders would see their list change under
// them.
TEST(AbbreviationTable, PublishedSetsNeverChange) {
    CAbbreviationTable table;
    EXPECT_EQ(table.get(2), nullptr);
    EXPECT_FALSE(table.set(2, nullptr)) << "nothing to remove";
    const ABBREVIATION_SET first = {"Mr"};
    ASSERT_TRUE(table.set(2, &first));
    const auto held = table.get(2);
    const ABBREVIATION_SET second = {"Dr"};
    ASSERT_TRUE(table.set(2, &second));
    EXPECT_EQ(*held, first);
    EXPECT_EQ(*table.get(2), second);
    EXPECT_TRUE(table.set(2, nullptr));
    EXPECT_EQ(table.get(2), nullptr);
    EXPECT_EQ(*held, first);
}

// In the editor each word is a line with a full stop added. The empty word gets no line, since it
// would read as a lone stop.
TEST(AbbreviationEditorText, FormatAndParse) {
    EXPECT_EQ(format_abbreviation_text({"", "Mr", "e.g"}), u"Mr.\r\ne.g.\r\n");
    struct Case {
        const char* name;
        std::u16string text;
        ABBREVIATION_SET words;
    };
    // Only a line that ends in a full stop counts, and that stop comes off: "e.g." gives "e.g",
    // "Mr" is dropped, and "." leaves an empty word, which is dropped too.
    const Case cases[] = {
        {"a line with its full stop", u"e.g.", {"e.g"}},
        {"lines without a full stop and lone stops are dropped", u"Mr\r\n.\r\nDr.", {"Dr"}},
        {"spaces around lines and blank lines", u"  Mr. \r\n\r\n\t Dr.\t\n", {"Dr", "Mr"}},
        {"only spaces", u" \r\n ", {}},
        {"Cyrillic", u"т.е.\nг.", {"г", "т.е"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse_abbreviation_text(c.text), c.words);
    }
}

TEST(AbbreviationEditorText, StoringWritesTheFileOnlyOnChange) {
    testing::TestHome home;
    const auto file = home.path() / ".qelt" / "abbr.dic";
    std::string error;
    const ABBREVIATION_SET shown = {"Mr"};
    // The text parses to the same words that were shown, so nothing is stored: no file appears and
    // language 3 still has no list of its own.
    EXPECT_FALSE(store_edited_abbreviations(3, shown, u"Mr.\r\n", error));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(get_abbreviation_set(3), nullptr);

    EXPECT_TRUE(store_edited_abbreviations(3, shown, u"Mr.\r\nт.е.", error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(*get_abbreviation_set(3), (ABBREVIATION_SET{"Mr", "т.е"}));
    // A fresh table is loaded from the file, so this checks what was written and not what is in
    // memory.
    CAbbreviationTable reread;
    reread.load_file(file);
    EXPECT_EQ(*reread.get(3), (ABBREVIATION_SET{"Mr", "т.е"}));

    EXPECT_TRUE(reset_abbreviations(3, error));
    EXPECT_EQ(get_abbreviation_set(3), nullptr);
    CAbbreviationTable after_reset;
    after_reset.load_file(file);
    EXPECT_EQ(after_reset.get(3), nullptr);
    EXPECT_FALSE(reset_abbreviations(3, error)) << "a language without a list has nothing to reset";
}

TEST(AbbreviationEditorText, AFailedWriteIsReported) {
    testing::TestHome home;
    // A directory that is not empty stands where the file belongs, so the write has to fail. The
    // result is still true because the list did change; the failure is told through error alone.
    std::filesystem::create_directories(home.path() / ".qelt" / "abbr.dic" / "inside");
    std::string error;
    EXPECT_TRUE(store_edited_abbreviations(6, {}, u"Sr.", error));
    EXPECT_NE(error, "");
    EXPECT_EQ(*get_abbreviation_set(6), ABBREVIATION_SET{"Sr"}) << "the table keeps the change";
    set_abbreviation_set(6, nullptr);
}

TEST(AbbreviationFile, LoadsFromTheUserFolderAtStartUp) {
    testing::TestHome home;
    std::filesystem::create_directories(home.path() / ".qelt");
    testing::write_file_bytes(home.path() / ".qelt" / "abbr.dic", image_of(1, language_record(7, {"Mme"})));
    load_abbreviation_file();
    EXPECT_EQ(*get_abbreviation_set(7), ABBREVIATION_SET{"Mme"});
    set_abbreviation_set(7, nullptr);
}

TEST(ModelAbbreviations, ComeFromTheModelFile) {
    testing::TempDir folder;
    const auto model = folder / "english.model";
    // The last line holds only U+3000, the ideographic space, which counts as blank. The words are
    // added to what the set already holds, so "kept" stays.
    testing::write_file_bytes(model, testing::make_stored_zip({{"abbr.txt", "Mr\r\n\n  Dr\n\xE3\x80\x80\n"}}));
    ABBREVIATION_SET out = {"kept"};
    EXPECT_TRUE(load_model_abbreviations(out, model));
    EXPECT_EQ(out, (ABBREVIATION_SET{"Dr", "Mr", "kept"}));
    // An empty word list in the model is a success; a model without the entry, or no model at all,
    // is a failure.
    testing::write_file_bytes(folder / "empty.model", testing::make_stored_zip({{"abbr.txt", ""}}));
    EXPECT_TRUE(load_model_abbreviations(out, folder / "empty.model"));
    testing::write_file_bytes(folder / "none.model", testing::make_stored_zip({{"other.txt", "x"}}));
    EXPECT_FALSE(load_model_abbreviations(out, folder / "none.model"));
    EXPECT_FALSE(load_model_abbreviations(out, folder / "missing.model"));
    ABBREVIATION_SET chinese;
    EXPECT_FALSE(load_model_abbreviations(chinese, LANGUAGE_ID{1}));
    EXPECT_TRUE(chinese.empty());
}

}  // namespace
}  // namespace qelt
