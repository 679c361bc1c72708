/*
 * Builds StarDict archives in memory and checks what the reader accepts, what it then holds and
 * how it refuses the rest. The fixture turns a content description into tar members, two helpers
 * replace or drop one member, and the result is packed as a tar. The earlier tests hand that tar
 * straight to the tar reader, while the later ones compress it with bzip2 and go through a file,
 * as the settings do. Tests that look words up call sort_for_lookup after loading and before the
 * first lookup. The last tests cover progress, stopping and the limits on unpacked size.
 */
#include "dictionary/stardict_archive.h"

#include <gtest/gtest.h>

#include "dictionary/reference_dictionary.h"
#include "dictionary/stardict_fixture.h"
#include "testing/held_read.h"
#include "testing/peak_memory.h"
#include "testing/stored_zip.h"
#include "testing/temp_dir.h"

#include <functional>
#include <memory>

namespace qelt {
namespace {

using testing::TAR_FORM;
using testing::TAR_MEMBER;

// The entries' texts are 7, 13 and 6 bytes long, which fixes the offsets checked below. The number
// beside the synonym is the position of its entry, so "pomme" leads to "apple".
const testing::STARDICT_CONTENT sample_content = {
    "m", {{"apple", "a fruit"}, {"Pear", "another fruit"}, {"\xc3\xa9t\xc3\xa9", "summer"}}, {{"pomme", 0}}};

// The pointer is valid only as long as the string lives and is not changed.
const std::uint8_t* bytes_of(const std::string& text) {
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

bool load_tar(CStarDict_TarFormat& dictionary, const std::string& tar) {
    return dictionary.load(bytes_of(tar), tar.size());
}

// Takes the members by value, so the caller's set can be reused for the next row. The data is
// moved into the member found, so the suffix is expected to match a single member; if it matches
// none, the set comes back unchanged.
std::vector<TAR_MEMBER> with_member(std::vector<TAR_MEMBER> members, std::string_view suffix, std::string data) {
    for (TAR_MEMBER& member : members)
        if (member.name.ends_with(suffix)) member.data = std::move(data);
    return members;
}

std::vector<TAR_MEMBER> without_member(std::vector<TAR_MEMBER> members, std::string_view suffix) {
    std::erase_if(members, [suffix](const TAR_MEMBER& m) { return m.name.ends_with(suffix); });
    return members;
}

// Supplies the first line and the version, so a row that is refused fails because of the fields it
// passes.
std::string ifo_text(std::string_view fields) {
    return "StarDict's dict ifo file\nversion=2.4.2\n" + std::string(fields);
}

// Every way an archive can be made, against what the reader must do with it.
TEST(StarDictArchiveTest, ArchivesLoadOrAreRefused) {
    const auto members = testing::make_stardict_members(sample_content);
    // A single entry is enough for the sample's synonym, which points at position 0, so replacing
    // the index does not by itself make the synonyms invalid.
    const std::string idx = testing::make_idx({{"apple", 0, 7}});
    // Longer than the 100-byte name field of a tar header, so the names need the format's
    // extension for long names.
    const std::string long_folder(120, 'd');
    std::string bad_checksum = testing::make_tar(members);
    // Changes the first byte of the first name after the header's checksum was computed.
    bad_checksum[0] = 'X';
    std::string past_end = testing::make_tar(members);
    // Leaves only the first two 512-byte blocks of the archive.
    past_end.resize(1024);
    // Some rows rebuild this ten-byte gzip header around its flags byte at position 3: 0x04
    // announces an extra field and 0x08 a name. The extra field then claims 0x7FFF = 32767 bytes
    // but only "ab" follows, and the name has no closing zero. Cutting at 12 bytes leaves the
    // header and two bytes of deflate data.
    const std::string gzip = testing::make_gzip("a fruit");
    // Several rows sit on either side of a limit. A headword may have 255 bytes but not 256.
    // Synonym position 3 is past an index of three entries, whose last position is 2. A word count
    // of 4294967296 is one more than 32 bits hold. Nine leftover index bytes that start a record
    // are refused, while eight, too few for even an empty word with its zero, offset and size, are
    // ignored. A bad synonym count does no harm, but a bad word count does.
    struct Case {
        const char* name;
        std::string tar;
        bool loads;
    } cases[] = {
        {"GNU tar in a folder", testing::make_tar(members), true},
        {"POSIX header", testing::make_tar(members, TAR_FORM::posix), false},
        {"names over 100 bytes", testing::make_tar(testing::make_stardict_members(sample_content, long_folder)), true},
        {"no .dict.dz", testing::make_tar(without_member(members, ".dict.dz")), false},
        {"no .idx", testing::make_tar(without_member(members, ".idx")), false},
        {"no .ifo", testing::make_tar(without_member(members, ".ifo")), false},
        {"no .syn", testing::make_tar(without_member(members, ".syn")), true},
        {"bad checksum", bad_checksum, false},
        {"member past the end", past_end, false},
        {"empty archive", std::string(1024, '\0'), false},
        {"cut .idx record", testing::make_tar(with_member(members, ".idx", idx + std::string("pear\0\0\0\0\0", 9))), false},
        {"8 trailing .idx bytes", testing::make_tar(with_member(members, ".idx", idx + std::string(8, 'x'))), true},
        {"headword of 256 bytes", testing::make_tar(with_member(members, ".idx", testing::make_idx({{std::string(256, 'a'), 0, 1}}))), false},
        {"headword of 255 bytes", testing::make_tar(with_member(members, ".idx", testing::make_idx({{std::string(255, 'a'), 0, 1}}))), true},
        {"synonym past the index", testing::make_tar(with_member(members, ".syn", testing::make_syn({{"x", 3}}))), false},
        {"cut synonym", testing::make_tar(with_member(members, ".syn", testing::make_syn({{"x", 0}}) + std::string("yy\0\0\0\0", 6))), false},
        {"no bookname", testing::make_tar(with_member(members, ".ifo", ifo_text("wordcount=3\n"))), false},
        {"wordcount not a number", testing::make_tar(with_member(members, ".ifo", ifo_text("bookname=B\nwordcount=many\n"))), false},
        {"wordcount over 32 bits", testing::make_tar(with_member(members, ".ifo", ifo_text("bookname=B\nwordcount=4294967296\n"))), false},
        {"synwordcount not a number", testing::make_tar(with_member(members, ".ifo", ifo_text("bookname=B\nwordcount=3\nsynwordcount=x\n"))), true},
        {"dict.dz without gzip magic", testing::make_tar(with_member(members, ".dict.dz", "plain text")), false},
        {"dict.dz with every header field", testing::make_tar(with_member(members, ".dict.dz", testing::make_gzip("a fruit", {"XY", "n", "c", true}))), true},
        {"extra field past the end", testing::make_tar(with_member(members, ".dict.dz", gzip.substr(0, 3) + "\x04" + gzip.substr(4, 6) + "\xff\x7f" + "ab")), false},
        {"name field without end", testing::make_tar(with_member(members, ".dict.dz", gzip.substr(0, 3) + "\x08" + gzip.substr(4, 6) + "name")), false},
        {"deflate data cut", testing::make_tar(with_member(members, ".dict.dz", gzip.substr(0, 12))), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh reader for each row, so nothing from an earlier load can affect the result.
        CStarDict_TarFormat dictionary;
        EXPECT_EQ(load_tar(dictionary, c.tar), c.loads);
    }
}

TEST(StarDictArchiveTest, LoadedDictionaryHoldsItsFilesAndWholeText) {
    CStarDict_TarFormat dictionary;
    ASSERT_TRUE(load_tar(dictionary, testing::make_tar(testing::make_stardict_members(sample_content))));
    EXPECT_EQ(dictionary.book_name(), "Test book");
    EXPECT_EQ(dictionary.type_sequence(), "m");
    EXPECT_EQ(dictionary.word_count(), 3u);
    EXPECT_EQ(dictionary.synonym_word_count(), 1u);
    ASSERT_EQ(dictionary.index().size(), 3u);
    EXPECT_EQ(dictionary.index()[1].headword, "Pear");
    // "a fruit" takes bytes 0 to 6, so the second text starts at 7.
    EXPECT_EQ(dictionary.index()[1].offset, 7u);
    EXPECT_EQ(dictionary.index()[1].size, 13u);
    const auto text = dictionary.dictionary_data();
    // The texts follow one another without separators; only the offsets and sizes of the index
    // tell them apart.
    EXPECT_EQ(std::string(text.begin(), text.end()), "a fruitanother fruitsummer");
}

TEST(StarDictArchiveTest, TheFirstIfoAndTheLastOfEachNameCount) {
    auto members = testing::make_stardict_members({"m", {{"first", "1"}}, {}}, "a", "one");
    const auto second = testing::make_stardict_members({"m", {{"second", "2"}}, {}}, "b", "two");
    members.insert(members.end(), second.begin(), second.end());
    // A second member with the name of the first index, placed last. It replaces the earlier one,
    // so "later" is found and "first" is not; "second" belongs to the other base name, whose .ifo
    // came second.
    members.push_back({"a/one.idx", testing::make_idx({{"later", 0, 1}})});
    CStarDict_TarFormat dictionary;
    ASSERT_TRUE(load_tar(dictionary, testing::make_tar(members)));
    dictionary.sort_for_lookup();
    EXPECT_NE(dictionary.lookup("later"), nullptr);
    EXPECT_EQ(dictionary.lookup("first"), nullptr);
    EXPECT_EQ(dictionary.lookup("second"), nullptr);
}

TEST(StarDictArchiveTest, LookupIsExactAndFindsSynonyms) {
    CStarDict_TarFormat dictionary;
    ASSERT_TRUE(load_tar(dictionary, testing::make_tar(testing::make_stardict_members(sample_content))));
    // Done before the lookups, as the index is loaded in the order of the file.
    dictionary.sort_for_lookup();
    struct Case {
        const char* word;
        const char* headword;  // null: not found
    } cases[] = {
        {"apple", "apple"}, {"Pear", "Pear"}, {"pear", nullptr}, {"Apple", nullptr}, {"appl", nullptr},
        {"apple ", nullptr}, {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"}, {"pomme", "apple"}, {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const STARDICT_ENTRY* entry = dictionary.lookup(c.word);
        if (c.headword == nullptr) {
            EXPECT_EQ(entry, nullptr);
        } else {
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->headword, c.headword);
        }
    }
}

// The counts of the .ifo only size a reservation; a file claiming four billion words must not
// make the reader ask for memory the index bytes could never fill.
TEST(StarDictArchiveTest, HugeCountsInTheIfoAreBoundByTheBytes) {
    // Both texts give the same count: "-1" wraps to 4294967295 as an unsigned 32-bit number and is
    // not rejected.
    for (const char* count : {"4294967295", "-1"}) {
        SCOPED_TRACE(count);
        const auto members = with_member(testing::make_stardict_members(sample_content), ".ifo",
                                         ifo_text(std::string("bookname=B\nwordcount=") + count +
                                                  "\nsynwordcount=" + count + "\n"));
        CStarDict_TarFormat dictionary;
        ASSERT_TRUE(load_tar(dictionary, testing::make_tar(members)));
        EXPECT_EQ(dictionary.word_count(), 4294967295u);
        // The sample has three entries and one synonym, so a capacity below 100 shows that the
        // claimed count was not used as it stands.
        EXPECT_LT(dictionary.index().capacity(), 100u);
        EXPECT_LT(dictionary.synonyms().capacity(), 100u);
    }
}

TEST(StarDictArchiveTest, ReadInfoParsesOnlyTheIfo) {
    // These bytes are no valid index, so success here means that the index was not parsed.
    const auto members = with_member(testing::make_stardict_members(sample_content), ".idx", "broken idx bytes");
    const std::string tar = testing::make_tar(members);
    CStarDict_TarFormat dictionary;
    EXPECT_TRUE(dictionary.read_info(bytes_of(tar), tar.size()));
    EXPECT_EQ(dictionary.book_name(), "Test book");
    EXPECT_TRUE(dictionary.index().empty());
    // Although its content is not needed for the information, the dictionary member still has to
    // be present.
    const std::string without_dict = testing::make_tar(without_member(members, ".dict.dz"));
    EXPECT_FALSE(dictionary.read_info(bytes_of(without_dict), without_dict.size()));
}

// The file handed to the reader, from bytes.
struct MEMORY_FILE {
    explicit MEMORY_FILE(std::string bytes) : content(std::move(bytes)) {
        file.reset(fmemopen(content.data(), content.size(), "rb"));
    }
    std::string content;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file{nullptr, &std::fclose};
};

TEST(StarDictArchiveTest, Bzip2StreamsAreReadWholeOrRefused) {
    // With "end" the unpacked text has 100003 bytes. A limit of exactly that number passes and
    // 100002 is refused.
    const std::string text(100000, 'q');
    const std::string packed = testing::bzip2_compress(text + "end");
    std::string damaged = packed;
    // Flips four bits in the middle of the compressed data, leaving the length and the start of
    // the stream intact.
    damaged[damaged.size() / 2] ^= 0x55;
    struct Case {
        const char* name;
        std::string file;
        std::uint64_t limit;
        bool reads;
    } cases[] = {
        {"one stream", packed, stardict_max_decompressed, true},
        {"a second stream is ignored", packed + testing::bzip2_compress("more"), stardict_max_decompressed, true},
        {"cut stream", packed.substr(0, packed.size() - 10), stardict_max_decompressed, false},
        {"damaged stream", damaged, stardict_max_decompressed, false},
        {"not bzip2", "plain text that is not compressed", stardict_max_decompressed, false},
        {"exactly the limit", packed, text.size() + 3, true},
        {"past the limit", packed, text.size() + 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MEMORY_FILE file(c.file);
        std::vector<std::uint8_t> out;
        CInflateBudget budget(0, {0, c.limit, c.limit});
        EXPECT_EQ(read_bzip2_file(file.file.get(), out, budget), c.reads);
        // The output is compared only after a successful read; nothing is assumed about what a
        // refused read leaves in it. For the file with two streams this also shows that "more" was
        // not appended.
        if (c.reads) {
            EXPECT_EQ(std::string(out.begin(), out.end()), text + "end");
        }
    }
}

TEST(StarDictArchiveTest, ArchivesAreDescribedForTheSettings) {
    testing::TempDir folder;
    const auto write_archive = [&folder](const char* name, const testing::STARDICT_CONTENT& content) {
        const auto file = folder / name;
        testing::write_file_bytes(file, testing::bzip2_compress(testing::make_tar(testing::make_stardict_members(content))));
        return file;
    };
    REFERENCE_DICTIONARY_INFO info;
    // Set beforehand to show that describing an archive adds its own flag and keeps those already
    // there.
    info.flags = REFERENCE_DICTIONARY_DISABLED;
    const auto good = write_archive("good.bz2", sample_content);
    ASSERT_TRUE(make_stardict_dictionary_info(info, good));
    EXPECT_EQ(info.flags, REFERENCE_DICTIONARY_DISABLED | REFERENCE_DICTIONARY_STARDICT);
    EXPECT_EQ(info.location, good.string());
    EXPECT_EQ(info.name, u"Test book");

    // Used for all the refusals in turn and compared with a default one at the end, so a failed
    // call must leave it untouched.
    REFERENCE_DICTIONARY_INFO refused;
    // A type sequence of two letters is refused, although the archive is otherwise well formed.
    EXPECT_FALSE(make_stardict_dictionary_info(refused, write_archive("two.bz2", {"mx", {{"a", "b"}}, {}})));
    EXPECT_FALSE(make_stardict_dictionary_info(refused, folder / "missing.bz2"));
    // A tar without bzip2 around it, which the description does not accept even though the tar
    // reader would.
    testing::write_file_bytes(folder / "plain.bz2", testing::make_tar(testing::make_stardict_members(sample_content)));
    EXPECT_FALSE(make_stardict_dictionary_info(refused, folder / "plain.bz2"));
    EXPECT_EQ(refused, REFERENCE_DICTIONARY_INFO{});
}

// Adding an archive as the settings' task does, held at a gate halfway through the file: the bar
// stands where the decompression is, a stop ends the read without a description, and a read let
// through describes the archive as one without a task does.
TEST(StarDictArchiveTest, ADescriptionHeldMidFileStopsOrGoesOnAsAsked) {
    testing::TempDir folder;
    const auto file = folder / "large.bz2";
    testing::write_file_bytes(file, testing::large_stardict_archive());
    const std::uint64_t size = std::filesystem::file_size(file);
    for (const bool stopped : {true, false}) {
        SCOPED_TRACE(stopped ? "stopped" : "let through");
        REFERENCE_DICTIONARY_INFO info;
        std::string reason;
        bool described = !stopped;
        // The callback writes the description and its result, so both are read only after stop()
        // or finish().
        testing::CHeldRead read([&](const READ_STEP& step) {
            described = make_stardict_dictionary_info(info, file, &reason, step);
        });
        ASSERT_TRUE(read.wait_held());
        // Progress is measured in bytes of the compressed file, not of the unpacked text. While
        // held, the position lies strictly between 0 and the file's size.
        EXPECT_EQ(read.progress().total(), size);
        EXPECT_GT(read.progress().position(), 0u);
        EXPECT_LT(read.progress().position(), size);
        if (stopped) {
            read.stop();
            EXPECT_FALSE(described);
            // A stopped read must leave no partly filled description.
            EXPECT_EQ(info, REFERENCE_DICTIONARY_INFO{});
            continue;
        }
        read.finish();
        // Made without a reason or a step, as the reference for the result that was held and then
        // let go on.
        REFERENCE_DICTIONARY_INFO plain;
        ASSERT_TRUE(make_stardict_dictionary_info(plain, file));
        EXPECT_TRUE(described);
        EXPECT_EQ(info, plain);
        EXPECT_EQ(read.progress().position(), size);
    }
}

// A gzip member around a raw deflate stream of `count` copies of the byte; the trailer's size
// wraps at 32 bits as gzip's does.
std::string gzip_of_repeat(char byte, std::uint64_t count) {
    // The ten header bytes contain zeros, so the length has to be given; without it the string
    // would end after the third byte.
    std::string gzip("\x1f\x8b\x08\0\0\0\0\0\x02\x03", 10);
    gzip += testing::deflated_repeat(byte, count);
    const auto size = static_cast<std::uint32_t>(count);
    // Four zero bytes fill the place of the checksum; none is computed from the text.
    gzip.append(4, '\0');
    // The size goes in lowest byte first: a count of 1 << 30 gives 00 00 00 40. The shift binds
    // tighter than the mask, so each step takes one byte.
    for (int shift = 0; shift < 32; shift += 8) gzip += static_cast<char>(size >> shift & 0xFF);
    return gzip;
}

// Archives crafted to unpack to far more than their size, at each stage of reading: the bzip2
// stream, the inflated text, and copies that each fit but not all together. Each is refused as
// too large while it has cost little memory; adding one to the settings tells why. The text is
// inflated only when the dictionary loads, so describing such an archive still works.
TEST(StarDictArchiveTest, ArchivesThatUnpackPastTheirBudgetAreRefused) {
    testing::TempDir folder;
    const auto members = testing::make_stardict_members(sample_content);
    constexpr std::uint64_t floor = stardict_inflate_limits.floor;
    // The header announces four times the floor, which is the 64 MiB of the row's name. The data
    // is only zeros added during compression, so the test never holds the member unpacked.
    const std::string big_member_header = testing::make_tar_header("book/x.dict.dz", 4 * floor, '0', TAR_FORM::gnu);
    // Index, synonyms and text each take a third of the floor, so no single one of them reaches
    // it.
    const std::string three_parts = testing::make_tar(
        with_member(with_member(with_member(members, ".idx", std::string(floor / 3, '\0')), ".syn",
                                std::string(floor / 3, '\0')),
                    ".dict.dz", testing::make_gzip(std::string(floor / 3, 'x'))));
    struct Case {
        const char* name;
        std::string archive;
        bool loads;
        bool described;
    };
    const Case cases[] = {
        {"a sound archive", testing::bzip2_compress(testing::make_tar(members)), true, true},
        {"a tar member of 64 MiB in the bzip2 stream",
         testing::bzip2_compress_repeated(big_member_header, '\0', 4 * floor), false, false},
        {"a dictionary text of 1 GiB",
         testing::bzip2_compress(testing::make_tar(with_member(members, ".dict.dz", gzip_of_repeat('\0', 1 << 30)))),
         false, true},
        {"index, synonyms and text that fit alone but not together", testing::bzip2_compress(three_parts), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = folder / "book.bz2";
        testing::write_file_bytes(file, c.archive);
        // Created after the archive has been built and written, so the growth checked below comes
        // from loading and describing. The loaded dictionary is still alive during the description
        // and counts towards it.
        const testing::CPeakMemory memory;
        CStarDict_Bz2Format dictionary;
        EXPECT_EQ(dictionary.load_archive(file), c.loads);
        // Ties each refusal to the size; an archive rejected as damaged would fail here.
        EXPECT_EQ(dictionary.too_large(), !c.loads);
        REFERENCE_DICTIONARY_INFO info;
        std::string reason;
        EXPECT_EQ(make_stardict_dictionary_info(info, file, &reason), c.described);
        // The reason must stay empty when the description succeeds, even if loading the same
        // archive was refused.
        EXPECT_EQ(reason, c.described ? "" : stardict_too_large_text);
        // The bound is 50 x 1048576 = 52428800 bytes, less than the 64 MiB the second archive
        // would need when unpacked.
        EXPECT_LT(memory.growth(), std::uint64_t{50} << 20);
    }
    REFERENCE_DICTIONARY_INFO info;
    std::string reason;
    testing::write_file_bytes(folder / "plain.bz2", "not compressed");
    EXPECT_FALSE(make_stardict_dictionary_info(info, folder / "plain.bz2", &reason));
    // Data that is not bzip2 gets a different reason from data that is too large, so the settings
    // can tell the two apart.
    EXPECT_EQ(reason, stardict_bad_file_text);
}

}  // namespace
}  // namespace qelt
