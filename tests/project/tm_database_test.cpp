/*
 * Pins the binary image of a translation memory and the operations that build, change, export,
 * merge and map one. Records are added to a dynamic memory, which encodes texts as word ids, and
 * written to a byte string; that string is compared with a pinned image or hash, or loaded again
 * by the dynamic and the two static kinds. Word ids depend on the order in which texts are added,
 * so the pinned values hold only while that order and the seeded generator stay as they are.
 * Loading advances a position that the caller must set before each load.
 */
#include "project/tm_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "project/project_file.h"
#include "project/tmx_import.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

using namespace std::string_view_literals;

// The stream sets buffer and length when it is flushed or closed, so it is closed before they are
// read. The explicit length keeps the zero bytes of the image, and the buffer then belongs to the
// caller, who must free it.
std::string image_of(const CDynamicTMDatabase& database) {
    char* buffer = nullptr;
    std::size_t length = 0;
    std::FILE* stream = open_memstream(&buffer, &length);
    EXPECT_TRUE(database.write(stream));
    std::fclose(stream);
    std::string image(buffer, length);
    std::free(buffer);
    return image;
}

void save_image(const std::filesystem::path& file, const CDynamicTMDatabase& database) {
    testing::write_file_bytes(file, image_of(database));
}

std::string source_text(const CDynamicTMDatabase& database, std::size_t index) {
    std::string text;
    join_word_ids(database.source_words, text, database.records.at(index).source);
    return text;
}

std::string target_text(const CDynamicTMDatabase& database, std::size_t index) {
    std::string text;
    join_word_ids(database.target_words, text, database.records.at(index).target);
    return text;
}

// "QTTM", version 512, languages 2 and 1, no words on either side, no record.
constexpr std::string_view kEmptyImage =
    "QTTM\x00\x02\x02\x00\x01\x00"
    "\x00\x00\x00\x00"
    "\x00\x00\x00\x00"
    "\x00\x00\x00\x00"sv;

// One record {key 7, "a b" -> "c", note "n"} with byte-ordered vocabularies.
constexpr std::string_view kSmallImage =
    "QTTM\x00\x02\x02\x00\x01\x00"
    "\x02\x00\x00\x00" "a\0b\0"
    "\x01\x00\x00\x00" "c\0"
    "\x01\x00\x00\x00"
    "\x07\x00\x00\x00"
    "\x02\x00\x00\x00" "\x01\x00\x00\x80" "\x02\x00\x00\x00"
    "\x01\x00\x00\x00" "\x01\x00\x00\x00"
    "\x01\x00\x00\x00" "n"sv;

// The language codes go into the header of the image, so the pinned images and hashes depend on
// these two numbers.
CDynamicTMDatabase english_to_chinese() {
    CDynamicTMDatabase database;
    database.source_language = 2;
    database.target_language = 1;
    return database;
}

// FNV-1a of an image, so that a test can pin images too large to spell out.
std::uint64_t image_hash(std::string_view image) {
    std::uint64_t hash = 14695981039346656037ull;
    // The cast matters where char is signed: a byte such as 0xFF would otherwise be widened to 64
    // one bits and change the hash.
    for (const char byte : image) hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211ull;
    return hash;
}

// Texts from a seeded generator: words of several scripts, full-width forms, numbers, addresses,
// runs of spaces, now and then a byte that is not UTF-8, and repeats of earlier texts.
class CRandomTexts {
public:
    explicit CRandomTexts(std::uint64_t seed) : random_(seed) {}

    // Gives 0 to 11 pieces, so an empty text is possible, as is one that is not UTF-8. Each pick
    // advances the one generator: adding, dropping or reordering a draw, or changing the piece
    // table, alters the texts that follow and with them the pinned hashes.
    std::string text() {
        std::string text;
        const std::size_t count = pick(12);
        for (std::size_t i = 0; i < count; ++i) {
            text += kPieces[pick(std::size(kPieces))];
            if (pick(5) == 0) text += letters();
            if (pick(3) != 0) text += pick(9) == 0 ? "  " : " ";
        }
        return text;
    }

