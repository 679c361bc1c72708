/*
 * Pins the stored image of a dictionary, the lookups over sequences of word ids and the pointers
 * inside an editable record. Dictionaries are built in a CDynamicDictionaryDatabase, written to
 * bytes and read back by the static, unordered and dynamic classes, so that writer and readers
 * keep to one layout. A word must be registered before an entry can use its id, and id 0 between
 * two words stands for a blank. Loading moves a position through the image, so each load here
 * starts again from zero.
 */
#include "project/dictionary_database.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "testing/temp_dir.h"

namespace qelt {
namespace {

using namespace std::string_view_literals;

std::string image_of(CDynamicDictionaryDatabase& dictionary) {
    char* buffer = nullptr;
    std::size_t length = 0;
    std::FILE* stream = open_memstream(&buffer, &length);
    EXPECT_TRUE(dictionary.write(stream));
    // The stream has to be closed before buffer and length are read, because open_memstream brings
    // them up to date only on a flush or close. The buffer then belongs to the caller and must go
    // back through free.
    std::fclose(stream);
    std::string image(buffer, length);
    std::free(buffer);
    return image;
}

// The header takes 12 bytes: the mark, the version at byte 4, the reserved value and the two
// languages. The word count follows at 12 and the entry count at 16. The sv suffix keeps the whole
// length, as a plain C string would end at the first zero byte.
constexpr std::string_view kEmptyDictionaryImage =
    "DICT\x00\x02\x07\x00\x02\x00\x01\x00"
    "\x00\x00\x00\x00"
    "\x00\x00\x00\x00"sv;

// One term "ice cream" -> 冰淇淋 (noun, note "n") over the byte-ordered words cream, ice.
constexpr std::string_view kSmallDictionaryImage =
    "DICT\x00\x02\x07\x00\x02\x00\x01\x00"
    "\x02\x00\x00\x00"
    "cream\0ice\0"
    "\x01\x00\x00\x00"
    "\x00\x80"
    "\x01\x00"
    "\x03\x00"
    "\x02\x00\x00\x00"
    "\x00\x00\x00\x00"
    "\x01\x00\x00\x00"
    "\x09\x00"
    "\xE5\x86\xB0\xE6\xB7\x87\xE6\xB7\x8B"
    "\x01\x00"
    "n"sv;

// The three values match the header of the pinned images, so a change here also changes the bytes
// they are compared with.
CDynamicDictionaryDatabase empty_dictionary() {
    CDynamicDictionaryDatabase dictionary;
    dictionary.reserved = 7;
    dictionary.source_language = 2;
    dictionary.target_language = 1;
    return dictionary;
}

// Entries for (A), (A 0 B) and (A 0 B 0 C) over A = ice, B = cream, C = soda, and a second
// translation of (A 0 B).
CDynamicDictionaryDatabase prefix_dictionary() {
    CDynamicDictionaryDatabase dictionary = empty_dictionary();
    // Ids are given in the order of registration, starting at 1, so a, b and c are 1, 2 and 3. The
    // lookup tests write these numbers out directly and depend on this order.
    const char32_t a = dictionary.words.get_word_id("ice", true);
    const char32_t b = dictionary.words.get_word_id("cream", true);
    const char32_t c = dictionary.words.get_word_id("soda", true);
    dictionary.entries.emplace_back(0, 0, WORD_ID_STRING{a}, "\xE5\x86\xB0", "");
    dictionary.entries.emplace_back(0, 0, WORD_ID_STRING{a, 0, b}, "cream of ice", "");
    dictionary.entries.emplace_back(0, 0, WORD_ID_STRING{a, 0, b}, "\xE5\x86\xB0\xE6\xB7\x87\xE6\xB7\x8B", "");
    dictionary.entries.emplace_back(0, 0, WORD_ID_STRING{a, 0, b, 0, c}, "float", "");
    return dictionary;
}

TEST(DictionaryImage, EmptyDictionaryIsPinnedAndReadsBack) {
    CDynamicDictionaryDatabase dictionary = empty_dictionary();
    dictionary.modified = true;
    const std::string image = image_of(dictionary);
    EXPECT_TRUE(dictionary.modified) << "a published dictionary is written as it is; the project clears its mark";
    EXPECT_EQ(image.size(), 20u);
    EXPECT_EQ(image, kEmptyDictionaryImage);

    CStaticDictionaryDatabase mapped;
    std::size_t position = 0;
    ASSERT_TRUE(mapped.load_image(image.data(), image.size(), position));
    EXPECT_EQ(position, 20u);
    EXPECT_EQ(mapped.reserved, 7);
    EXPECT_EQ(mapped.source_language, 2);
    EXPECT_EQ(mapped.target_language, 1);
    EXPECT_TRUE(mapped.entries.empty());
}

TEST(DictionaryImage, SmallDictionaryIsPinnedAndReadsBackAsEveryKind) {
    CDynamicDictionaryDatabase dictionary = empty_dictionary();
    // Registering "cream" before "ice" gives them ids 1 and 2, which is also their byte order in
    // the pinned image. The term is therefore stored as 2, 0, 1.
    const char32_t cream = dictionary.words.get_word_id("cream", true);
    const char32_t ice = dictionary.words.get_word_id("ice", true);
    dictionary.entries.emplace_back(DICTIONARY_TERM_FLAG, 1, WORD_ID_STRING{ice, 0, cream},
                                    "\xE5\x86\xB0\xE6\xB7\x87\xE6\xB7\x8B", "n");
    const std::string image = image_of(dictionary);
    EXPECT_EQ(image, kSmallDictionaryImage);

    CStaticDictionaryDatabase mapped;
    std::size_t position = 0;
    ASSERT_TRUE(mapped.load_image(image.data(), image.size(), position));
    EXPECT_EQ(position, image.size());
    ASSERT_EQ(mapped.entries.size(), 1u);
    const DICTIONARY_ENTRY& entry = mapped.entries[0];
    EXPECT_EQ(entry.flags, DICTIONARY_TERM_FLAG);
    EXPECT_EQ(entry.part_of_speech, 1);
    EXPECT_EQ(entry.translation_text(), "\xE5\x86\xB0\xE6\xB7\x87\xE6\xB7\x8B");
    EXPECT_EQ(entry.note_text(), "n");
    std::string text;
    EXPECT_STREQ(mapped.source_text(text, entry), "ice cream");

    WORD_ID_STRING ids;
    // Two spaces between the words encode to a single blank, so the entry is still found.
    ASSERT_TRUE(mapped.encode(ids, "ice  cream"));
    std::vector<const DICTIONARY_ENTRY*> found;
    EXPECT_EQ(mapped.find_entries(ids, found), 1u);

    CUnorderedStaticDictionaryDatabase unordered;
    position = 0;
    ASSERT_TRUE(unordered.load_image(image.data(), image.size(), position));
    // Ids in an image count from 1 in the order of the stored words, so "ice", the second word, is
    // 2.
    EXPECT_EQ(unordered.get_word_id("ice"), 2u);
    ASSERT_TRUE(unordered.encode(ids, "ice cream"));
    EXPECT_EQ(unordered.find_entries(ids, found), 1u);

    CDynamicDictionaryDatabase reread;
    // The mark is set beforehand to show that loading clears it.
    reread.modified = true;
    position = 0;
    ASSERT_TRUE(reread.load_image(image.data(), image.size(), position));
    EXPECT_FALSE(reread.modified);
    EXPECT_EQ(image_of(reread), image);
}

TEST(DictionaryImage, EveryCutAndOtherVersionsFailToRead) {
    const std::string image(kSmallDictionaryImage);
    // Stops one byte short of the full image. Each class gets a new object and a position of zero,
    // so a failed load cannot influence the next.
    for (std::size_t length = 0; length < image.size(); ++length) {
        SCOPED_TRACE(length);
        std::size_t position = 0;
        CStaticDictionaryDatabase mapped;
        EXPECT_FALSE(mapped.load_image(image.data(), length, position));
        position = 0;
        CUnorderedStaticDictionaryDatabase unordered;
        EXPECT_FALSE(unordered.load_image(image.data(), length, position));
        position = 0;
        CDynamicDictionaryDatabase dynamic;
        EXPECT_FALSE(dynamic.load_image(image.data(), length, position));
    }
    std::string legacy = image;
    // Replaces the version bytes 00 02 with 00 01. The sv suffix is needed because the text begins
    // with a zero byte and would otherwise count as empty.
    legacy.replace(4, 2, "\x00\x01"sv);
    std::size_t position = 0;
    CStaticDictionaryDatabase mapped;
    EXPECT_FALSE(mapped.load_image(legacy.data(), legacy.size(), position));
}

TEST(DictionaryImage, HugeCountsInADamagedFileAreRefusedBeforeAnythingIsSized) {
    std::string entries(kEmptyDictionaryImage);
    // Sets the entry count to 2^32 - 1; further down the word count gets the same value. The ten
    // bytes added at the end give the reader something to go on with, but far too little for that
    // many items.
    entries.replace(16, 4, "\xFF\xFF\xFF\xFF"sv);
    entries += "0123456789";
    std::string words(kEmptyDictionaryImage);
    words.replace(12, 4, "\xFF\xFF\xFF\xFF"sv);
    words += "0123456789";
    for (const std::string& image : {entries, words}) {
        std::size_t position = 0;
        CStaticDictionaryDatabase mapped;
        EXPECT_FALSE(mapped.load_image(image.data(), image.size(), position));
        position = 0;
        CDynamicDictionaryDatabase dynamic;
        EXPECT_FALSE(dynamic.load_image(image.data(), image.size(), position));
    }
}

TEST(DictionaryImage, OverlongFieldsAreCutToFitTheirLengths) {
    CDynamicDictionaryDatabase dictionary = empty_dictionary();
    const char32_t word = dictionary.words.get_word_id("w", true);
    // 21,845 three-byte characters and one more: the cut must not split the last one.
    std::string translation;
    for (int i = 0; i < 21846; ++i) translation += "\xE4\xB8\xAD";
    dictionary.entries.emplace_back(0, 0, WORD_ID_STRING(70000, word), translation, std::string(70000, 'n'));
    const std::string image = image_of(dictionary);

    CStaticDictionaryDatabase mapped;
    std::size_t position = 0;
    ASSERT_TRUE(mapped.load_image(image.data(), image.size(), position));
    EXPECT_EQ(position, image.size());
    const DICTIONARY_ENTRY& entry = mapped.entries.at(0);
    // Each length is stored in two bytes, so 65,535 is the most it can say, and 70,000 word ids or
    // note bytes are cut to that. The translation has 21,846 * 3 = 65,538 bytes and loses one
    // whole character, which leaves exactly 65,535.
    EXPECT_EQ(entry.word_count, 65535u);
    EXPECT_EQ(entry.translation_length, 21845u * 3);
    EXPECT_EQ(entry.note_length, 65535u);
}

TEST(DictionaryLookup, PrefixAnswers) {
    CDynamicDictionaryDatabase dynamic = prefix_dictionary();
    const std::string image = image_of(dynamic);
    CStaticDictionaryDatabase mapped;
    std::size_t position = 0;
    ASSERT_TRUE(mapped.load_image(image.data(), image.size(), position));

    // The same ids serve for both databases, since the image keeps the numbering of the dictionary
    // it was written from.
    const char32_t a = 1, b = 2, c = 3;
    struct Case {
        const char* name;
        WORD_ID_STRING query;
        std::size_t found;
        bool longer;
        bool has_longer;
    };
    // found counts exact matches only, so (A 0) finds nothing although longer entries begin with
    // it. The two answers about longer entries differ: for (A) find_entries_ex says yes and
    // has_longer_entry says no, and only (A 0) gets a yes from both.
    const Case cases[] = {
        {"(A)", {a}, 1, true, false},
        {"(A 0)", {a, 0}, 0, true, true},
        {"(A 0 B)", {a, 0, b}, 2, true, false},
        {"(A 0 B 0 C)", {a, 0, b, 0, c}, 1, false, false},
        {"(B)", {b}, 0, false, false},
        {"()", {}, 0, false, false},
    };
    for (const CDictionaryDatabase* database :
         {static_cast<const CDictionaryDatabase*>(&dynamic), static_cast<const CDictionaryDatabase*>(&mapped)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // A leftover null pointer shows that a lookup replaces the contents of the list
            // instead of adding to them.
            std::vector<const DICTIONARY_ENTRY*> found = {nullptr};
            EXPECT_EQ(database->find_entries(c.query, found), c.found);
            EXPECT_EQ(found.size(), c.found);
            // Starts with the opposite of the expected answer, so a lookup that forgets to set it
            // fails the check.
            bool longer = !c.longer;
            EXPECT_EQ(database->find_entries_ex(c.query, found, longer), c.found);
            EXPECT_EQ(longer, c.longer);
            EXPECT_EQ(database->has_longer_entry(c.query), c.has_longer);
        }
    }
}

TEST(DictionaryLookup, SameSourceWithTwoTranslationsGivesBoth) {
    CDynamicDictionaryDatabase dictionary = prefix_dictionary();
    std::vector<const DICTIONARY_ENTRY*> found;
    ASSERT_EQ(dictionary.find_entries(WORD_ID_STRING{1, 0, 2}, found), 2u);
    // The two entries come back in the order in which prefix_dictionary added them.
    EXPECT_EQ(found[0]->translation_text(), "cream of ice");
    EXPECT_EQ(found[1]->translation_text(), "\xE5\x86\xB0\xE6\xB7\x87\xE6\xB7\x8B");
}

TEST(DictionaryLookup, SourceTextJoinsWordsAndBlanks) {
    const CDynamicDictionaryDatabase dictionary = prefix_dictionary();
    std::string text = "stale";
    EXPECT_STREQ(dictionary.source_text(text, dictionary.entries[1]), "ice cream");
    // Id 99 belongs to no word here and comes out as a blank, just like 0. Without an id between
    // them the words run together, as the next record shows.
    const DYNAMIC_DICTIONARY_RECORD unknown(0, 0, WORD_ID_STRING{1, 99, 2}, "t", "");
    EXPECT_STREQ(dictionary.source_text(text, unknown), "ice cream");
    const DYNAMIC_DICTIONARY_RECORD joined(0, 0, WORD_ID_STRING{1, 2}, "t", "");
    EXPECT_STREQ(dictionary.source_text(text, joined), "icecream");
}

TEST(DictionaryLookup, EncodingAddsWordsOnlyToTheEditableDictionary) {
    CDynamicDictionaryDatabase dynamic = prefix_dictionary();
    const std::string image = image_of(dynamic);
    CUnorderedStaticDictionaryDatabase mapped;
    std::size_t position = 0;
    ASSERT_TRUE(mapped.load_image(image.data(), image.size(), position));

    // Starts with a leftover id to show that a failed encoding leaves the list empty.
    WORD_ID_STRING ids = {7};
    EXPECT_FALSE(mapped.encode(ids, "ice tea"));
    EXPECT_TRUE(ids.empty());
    // Text of nothing but spaces holds no word to encode, which counts as a failure. In the line
    // below, 0 is the answer for an unknown word.
    EXPECT_FALSE(mapped.encode(ids, "   "));
    EXPECT_EQ(mapped.get_word_id("tea"), 0u);

    EXPECT_TRUE(dynamic.encode(ids, "ice tea"));
    // "tea" is added behind the three known words and so gets id 4.
    EXPECT_EQ(ids, (WORD_ID_STRING{1, 0, 4}));
    EXPECT_EQ(dynamic.get_word_id("tea"), 4u);
    EXPECT_FALSE(dynamic.encode(ids, ""));
}

TEST(DynamicDictionaryRecord, CopiesAndMovesPointAtTheirOwnValues) {
    DYNAMIC_DICTIONARY_RECORD original(1, 2, WORD_ID_STRING{5, 0, 6}, "translation", "note");
    const DYNAMIC_DICTIONARY_RECORD copy = original;
    // word_ids, translation and note point into values that the same record owns. A copy made
    // field by field would still point into the original and be left dangling once that is gone,
    // so copying, moving and assigning must each set the pointers anew.
    EXPECT_EQ(copy.word_ids, reinterpret_cast<const char*>(copy.source_ids.data()));
    EXPECT_EQ(copy.translation, copy.translation_value.data());
    EXPECT_EQ(copy.note, copy.note_value.data());
    EXPECT_EQ(copy.ids()[2], 6u);

    DYNAMIC_DICTIONARY_RECORD moved = std::move(original);
    EXPECT_EQ(moved.translation_text(), "translation");
    EXPECT_EQ(moved.note, moved.note_value.data());
    // The record that was moved from must stay consistent too: its length has to match whatever
    // text it still holds.
    EXPECT_EQ(original.translation_length, original.translation_value.size());

    DYNAMIC_DICTIONARY_RECORD assigned;
    assigned = copy;
    EXPECT_EQ(assigned.translation, assigned.translation_value.data());
    EXPECT_EQ(assigned.flags, 1);
    EXPECT_EQ(assigned.part_of_speech, 2);
}

TEST(UserDictionaryDatabase, MapsAQpdFile) {
    testing::TempDir dir;
    testing::write_file_bytes(dir / "terms.qpd", kSmallDictionaryImage);
    // The first 30 bytes hold the header, both words and an entry count of 1, and end just before
    // the entry itself.
    testing::write_file_bytes(dir / "damaged.qpd", kSmallDictionaryImage.substr(0, 30));

    const CUserDictionaryDatabase terms(dir / "terms.qpd");
    ASSERT_TRUE(terms.is_loaded());
    EXPECT_EQ(terms.database().entries.size(), 1u);
    // A damaged or missing file does not throw; the object exists and is_loaded tells the caller
    // that there is nothing to use.
    EXPECT_FALSE(CUserDictionaryDatabase(dir / "damaged.qpd").is_loaded());
    EXPECT_FALSE(CUserDictionaryDatabase(dir / "missing.qpd").is_loaded());
}

}  // namespace
}  // namespace qelt