    // Takes a plain remainder because the standard fixes the output of mt19937_64 but not that of
    // its distributions, which may differ between libraries. count must not be 0.
    std::size_t pick(std::size_t count) { return static_cast<std::size_t>(random_() % count); }

private:
    std::string letters() {
        std::string word;
        for (std::size_t length = 1 + pick(7); word.size() < length;) word.push_back(static_cast<char>('a' + pick(26)));
        return word;
    }

    static constexpr const char* kPieces[] = {
        "the", "The", "file", "files", "open", "\xE6\x89\x93\xE5\xBC\x80", "\xE6\x96\x87\xE4\xBB\xB6",
        "\xE3\x80\x82", "\xEF\xBC\xA1\xEF\xBD\x82", "\xEF\xBC\x91\xEF\xBC\x92", "42", "3.14", "1,000",
        "http://a.example/x?y=1", "v2.0.1", "a@b.example", ",", ".", "!", "(", ")", "\t", "caf\xC3\xA9",
        "\xD0\xBC\xD0\xB8\xD1\x80", "\xFF", "x\xE2\x80\x83y", "-", "'s", "e.g."};
    std::mt19937_64 random_;
};

// A memory built through every adding operation from texts of one seed.
CDynamicTMDatabase random_memory(std::uint64_t seed, std::size_t pair_count) {
    CRandomTexts texts(seed);
    std::vector<std::pair<std::string, std::string>> units;
    for (std::size_t i = 0; i < pair_count; ++i) {
        // About one unit in eight repeats an earlier one, so that dropping duplicates is exercised
        // too.
        if (!units.empty() && texts.pick(8) == 0) {
            units.push_back(units[texts.pick(units.size())]);
            continue;
        }
        units.emplace_back(texts.text(), texts.text());
    }
    CDynamicTMDatabase database = english_to_chinese();
    const std::size_t half = units.size() / 2;
    // The two imports overlap on purpose. With 10 units half is 5: this call adds units 0 to 4 and
    // the later one units 2 to 9, so units 2 to 4 meet records already stored. The keyed records
    // in between make the second import start from a mixed memory.
    add_imported_units(database, {units.begin(), units.begin() + static_cast<std::ptrdiff_t>(half)});
    for (std::uint32_t key = 1; key <= 50; ++key) database.add_record(key, texts.text(), texts.text(), texts.text());
    add_imported_units(database, {units.begin() + static_cast<std::ptrdiff_t>(half / 2), units.end()});
    std::vector<std::tuple<std::string, std::string, std::string>> triples;
    for (std::size_t i = 0; i < 200; ++i) triples.emplace_back(texts.text(), texts.text(), texts.text());
    add_imported_records(database, triples);
    return database;
}

// The images today's encoder writes for seeded memories and their exports; a change to how words
// are found or added must leave every id, and so every byte, where it was.
TEST(TMImage, RandomMemoriesKeepTheirImages) {
    struct Case {
        std::uint64_t seed;
        std::size_t pairs;
        std::uint64_t memory;
        std::uint64_t exported;
        std::uint64_t merged;
    };
    const Case cases[] = {
        {1, 10, 16111773881185082855u, 12940543127365478415u, 2761357580233054947u},
        {2, 3'000, 8694188061392221743u, 4260358808445407235u, 18341070997324284381u},
        {3, 40'000, 6002866651667643317u, 1353735929080812131u, 625495404136010833u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        const CDynamicTMDatabase database = random_memory(c.seed, c.pairs);
        CDynamicTMDatabase exported;
        database.export_to(exported);
        EXPECT_EQ(image_hash(image_of(database)), c.memory);
        EXPECT_EQ(image_hash(image_of(exported)), c.exported);
        CDynamicTMDatabase merged = english_to_chinese();
        // The export was made from the same memory, so the two sources share pairs and the hash
        // also covers how a merge drops repeats.
        merged.merge_from_all({&exported, &database});
        EXPECT_EQ(image_hash(image_of(merged)), c.merged);
    }
}

// The memories built from the committed TMX files of other tools.
TEST(TMImage, MemoriesOfTheTmxFixturesKeepTheirImages) {
    struct Case {
        const char* file;
        std::uint64_t memory;
    };
    // The first two files must give the same memory, hence the same hash.
    const Case cases[] = {
        {"po2tmx_project_codes.tmx", 5775377870028575692u},
        {"po2tmx_default_codes.tmx", 5775377870028575692u},
        {"omegat_level2.tmx", 6251710197775734396u},
        {"omegat_tags_as_text.tmx", 7504203481997183u},
    };
    const auto project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    // Takes the first two languages by position, whatever codes the file uses for them.
    const TmxLanguageChooser first_two = [](const std::vector<std::u16string>&, int& source, int& target) {
        source = 0;
        target = 1;
        return true;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<TEXT_PAIR> pairs;
        std::string error;
        ASSERT_TRUE(import_tmx_file(*project, testing::test_data_dir() / "project/tmx" / c.file, first_two, pairs,
                                    error))
            << error;
        CDynamicTMDatabase database = english_to_chinese();
        add_imported_units(database, pairs);
        EXPECT_EQ(image_hash(image_of(database)), c.memory);
    }
}

TEST(TMImage, EmptyMemoryIsPinnedAndReadsBack) {
    const CDynamicTMDatabase database = english_to_chinese();
    const std::string image = image_of(database);
    // The 22 bytes are 4 of magic, 2 of version, 2 for each language and 4 for each of the three
    // counts.
    EXPECT_EQ(image.size(), 22u);
    EXPECT_EQ(image, kEmptyImage);

    CDynamicTMDatabase dynamic;
    std::size_t position = 0;
    ASSERT_TRUE(dynamic.load_image(image.data(), image.size(), position));
    EXPECT_EQ(position, 22u);
    EXPECT_TRUE(dynamic.records.empty());
    EXPECT_EQ(dynamic.source_language, 2);
    EXPECT_EQ(dynamic.target_language, 1);

    CStaticTMDatabase mapped;
    // The load above moved the position to the end of the image, so it must go back to the start.
    position = 0;
    ASSERT_TRUE(mapped.load_image(image.data(), image.size(), position));
    EXPECT_TRUE(mapped.records.empty());
    EXPECT_EQ(mapped.source_language, 2);
}

TEST(TMImage, SmallMemoryIsPinnedAndReadsBackAsEveryKind) {
    CDynamicTMDatabase database = english_to_chinese();
    ASSERT_TRUE(database.add_record(7, "a b", "c", "n"));
    CDynamicTMDatabase exported;
    // The pinned image has its words in byte order, which export_to provides. The static kind
    // finds words by binary search and needs that order.
    database.export_to(exported);
    const std::string image = image_of(exported);
    EXPECT_EQ(image, kSmallImage);

    // The mapped records point into the image instead of copying it, so the image string must
    // outlive this object and stay unchanged.
    CStaticTMDatabase mapped;
    std::size_t position = 0;
    ASSERT_TRUE(mapped.load_image(image.data(), image.size(), position));
    EXPECT_EQ(position, image.size());
    ASSERT_EQ(mapped.records.size(), 1u);
    const MAPPED_TM_RECORD& record = mapped.records[0];
    EXPECT_EQ(record.key, 7u);
    EXPECT_EQ(record.note_text(), "n");
    std::string text;
    join_word_tokens(mapped.source_words, text, record.source());
    EXPECT_EQ(text, "a b");
    join_word_tokens(mapped.target_words, text, record.target());
    EXPECT_EQ(text, "c");

    CUnorderedStaticTMDatabase unordered;
    position = 0;
    ASSERT_TRUE(unordered.load_image(image.data(), image.size(), position));
    EXPECT_EQ(unordered.source_words.get_word_id("b"), 2u);

    CDynamicTMDatabase reread;
    position = 0;
    ASSERT_TRUE(reread.load_image(image.data(), image.size(), position));
    EXPECT_EQ(image_of(reread), image);
}

TEST(TMImage, EmptyNoteHasANullPointer) {
    CDynamicTMDatabase database;
    ASSERT_TRUE(database.add_record(1, "x", "y", ""));
    const std::string image = image_of(database);
    CStaticTMDatabase mapped;
    std::size_t position = 0;
    ASSERT_TRUE(mapped.load_image(image.data(), image.size(), position));
    // An empty note has no address in the image, so readers must go by the length and not expect a
    // valid pointer.
    EXPECT_EQ(mapped.records.at(0).note, nullptr);
    EXPECT_EQ(mapped.records.at(0).note_length, 0u);
}

TEST(TMImage, EveryCutAndAWrongVersionFailToRead) {
    const std::string image(kSmallImage);
    // Tries the 57 lengths from 0 to 56, so the cut falls inside each field once, down to the
    // one-byte note at the end. The position is reset for each reader because a failed load may
    // already have moved it.
    for (std::size_t length = 0; length < image.size(); ++length) {
        SCOPED_TRACE(length);
        std::size_t position = 0;
        CStaticTMDatabase mapped;
        EXPECT_FALSE(mapped.load_image(image.data(), length, position));
        position = 0;
        CUnorderedStaticTMDatabase unordered;
        EXPECT_FALSE(unordered.load_image(image.data(), length, position));
        position = 0;
        CDynamicTMDatabase dynamic;
        EXPECT_FALSE(dynamic.load_image(image.data(), length, position));
    }
    // The version is stored low byte first at offset 4, so these are 256 and 513; a version below
    // 512 and one above it are both refused.
    for (const std::string_view version : {"\x00\x01"sv, "\x01\x02"sv}) {
        std::string other = image;
        other.replace(4, 2, version);
        std::size_t position = 0;
        CStaticTMDatabase mapped;
        EXPECT_FALSE(mapped.load_image(other.data(), other.size(), position));
    }
    std::string magic = image;
    magic[0] = 'X';
    std::size_t position = 0;
    CDynamicTMDatabase dynamic;
    EXPECT_FALSE(dynamic.load_image(magic.data(), magic.size(), position));
}

TEST(TMImage, HugeCountsInADamagedFileAreRefusedBeforeAnythingIsSized) {
    // A 30-byte image claiming 2^32 - 1 records (and, second, as many words).
    std::string records(kEmptyImage);
    // The record count sits at offset 18, after 10 header bytes and two word counts of 4 bytes
    // each; the source word count is at offset 10. The eight bytes added at the end leave data
    // after the count, so the load has to fail because the count exceeds what remains, not because
    // the image has ended.
    records.replace(18, 4, "\xFF\xFF\xFF\xFF"sv);
    records += "12345678";
    std::string words(kEmptyImage);
    words.replace(10, 4, "\xFF\xFF\xFF\xFF"sv);
    words += "12345678";
    for (const std::string& image : {records, words}) {
        std::size_t position = 0;
        CStaticTMDatabase mapped;
        EXPECT_FALSE(mapped.load_image(image.data(), image.size(), position));
        position = 0;
        CDynamicTMDatabase dynamic;
        EXPECT_FALSE(dynamic.load_image(image.data(), image.size(), position));
        position = 0;
        CUnorderedStaticTMDatabase unordered;
        EXPECT_FALSE(unordered.load_image(image.data(), image.size(), position));
    }
}

TEST(TMImage, LanguagesAreReadFromTheHeader) {
    std::uint16_t source = 0;
    std::uint16_t target = 0;
    // The prefix puts the image at offset 3. Its header of 10 bytes then ends at 13, so an end of
    // 12 cuts off the last byte of the target language, and position 0 finds "pad" where the magic
    // should be.
    const std::string image = "pad" + std::string(kSmallImage);
    EXPECT_TRUE(read_tm_image_languages(image.data(), image.size(), 3, source, target));
    EXPECT_EQ(source, 2);
    EXPECT_EQ(target, 1);
    EXPECT_FALSE(read_tm_image_languages(image.data(), 12, 3, source, target));
    EXPECT_FALSE(read_tm_image_languages(image.data(), image.size(), 0, source, target));
}

// The return value and the modified flag both tell whether the memory changed. A blank source or
// an unusable target means removal, so the same call sets, changes or deletes the record of a key.
TEST(AddRecord, SetsChangesAndRemovesTheRecordOfAKey) {
    CDynamicTMDatabase database;
    EXPECT_FALSE(database.add_record(1, "   ", "x", ""));  // nothing to remove
    EXPECT_FALSE(database.modified);

    EXPECT_TRUE(database.add_record(1, "  Hello world \n", "\xE4\xBD\xA0\xE5\xA5\xBD", "n"));
    EXPECT_TRUE(database.modified);
    EXPECT_EQ(source_text(database, 0), "Hello world");
    database.modified = false;
    // Blanks at the ends were trimmed when the record was stored, so this text equals the stored
    // one and nothing changes.
    EXPECT_FALSE(database.add_record(1, "Hello world", "\xE4\xBD\xA0\xE5\xA5\xBD", "n"));
    EXPECT_FALSE(database.modified);

    EXPECT_TRUE(database.add_record(1, "Hello world", "\xE4\xBD\xA0\xE5\xA5\xBD", "other note"));
    EXPECT_EQ(database.records.at(0).note, "other note");
    EXPECT_TRUE(database.add_record(2, "Bye", "x", ""));
    ASSERT_EQ(database.records.size(), 2u);

    database.modified = false;
    // Removing key 1 shifts the records: key 2 is now at index 0, so indices must not be kept
    // across a removal.
    EXPECT_TRUE(database.add_record(1, "\t \r\n", "x", ""));
    EXPECT_TRUE(database.modified);
    ASSERT_EQ(database.records.size(), 1u);
    EXPECT_EQ(database.records[0].key, 2u);
    EXPECT_TRUE(database.add_record(2, "Bye", "\xFF", ""));  // a target that is not UTF-8 removes too
    EXPECT_TRUE(database.records.empty());
}

TEST(AddRecord, FullWidthFormsGiveTheSameCodes) {
    CDynamicTMDatabase database;
    ASSERT_TRUE(database.add_record(1, "\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x93 kg", "x", ""));
    ASSERT_TRUE(database.add_record(2, "123 kg", "x", ""));
    EXPECT_EQ(database.records[0].source, database.records[1].source);
}

TEST(DeleteRecord, RemovesTheFirstRecordOfTheKey) {
    CDynamicTMDatabase database;
    database.add_record(1, "a", "x", "");
    database.add_record(2, "b", "y", "");
    database.add_record(3, "c", "z", "");
    database.modified = false;
    // An unknown key changes nothing, the flag included. A removal keeps the order of the other
    // records.
    EXPECT_FALSE(database.delete_record(9));
    EXPECT_FALSE(database.modified);
    EXPECT_TRUE(database.delete_record(2));
    EXPECT_TRUE(database.modified);
    ASSERT_EQ(database.records.size(), 2u);
    EXPECT_EQ(database.records[0].key, 1u);
    EXPECT_EQ(database.records[1].key, 3u);
}

TEST(AddPairs, DropsDuplicatesInsideTheCallAndAgainstStoredRecords) {
    CDynamicTMDatabase database;
    // The result is the number of records stored, not of items given.
    EXPECT_EQ(database.add_pairs({{"one", "1"}, {"one", "1"}}), 1u);
    EXPECT_TRUE(database.modified);
    database.modified = false;
    EXPECT_EQ(database.add_pairs({{"one", "1"}}), 0u);
    EXPECT_FALSE(database.modified);
    // Full-width forms fold to what is stored.
    EXPECT_EQ(database.add_pairs({{"\xEF\xBD\x8F\xEF\xBD\x8E\xEF\xBD\x85", "\xEF\xBC\x91"}}), 0u);
    // A pair that differs from a stored record only by its note.
    EXPECT_EQ(database.add_triples({{"one", "1", "a note"}}), 0u);
    // Items that give no word on a side, or are not UTF-8, are skipped.
    EXPECT_EQ(database.add_pairs({{"", "x"}, {"x", ""}, {"\xFF", "x"}, {"   ", "x"}}), 0u);

    // In byte order the items are "three", then "two" with "a", then "two" with "b". The last has
    // the source and target of the one before and is dropped, so the smallest note stays and two
    // records are added. Imported records get key 0.
    EXPECT_EQ(database.add_triples({{"two", "2", "b"}, {"two", "2", "a"}, {"three", "3", ""}}), 2u);
    ASSERT_EQ(database.records.size(), 3u);
    // Items are taken in byte order, so the note "a" comes before "b".
    EXPECT_EQ(source_text(database, 1), "three");
    EXPECT_EQ(source_text(database, 2), "two");
    EXPECT_EQ(database.records[2].note, "a");
    EXPECT_EQ(database.records[2].key, 0u);
}

// A list large enough to be sorted in parts on several threads (where the process may run on
// more than one processor) gives the memory that its sorted pieces give when added one by one:
// each call takes its items in byte order, so pieces added in order are encoded in the same order.
TEST(AddPairs, LargeListGivesTheMemoryOfItsSortedPieces) {
    CRandomTexts texts(4);
    std::vector<std::tuple<std::string, std::string, std::string>> triples;
    for (std::size_t i = 0; i < 120'000; ++i) {
        if (!triples.empty() && texts.pick(8) == 0) {
            triples.push_back(triples[texts.pick(triples.size())]);
            // A repeat keeps source and target but gets another note, so the result depends on
            // which note comes first in the sort.
            std::get<2>(triples.back()) = texts.text();
            continue;
        }
        triples.emplace_back(texts.text(), texts.text(), texts.pick(4) == 0 ? texts.text() : "");
    }
    CDynamicTMDatabase whole = english_to_chinese();
    const std::size_t added = add_imported_records(whole, triples);

    // Strings compare as unsigned bytes, the order that each call uses itself. The 120,000 items
    // make six pieces, and when repeats of a pair fall into two pieces, the earlier one holds the
    // smaller note. It is stored first, just as in the single call.
    std::sort(triples.begin(), triples.end());
    CDynamicTMDatabase pieces = english_to_chinese();
    std::size_t added_in_pieces = 0;
    constexpr std::size_t kPiece = 20'000;
    for (std::size_t first = 0; first < triples.size(); first += kPiece) {
        const auto begin = triples.begin() + static_cast<std::ptrdiff_t>(first);
        const auto end = triples.begin() + static_cast<std::ptrdiff_t>(std::min(triples.size(), first + kPiece));
        added_in_pieces += add_imported_records(pieces, {begin, end});
    }
    EXPECT_EQ(added, added_in_pieces);
    // Guards against a list in which most items are skipped, where the comparison would show
    // little.
    EXPECT_GT(added, 50'000u);
    // Compared with == inside EXPECT_TRUE, since EXPECT_EQ would print both large images on a
    // failure.
    EXPECT_TRUE(image_of(whole) == image_of(pieces));
}

TEST(AddImported, BuildsViewsOverTheStrings) {
    CDynamicTMDatabase database;
    // The strings are temporaries that end with the call, so the checks below read the memory's
    // own copies.
    EXPECT_EQ(add_imported_units(database, {{"a", "b"}, {"c", "d"}}), 2u);
    EXPECT_EQ(add_imported_records(database, {{"e", "f", "g"}, {"a", "b", "note"}}), 1u);
    ASSERT_EQ(database.records.size(), 3u);
    EXPECT_EQ(database.records[2].note, "g");
}

TEST(ReplaceRecords, ReencodesOrRemovesByIndex) {
    CDynamicTMDatabase database;
    database.add_record(1, "a", "x", "keep");
    database.add_record(2, "b", "y", "");
    database.add_record(3, "c", "z", "");
    database.modified = false;
    const CDynamicTMDatabase::RECORD_EDITS edits = {
        {0, {"A new", "X"}},
        {1, {"b", ""}},   // an empty target removes the record
        {2, {"c", "z"}},  // unchanged
        {9, {"", ""}},    // beyond the end: ignored
    };
    // The return value reports the change while modified stays false, so a caller that relies on
    // the flag must set it. An edited record keeps its key and note.
    EXPECT_TRUE(database.replace_records(edits));
    EXPECT_FALSE(database.modified);
    ASSERT_EQ(database.records.size(), 2u);
    EXPECT_EQ(source_text(database, 0), "A new");
    EXPECT_EQ(target_text(database, 0), "X");
    EXPECT_EQ(database.records[0].key, 1u);
    EXPECT_EQ(database.records[0].note, "keep");
    EXPECT_EQ(database.records[1].key, 3u);
    EXPECT_FALSE(database.replace_records({{1, {"c", "z"}}}));
}

TEST(ExportTo, KeepsUsedWordsInByteOrderAndTheSmallestNote) {
    CDynamicTMDatabase database = english_to_chinese();
    database.add_record(1, "zebra crossing", "\xE6\x96\x91\xE9\xA9\xAC\xE7\xBA\xBF", "with a note");
    database.add_record(2, "zebra crossing", "\xE6\x96\x91\xE9\xA9\xAC\xE7\xBA\xBF", "");
    database.add_record(3, "unused words", "x", "");
    database.add_record(4, "apple", "\xE8\x8B\xB9\xE6\x9E\x9C", "");
    database.delete_record(3);

    CDynamicTMDatabase exported;
    // Of the two equal pairs the one with the empty note stays, so key 2 survives and not key 1.
    // Records come out ordered as well: "apple" was added last but precedes "zebra crossing".
    // Words that only the deleted record used are left out, and looking up "x" gives 0, the id of
    // the reserved entry.
    database.export_to(exported);
    EXPECT_EQ(exported.source_language, 2);
    ASSERT_EQ(exported.records.size(), 2u);
    EXPECT_EQ(exported.records[1].key, 2u);
    EXPECT_EQ(exported.records[1].note, "");
    ASSERT_EQ(exported.source_words.size(), 4u);  // apple, crossing, zebra and the reserved entry
    EXPECT_EQ(exported.source_words.get_word(1), "apple");
    EXPECT_EQ(exported.source_words.get_word(2), "crossing");
    EXPECT_EQ(exported.source_words.get_word(3), "zebra");
    EXPECT_EQ(exported.target_words.get_word_id("x", false), 0u);
    EXPECT_EQ(source_text(exported, 1), "zebra crossing");

    // Written and mapped, every word of every record is found by binary search.
    const std::string image = image_of(exported);
    CStaticTMDatabase mapped;
    std::size_t position = 0;
    ASSERT_TRUE(mapped.load_image(image.data(), image.size(), position));
    for (const MAPPED_TM_RECORD& record : mapped.records) {
        for (const auto& [codes, words] : {std::pair{record.source(), &mapped.source_words},
                                           std::pair{record.target(), &mapped.target_words}}) {
            for (std::size_t i = 0; i < codes.size(); ++i) {
                // A code can carry flag bits beside the id: in the small image the first word is
                // stored as 0x80000001 and has id 1. Without the mask the lookup would use a wrong
                // id.
                const std::uint32_t id = codes[i] & WORD_CODE_ID_MASK;
                EXPECT_EQ(words->get_word_id(words->get_word(id)), id);
            }
        }
    }
}

TEST(AssignAndMerge, CopyAndCombineMemories) {
    CDynamicTMDatabase first = english_to_chinese();
    first.add_record(5, "a b", "c", "note");
    CDynamicTMDatabase copy;
    ASSERT_TRUE(copy.assign(first));
    EXPECT_EQ(image_of(copy), image_of(first));
    // A copy starts unmodified, and assigning a memory to itself must succeed.
    EXPECT_FALSE(copy.modified);
    EXPECT_TRUE(copy.assign(copy));

    CDynamicTMDatabase second;
    second.add_record(1, "d", "e", "");
    second.add_record(2, "a b", "c", "");
    CDynamicTMDatabase merged;
    // A merge takes only the texts: the record had key 5 and a note, and arrives with key 0 and
    // none.
    EXPECT_EQ(merged.merge_from(first), 1u);
    EXPECT_EQ(merged.records[0].key, 0u);
    EXPECT_EQ(merged.records[0].note, "");
    // The pair of the first memory is already stored and the second one repeats it, so only "d" is
    // new.
    EXPECT_EQ(merged.merge_from_all({&first, &second}), 1u);
    ASSERT_EQ(merged.records.size(), 2u);
    EXPECT_EQ(source_text(merged, 1), "d");
}

TEST(StaticTMDatabase, SwappingTwiceRestoresTheMemory) {
    const std::string image(kSmallImage);
    CStaticTMDatabase mapped;
    std::size_t position = 0;
    ASSERT_TRUE(mapped.load_image(image.data(), image.size(), position));
    // Swapping exchanges the languages, word lists and code ranges of the records while the image
    // itself is constant. The note belongs to neither side and stays.
    mapped.swap_direction();
    EXPECT_EQ(mapped.source_language, 1);
    EXPECT_EQ(mapped.records[0].source_count, 1u);
    EXPECT_EQ(mapped.source_words.get_word_id("c"), 1u);
    EXPECT_EQ(mapped.records[0].note_text(), "n");
    mapped.swap_direction();
    EXPECT_EQ(mapped.source_language, 2);
    EXPECT_EQ(mapped.records[0].source_count, 2u);
    // The source codes start at 36: 10 header bytes, 8 of source words, 6 of target words, then
    // record count, key and source word count of 4 bytes each.
    EXPECT_EQ(mapped.records[0].source_codes, image.data() + 36);
    EXPECT_EQ(mapped.source_words.get_word_id("b"), 2u);
}

TEST(TranslationMemoryDatabase, MapsAQpmFile) {
    testing::TempDir dir;
    CDynamicTMDatabase database = english_to_chinese();
    database.add_record(1, "a b", "c", "");
    CDynamicTMDatabase exported;
    database.export_to(exported);
    save_image(dir / "memory.qpm", exported);
    // The cut at 30 of 57 bytes falls inside the key of the only record. A damaged file and a
    // missing one are both reported by is_loaded and not by an exception.
    testing::write_file_bytes(dir / "damaged.qpm", std::string(kSmallImage.substr(0, 30)));

    const CTranslationMemoryDatabase memory(dir / "memory.qpm");
    ASSERT_TRUE(memory.is_loaded());
    EXPECT_EQ(memory.database().records.size(), 1u);
    EXPECT_FALSE(CTranslationMemoryDatabase(dir / "damaged.qpm").is_loaded());
    EXPECT_FALSE(CTranslationMemoryDatabase(dir / "missing.qpm").is_loaded());
}

TEST(TranslationMemoryDatabase, AFileReplacedByRenameLeavesAReaderIntact) {
    testing::TempDir dir;
    CDynamicTMDatabase database;
    database.add_record(1, "first", "1", "");
    save_image(dir / "memory.qpm", database);
    const CTranslationMemoryDatabase memory(dir / "memory.qpm");
    ASSERT_TRUE(memory.is_loaded());

    CDynamicTMDatabase replacement;
    replacement.add_record(1, "something else entirely", "2", "");
    save_image(dir / "memory.new", replacement);
    // The rename changes which file the name refers to; the old file's data stays for as long as
    // it is mapped. Writing over memory.qpm in place would instead change the bytes under the
    // reader, whose words and records point into them. That is why the new image is first saved
    // under another name.
    std::filesystem::rename(dir / "memory.new", dir / "memory.qpm");

    std::string text;
    join_word_tokens(memory.database().source_words, text, memory.database().records.at(0).source());
    EXPECT_EQ(text, "first");
}

}  // namespace
}  // namespace qelt
