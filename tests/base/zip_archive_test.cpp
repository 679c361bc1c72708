/*
 * Checks how CZipArchive opens, indexes and reads zip archives, and what it reports when they are
 * broken. Many archives are built in memory: craft turns entry descriptions into bytes, with
 * correct sizes and CRCs unless a test overrides them, open_bytes hands them to the archive, and
 * read_named fetches one entry. The archive remembers its first fault, so tests check both the
 * result of a read and the fault afterwards. Later tests cover the empty password, the shared
 * inflate budget and archives written by other programs.
 */
#include "base/zip_archive.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/compression.h"
#include "testing/peak_memory.h"
#include "testing/stored_zip.h"
#include "testing/temp_dir.h"

// Hand-made entries name only the fields that differ from a plain stored entry; g++ 12 warns about
// the fields left to their defaults even in designated initializers.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace qelt {
namespace {

using testing::read_file_bytes;
using testing::test_data_dir;

// Zip fields are stored low byte first, so 0x1234 becomes the bytes 34 12. Bits above the low 16
// are dropped.
std::string le16(std::uint32_t value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

// The low half goes first: 0x12345678 becomes 78 56 34 12.
std::string le32(std::uint32_t value) {
    return le16(value & 0xFFFF) + le16(value >> 16);
}

std::uint32_t crc_of(std::string_view bytes) {
    // 0 is the CRC of no bytes and so the value to start from.
    return static_cast<std::uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

std::string deflated(std::string_view text) {
    std::vector<std::uint8_t> out;
    // The stream has to be raw deflate without a zlib header, since it goes into entries of method
    // 8 as it is.
    EXPECT_TRUE(deflate_buffer(out, reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    return {out.begin(), out.end()};
}

// One entry of a hand-made archive; by default a stored entry whose fields match its content.
struct CRAFTED_ENTRY {
    std::string name;
    // What a correct read would return; a test may let the stored bytes disagree with it.
    std::string content;
    // 0 means stored and 8 means deflated.
    std::uint16_t method = 0;
    std::string stored;                        // the bytes after the local header; content when empty
    std::int64_t uncompressed_size = -1;       // the content's size when negative
    std::int64_t compressed_size = -1;         // the stored bytes' size when negative
    std::int64_t crc = -1;                     // the content's CRC when negative
    // Bit 0 marks an encrypted entry and bit 3 one with a data descriptor. Both headers of the
    // entry get the same value.
    std::uint16_t flags = 0;
};

struct CRAFTED_ARCHIVE {
    std::string bytes;
    std::vector<std::size_t> central_offsets;  // where each central header starts
    // Where the end record starts; tests cut the file here or patch fields at offsets from it.
    std::size_t end_record = 0;
};

// Writes the local headers with their data, then the central directory, then the end record. The
// directory is collected in a string of its own because its headers need the offsets of the local
// ones, and its own start is known only once the data of all entries is written. Nothing is
// checked here, so a test may describe an entry whose sizes, CRC and data contradict each other.
CRAFTED_ARCHIVE craft(const std::vector<CRAFTED_ENTRY>& entries, std::string_view comment = {}) {
    CRAFTED_ARCHIVE archive;
    std::string central;
    for (const CRAFTED_ENTRY& entry : entries) {
        // An empty stored field means that content is written, so an entry with content cannot ask
        // for zero data bytes.
        const std::string stored = entry.stored.empty() ? entry.content : entry.stored;
        // The field is wider than 32 bits so that a negative number can mean "not given" while 0
        // and 0xFFFFFFFF remain usable as explicit values.
        const auto crc = entry.crc < 0 ? crc_of(entry.content) : static_cast<std::uint32_t>(entry.crc);
        const auto compressed = static_cast<std::uint32_t>(entry.compressed_size < 0 ? stored.size() : entry.compressed_size);
        const auto uncompressed =
            static_cast<std::uint32_t>(entry.uncompressed_size < 0 ? entry.content.size() : entry.uncompressed_size);
        const std::string sizes = le32(crc) + le32(compressed) + le32(uncompressed);
        // Taken before the local header is appended, so it is the place where that header begins.
        const auto local_offset = static_cast<std::uint32_t>(archive.bytes.size());
        // The fixed part is 30 bytes long, and the name and data follow it. The le32(0) after the
        // method is the time and date, whose zero is what the check byte of entries with a data
        // descriptor is compared with.
        archive.bytes += "PK\3\4" + le16(20) + le16(entry.flags) + le16(entry.method) + le32(0) + sizes +
                         le16(static_cast<std::uint32_t>(entry.name.size())) + le16(0) + entry.name + stored;
        // Counted from the start of the directory for now; directory_offset is added once the loop
        // is done.
        archive.central_offsets.push_back(central.size());
        // The fixed part is 46 bytes long. The name length sits at offset 28 and the local
        // header's offset at 42; tests that patch a header rely on this layout.
        central += "PK\1\2" + le16(20) + le16(20) + le16(entry.flags) + le16(entry.method) + le32(0) + sizes +
                   le16(static_cast<std::uint32_t>(entry.name.size())) + le16(0) + le16(0) + le16(0) + le16(0) +
                   le32(0) + le32(local_offset) + entry.name;
    }
    const auto directory_offset = static_cast<std::uint32_t>(archive.bytes.size());
    for (auto& offset : archive.central_offsets) offset += directory_offset;
    archive.bytes += central;
    archive.end_record = archive.bytes.size();
    const auto count = static_cast<std::uint32_t>(entries.size());
    // Without a comment the record takes 22 bytes: the directory size is at offset 12, the
    // directory offset at 16 and the comment length at 20.
    archive.bytes += "PK\5\6" + le16(0) + le16(0) + le16(count) + le16(count) +
                     le32(static_cast<std::uint32_t>(central.size())) + le32(directory_offset) +
                     le16(static_cast<std::uint32_t>(comment.size())) + std::string(comment);
    return archive;
}

bool open_bytes(CZipArchive& archive, const std::string& bytes) {
    return open_zip_archive(archive, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}
// The archive reads the bytes in place, so they must outlive it.
bool open_bytes(CZipArchive& archive, std::string&& bytes) = delete;

std::vector<std::string> names_of(const CZipArchive& archive) {
    std::vector<std::string> names;
    for (const auto& entry : archive.entries()) names.push_back(entry.name);
    return names;
}

std::string read_named(const CZipArchive& archive, std::string_view name, bool* ok = nullptr) {
    // The x shows whether a failed read empties the buffer or leaves old bytes in it.
    std::vector<std::uint8_t> out = {'x'};
    const bool read = archive.read_entry_by_name(out, name);
    if (ok != nullptr) *ok = read;
    return {out.begin(), out.end()};
}

const CRAFTED_ENTRY one{.name = "one.txt", .content = "first"};
const CRAFTED_ENTRY two{.name = "two.txt", .content = "second"};

TEST(ZipArchiveTest, DirectoryOfCraftedArchives) {
    struct Case {
        const char* name;
        std::string bytes;
        bool opens;
        std::vector<std::string> names;
    };
    std::string bad_second = craft({one, two}).bytes;
    // Overwrites the P of the second central header's signature.
    bad_second[craft({one, two}).central_offsets[1]] = 'X';
    std::string truncated_header = craft({one, two}).bytes;
    {
        // The second header claims a name longer than what is left of the file.
        const std::size_t at = craft({one, two}).central_offsets[1] + 28;
        // Offset 28 of a central header holds the name length.
        truncated_header.replace(at, 2, le16(0xFFFF));
    }
    std::string beyond_directory = craft({one}).bytes;
    // Offset 12 of the end record holds the size of the directory.
    beyond_directory.replace(craft({one}).end_record + 12, 4, le32(0xFFFFFF00));
    CRAFTED_ENTRY past_end = two;
    // The claim of 100000 bytes goes far beyond the end of the whole archive.
    past_end.compressed_size = 100000;

    // Damage has different effects. A bad signature ends the list, and data past the end leaves
    // out that entry, so the archive still opens with one.txt. A header that claims to run past
    // the end refuses the whole archive, while a directory size that is too large does no harm. An
    // archive without entries is refused both at 22 bytes and with 3 bytes in front of it.
    const Case cases[] = {
        {"the 22-byte empty archive", craft({}).bytes, false, {}},
        {"just over 22 bytes", std::string(3, 'x') + craft({}).bytes, false, {}},
        {"no end record", craft({one}).bytes.substr(0, craft({one}).end_record) + std::string(30, '\0'), false, {}},
        {"second header with a bad signature", bad_second, true, {"one.txt"}},
        {"header running past the end", truncated_header, false, {}},
        {"directory size beyond the file", beyond_directory, true, {"one.txt"}},
        {"data of an entry past the end", craft({one, past_end}).bytes, true, {"one.txt"}},
        {"entries sorted by name", craft({two, one}).bytes, true, {"one.txt", "two.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CZipArchive archive;
        EXPECT_EQ(open_bytes(archive, c.bytes), c.opens);
        EXPECT_EQ(archive.is_open(), c.opens);
        if (c.opens) {
            EXPECT_EQ(names_of(archive), c.names);
        }
    }
}

TEST(ZipArchiveTest, LastEndSignatureFromTheEndWinsEvenInTheComment) {
    CRAFTED_ARCHIVE plain = craft({one});
    // A copy of the real end record at the end of the comment is found first.
    const std::string copy = plain.bytes.substr(plain.end_record, 20) + le16(0);
    // The copy is the first 20 bytes of the record and a comment length of 0, which makes a
    // complete record of 22 bytes. Its directory offset still holds, because the comment only adds
    // bytes behind the directory.
    CRAFTED_ARCHIVE commented = craft({one}, "comment:" + copy);
    CZipArchive archive;
    ASSERT_TRUE(open_bytes(archive, commented.bytes));
    // 22 bytes before the end is where the copy starts, not the real record.
    EXPECT_EQ(archive.end_record() - archive.data(), static_cast<std::ptrdiff_t>(commented.bytes.size() - 22));
    EXPECT_EQ(read_named(archive, "one.txt"), "first");

    // A stray signature near the end of the comment hides the real record.
    CRAFTED_ARCHIVE stray = craft({one}, std::string("PK\5\6") + std::string(30, '\0'));
    // The zero bytes behind the stray signature describe a directory without entries, so the open
    // fails although the real record is intact.
    EXPECT_FALSE(open_bytes(archive, stray.bytes));
}

TEST(ZipArchiveTest, FindsExactNamesOnly) {
    // The neighbours extend abbr.txt at either end or differ from it in case, which would expose a
    // prefix, suffix or case-blind comparison.
    const CRAFTED_ARCHIVE crafted =
        craft({{.name = "abbr.txt.bak", .content = "old"},
               {.name = "abbr.txt", .content = "new"},
               {.name = "Abbr.txt", .content = "upper"},
               {.name = "dir/abbr.txt", .content = "nested"}});
    CZipArchive archive;
    ASSERT_TRUE(open_bytes(archive, crafted.bytes));
    struct Case {
        const char* name;
        const char* content;  // null when nothing is found
    };
    const Case cases[] = {
        {"abbr.txt", "new"},  {"/abbr.txt", "new"}, {"abbr.txt.bak", "old"}, {"Abbr.txt", "upper"},
        {"dir/abbr.txt", "nested"}, {"abbr", nullptr}, {"ABBR.TXT", nullptr}, {"//abbr.txt", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool ok = false;
        const std::string content = read_named(archive, c.name, &ok);
        EXPECT_EQ(ok, c.content != nullptr);
        // On failure the content is empty, so the read has also removed the x that read_named put
        // in.
        EXPECT_EQ(content, c.content != nullptr ? c.content : "");
    }
    // Stops the test on null, since the next line reads through the pointer.
    ASSERT_NE(find_zip_entry(archive, "abbr.txt"), nullptr);
    EXPECT_EQ(find_zip_entry(archive, "abbr.txt")->name, "abbr.txt");
    // Reading by name drops one leading slash, but this lookup compares the name as given. That is
    // why "/abbr.txt" reads above and is not found here, and why "//abbr.txt", with one slash left
    // over, does not read either.
    EXPECT_EQ(find_zip_entry(archive, "/abbr.txt"), nullptr);
}

TEST(ZipArchiveTest, EqualNamesStayInDirectoryOrder) {
    const CRAFTED_ARCHIVE crafted = craft({{.name = "same", .content = "first"}, {.name = "a", .content = "a"}, {.name = "same", .content = "second"}});
    CZipArchive archive;
    ASSERT_TRUE(open_bytes(archive, crafted.bytes));
    // The sort by name must be stable: the first "same" of the directory stays in front, and a
    // read by that name takes it.
    EXPECT_EQ(names_of(archive), (std::vector<std::string>{"a", "same", "same"}));
    EXPECT_EQ(read_named(archive, "same"), "first");
}

// A deflated text with one bit of its stream changed in the middle: it still inflates, to other
// bytes of the same length.
std::string deflated_with_changed_literal(std::string_view text) {
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(deflate_buffer(out, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), 0));
    // Level 0 writes a stored block: a 5-byte block header, then the text as it is.
    out[5 + text.size() / 2] ^= 0x01;
    return {out.begin(), out.end()};
}

TEST(ZipArchiveTest, ReadingEntries) {
    const std::string text = "a text that is deflated, a text that is deflated, a text that is deflated";
    struct Case {
        const char* name;
        CRAFTED_ENTRY entry;
        bool read;
        ZIP_FAULT fault = ZIP_FAULT::none;
    };
    // A method other than 0 and 8 cannot be read but counts as no fault. A wrong uncompressed size
    // does not stop a stored entry, so "abc" declared as 4 bytes still reads, while a deflated
    // entry has to give exactly the declared length. The cases with changed bytes keep their
    // length, so the CRC is what gives them away. Deflate needs at least one block, so no data at
    // all is damage even when the size and CRC of nothing agree.
    const Case cases[] = {
        {"stored", {.name = "e", .content = "stored bytes"}, true},
        {"deflated", {.name = "e", .content = text, .method = 8, .stored = deflated(text)}, true},
        {"empty stored", {.name = "e", .content = ""}, true},
        {"unknown method", {.name = "e", .content = text, .method = 12, .stored = deflated(text)}, false},
        {"damaged deflate data", {.name = "e", .content = text, .method = 8, .stored = "\xFF\xFF\xFF\xFF"}, false,
         ZIP_FAULT::damaged},
        {"declared size too small",
         {.name = "e", .content = text, .method = 8, .stored = deflated(text), .uncompressed_size = 10},
         false, ZIP_FAULT::damaged},
        {"declared size too large",
         {.name = "e", .content = text, .method = 8, .stored = deflated(text), .uncompressed_size = 1000},
         false, ZIP_FAULT::damaged},
        {"stored size differs", {.name = "e", .content = "abc", .uncompressed_size = 4}, true},
        {"wrong CRC", {.name = "e", .content = text, .method = 8, .stored = deflated(text), .crc = 12345}, false,
         ZIP_FAULT::damaged},
        {"deflated bytes changed", {.name = "e", .content = text, .method = 8, .stored = deflated_with_changed_literal(text)},
         false, ZIP_FAULT::damaged},
        {"stored byte changed", {.name = "e", .content = "stored bytes", .stored = "stored bytez"}, false,
         ZIP_FAULT::damaged},
        {"deflated with nothing stored", {.name = "e", .content = "", .method = 8}, false, ZIP_FAULT::damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CRAFTED_ARCHIVE crafted = craft({c.entry});
        CZipArchive archive;
        ASSERT_TRUE(open_bytes(archive, crafted.bytes));
        bool ok = false;
        const std::string content = read_named(archive, "e", &ok);
        EXPECT_EQ(ok, c.read);
        // After a failure the output is empty while the case still holds the expected text, so the
        // two are compared only on success.
        if (c.read) {
            EXPECT_EQ(content, c.entry.content);
        }
        EXPECT_EQ(archive.fault(), c.fault);
        // A name is recorded only together with a fault; an unknown method leaves both unset.
        EXPECT_EQ(archive.faulty_entry(), c.fault == ZIP_FAULT::none ? "" : "e");
    }
}

TEST(ZipArchiveTest, EntriesNotReadAreCheckedWithoutBeingKept) {
    const std::string text = "a text that is deflated, a text that is deflated, a text that is deflated";
    // In name order the index runs b, c, one.txt, so this entry is checked before the one under
    // test.
    const CRAFTED_ENTRY sound_deflated{.name = "b", .content = text, .method = 8, .stored = deflated(text)};
    struct Case {
        const char* name;
        CRAFTED_ENTRY entry;
        ZIP_FAULT fault;
    };
    // The last entry inflates to a short text, which would be plain damage; too_large therefore
    // has to come from its declared size. The entry with an unknown method passes because its data
    // is not judged.
    const Case cases[] = {
        {"sound stored", {.name = "c", .content = "stored bytes"}, ZIP_FAULT::none},
        {"sound deflated", {.name = "c", .content = text, .method = 8, .stored = deflated(text)}, ZIP_FAULT::none},
        {"unknown method", {.name = "c", .content = text, .method = 12, .stored = "anything"}, ZIP_FAULT::none},
        {"stored byte changed", {.name = "c", .content = "stored bytes", .stored = "stored bytez"}, ZIP_FAULT::damaged},
        {"deflated bytes changed",
         {.name = "c", .content = text, .method = 8, .stored = deflated_with_changed_literal(text)},
         ZIP_FAULT::damaged},
        {"deflate stream cut short",
         {.name = "c", .content = text, .method = 8, .stored = deflated(text).substr(0, 10)},
         ZIP_FAULT::damaged},
        {"longer than declared",
         {.name = "c", .content = text, .method = 8, .stored = deflated(text), .uncompressed_size = 10},
         ZIP_FAULT::damaged},
        {"wrong CRC", {.name = "c", .content = text, .method = 8, .stored = deflated(text), .crc = 1}, ZIP_FAULT::damaged},
        {"declares a gigabyte",
         {.name = "c", .content = text, .method = 8, .stored = deflated(text), .uncompressed_size = 1 << 30},
         ZIP_FAULT::too_large},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CRAFTED_ARCHIVE crafted = craft({one, sound_deflated, c.entry});
        CZipArchive archive;
        ASSERT_TRUE(open_bytes(archive, crafted.bytes));
        EXPECT_EQ(read_named(archive, "one.txt"), "first");
        // one.txt has been read already, so this pass is left with b and the entry of the case.
        EXPECT_EQ(archive.check_unread_entries(), c.fault == ZIP_FAULT::none);
        EXPECT_EQ(archive.fault(), c.fault);
        // A too_large fault comes without a name here; damage names its entry.
        EXPECT_EQ(archive.faulty_entry(), c.fault == ZIP_FAULT::damaged ? "c" : "");
        // "b" comes before "c" in the index, so it has been checked either way.
        EXPECT_TRUE(archive.was_read_whole(*find_zip_entry(archive, "b")));
        // Reading an entry by name marks it as read whole, with no need for the later check.
        EXPECT_TRUE(archive.was_read_whole(*find_zip_entry(archive, "one.txt")));
    }
}

TEST(ZipArchiveTest, TheFirstFaultIsTheOneNamed) {
    const CRAFTED_ARCHIVE crafted = craft({one, {.name = "x", .content = "abc", .stored = "abd"},
                                           {.name = "y", .content = "def", .stored = "deg"}});
    CZipArchive archive;
    ASSERT_TRUE(open_bytes(archive, crafted.bytes));
    bool ok = true;
    // y is read before x although it comes later in the index, so the name kept has to follow the
    // order of discovery.
    read_named(archive, "y", &ok);
    EXPECT_FALSE(ok);
    read_named(archive, "x", &ok);
    EXPECT_FALSE(ok);
    // A later report does not displace y, the first fault.
    archive.mark_damaged("/one.txt");
    EXPECT_EQ(archive.faulty_entry(), "y");
    // The fault lasts as long as the archive is open, and a fresh open starts without one.
    archive.close();
    ASSERT_TRUE(open_bytes(archive, crafted.bytes));
    EXPECT_EQ(archive.fault(), ZIP_FAULT::none);
    archive.mark_damaged("/one.txt");
    // The leading slash given to mark_damaged is gone from the reported name.
    EXPECT_EQ(archive.faulty_entry(), "one.txt");
}

// The traditional encryption under the empty password: a 12-byte header ending in `check`, then
// the enciphered bytes.
std::string encipher_without_password(std::string_view plain, std::uint8_t check) {
    // The starting keys of the format's traditional encryption; each enciphered byte then changes
    // all three.
    std::uint32_t keys[3] = {0x12345678, 0x23456789, 0x34567890};
    const auto crc_step = [](std::uint32_t crc, std::uint8_t byte) {
        // One table step of CRC-32 on the bare register. zlib's crc32 inverts the value before and
        // after its run, which would give other keys.
        return static_cast<std::uint32_t>(get_crc_table()[(crc ^ byte) & 0xFF]) ^ (crc >> 8);
    };
    std::string out;
    const auto encipher = [&](std::uint8_t byte) {
        // The low half of keys[2] with bit 1 set. Cut to 16 bits, temp * (temp ^ 1) is at most
        // 0xFFFF * 0xFFFE and fits in 32 bits; bits 8 to 15 of the product mask the byte.
        const std::uint32_t temp = (keys[2] | 2) & 0xFFFF;
        out += static_cast<char>(byte ^ static_cast<std::uint8_t>((temp * (temp ^ 1)) >> 8));
        // The keys move on with the plain byte, not the enciphered one, and each takes its input
        // from the one before: keys[1] from the low byte of the new keys[0], keys[2] from the high
        // byte of the new keys[1]. In another order the key stream would no longer fit the format.
        keys[0] = crc_step(keys[0], byte);
        keys[1] = (keys[1] + (keys[0] & 0xFF)) * 134775813 + 1;
        keys[2] = crc_step(keys[2], static_cast<std::uint8_t>(keys[1] >> 24));
    };
    // Eleven filler bytes, 0x40 to 0x4A, make up the 12-byte header together with the check byte.
    // They have to pass through the cipher because they move the keys on; being fixed, they give
    // the same archive in each run.
    for (int i = 0; i < 11; ++i) encipher(static_cast<std::uint8_t>(0x40 + i));
    encipher(check);
    // The data goes on with the keys as the header left them.
    for (const char c : plain) encipher(static_cast<std::uint8_t>(c));
    return out;
}

TEST(ZipArchiveTest, EntriesEncipheredWithTheEmptyPassword) {
    const std::string text = "enciphered text, enciphered text, enciphered text";
    // Without a data descriptor the check byte is the high byte of the CRC. The CRC is that of the
    // plain text, even when the entry is deflated.
    const auto crc_check = static_cast<std::uint8_t>(crc_of(text) >> 24);
    const std::uint16_t encrypted = 1;
    const std::uint16_t with_descriptor = 1 | 8;  // the check byte is then the time's high byte (0 here)
    struct Case {
        const char* name;
        CRAFTED_ENTRY entry;
        bool read;
    };
    // Deflated entries are compressed first and enciphered second, and the compressed size that
    // craft fills in includes the 12 header bytes. The bad check bytes differ from the right one
    // in a single bit. A header with no data behind it leaves deflate without a block, and the
    // five bytes of "short" cannot even hold the header.
    const Case cases[] = {
        {"stored", {.name = "e", .content = text, .stored = encipher_without_password(text, crc_check),
                    .flags = encrypted}, true},
        {"deflated", {.name = "e", .content = text, .method = 8,
                      .stored = encipher_without_password(deflated(text), crc_check), .flags = encrypted}, true},
        {"deflated with data descriptor", {.name = "e", .content = text, .method = 8,
                                           .stored = encipher_without_password(deflated(text), 0),
                                           .flags = with_descriptor}, true},
        {"stored with a bad check byte", {.name = "e", .content = text,
                                          .stored = encipher_without_password(text, crc_check ^ 1),
                                          .flags = encrypted}, false},
        {"deflated with a bad check byte", {.name = "e", .content = text, .method = 8,
                                            .stored = encipher_without_password(deflated(text), crc_check ^ 1),
                                            .flags = encrypted}, false},
        {"deflated with only the header", {.name = "e", .content = "", .method = 8,
                                           .stored = encipher_without_password("", crc_of("") >> 24),
                                           .flags = encrypted}, false},
        {"shorter than the header", {.name = "e", .content = "", .stored = "short", .flags = encrypted}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CRAFTED_ARCHIVE crafted = craft({c.entry});
        CZipArchive archive;
        // The archive opens in all cases; a bad encryption header shows only when the entry is
        // read.
        ASSERT_TRUE(open_bytes(archive, crafted.bytes));
        bool ok = false;
        const std::string content = read_named(archive, "e", &ok);
        EXPECT_EQ(ok, c.read);
        if (c.read) {
            EXPECT_EQ(content, c.entry.content);
        }
    }
}

// A few bytes that inflate to far more than the entry declares must not be inflated whole.
TEST(ZipArchiveTest, InflatingStopsPastTheDeclaredSize) {
    // 64 MiB of equal bytes, which deflate packs into a tiny part of that.
    const std::string zeros(64 << 20, '\0');
    CRAFTED_ENTRY bomb{.name = "bomb", .method = 8, .stored = deflated(zeros), .uncompressed_size = 1000};
    const CRAFTED_ARCHIVE crafted = craft({bomb});
    CZipArchive archive;
    ASSERT_TRUE(open_bytes(archive, crafted.bytes));
    std::vector<std::uint8_t> out;
    EXPECT_FALSE(archive.read_entry_by_name(out, "bomb"));
    // Capacity is checked rather than size because clearing a vector keeps its capacity: an entry
    // inflated whole would show up here as 64 MiB.
    EXPECT_LE(out.capacity(), 64u * 1024);

    // This entry declares one byte more than zip_entry_size_limit.
    CRAFTED_ENTRY huge{.name = "huge",
                       .method = 8,
                       .stored = deflated(zeros),
                       .uncompressed_size = static_cast<std::int64_t>(zip_entry_size_limit) + 1};
    const CRAFTED_ARCHIVE declared = craft({huge});
    ASSERT_TRUE(open_bytes(archive, declared.bytes));
    EXPECT_FALSE(archive.read_entry_by_name(out, "huge"));
}

TEST(ZipArchiveTest, InflateBudgetFollowsTheArchiveSizeBetweenFloorAndCap) {
    struct Case {
        std::size_t archive_size;
        std::uint64_t budget;
    };
    // The budget is 100 times the archive size, held between floor and cap: 1 MiB gives 100 MiB
    // and 5 MiB gives 500 MiB. 100 KiB would give just under 10 MiB and is lifted to the floor,
    // while 1 GiB would give 100 GiB and is cut to the cap. The largest size_t has to reach the
    // cap too, so the multiplication must not wrap to a small number.
    const Case cases[] = {
        {0, zip_inflate_limits.floor},
        {100 << 10, zip_inflate_limits.floor},
        {1 << 20, std::uint64_t{100} << 20},
        {5 << 20, std::uint64_t{500} << 20},
        {std::size_t{1} << 30, zip_inflate_limits.cap},
        {~std::size_t{0}, zip_inflate_limits.cap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive_size);
        EXPECT_EQ(inflate_budget(c.archive_size, zip_inflate_limits), c.budget);
    }
}

// Archives that would unpack to far more than their size: every entry of an archive draws on one
// budget, and reading stops once it is spent, before the memory is taken.
TEST(ZipArchiveTest, AllEntriesOfAnArchiveShareOneInflateBudget) {
    // Incompressible bytes make the archive about 1 MB, so the budget is about 100 MB.
    std::string noise(1 << 20, '\0');
    // A fixed formula instead of a random source keeps the archive the same in each run.
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    const testing::ZIP_TEST_ENTRY picture{"media/picture.bin", noise, 0, crc_of(noise),
                                          static_cast<std::uint32_t>(noise.size())};
    // One part of 60 MiB fits the budget of about 100 MiB, but two need 120 MiB. In the last case
    // two parts of 30 MiB and the picture of 1 MiB stay below it.
    constexpr std::uint32_t kPart = 60 << 20;
    struct Case {
        const char* name;
        std::vector<testing::ZIP_TEST_ENTRY> entries;
        std::vector<bool> read;  // for each entry in order
        ZIP_FAULT fault;
    };
    const Case cases[] = {
        {"one entry of 1 GiB of spaces", {picture, testing::deflated_repeat_entry("document.xml", ' ', 1 << 30)},
         {true, false}, ZIP_FAULT::too_large},
        {"two entries that pass alone but not together",
         {picture, testing::deflated_repeat_entry("a.xml", ' ', kPart), testing::deflated_repeat_entry("b.xml", ' ', kPart)},
         {true, true, false}, ZIP_FAULT::too_large},
        {"entries within the budget",
         {picture, testing::deflated_repeat_entry("a.xml", ' ', 30 << 20), testing::deflated_repeat_entry("b.xml", 'x', 30 << 20)},
         {true, true, true}, ZIP_FAULT::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = testing::make_zip(c.entries);
        // Created once the archive bytes exist, so that the growth measures the reading and not
        // the building.
        const testing::CPeakMemory memory;
        CZipArchive archive;
        ASSERT_TRUE(open_bytes(archive, bytes));
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            // A new buffer for each entry frees the previous one first. Holding both 60 MiB parts
            // at once would break the 100 MiB limit checked below.
            std::vector<std::uint8_t> out;
            EXPECT_EQ(archive.read_entry_by_name(out, c.entries[i].name), c.read[i]) << c.entries[i].name;
            // A refused entry leaves no partial output behind.
            EXPECT_EQ(out.size(), c.read[i] ? c.entries[i].uncompressed_size : 0u);
        }
        EXPECT_EQ(archive.fault(), c.fault);
        EXPECT_LT(memory.growth(), std::uint64_t{100} << 20);
    }
}

// Entries that share bytes are how a small file lists one stream many times over; no zip writer
// makes them, and the archive is refused as damaged.
TEST(ZipArchiveTest, EntriesThatShareBytesAreRefused) {
    std::vector<testing::ZIP_TEST_ENTRY> entries = {testing::deflated_repeat_entry("0.xml", ' ', 1 << 20)};
    for (int i = 1; i < 200; ++i) entries.push_back({std::to_string(i) + ".xml", "", 0, 0, 0, 0});
    const std::string bytes = testing::make_zip(entries);
    CZipArchive archive;
    EXPECT_FALSE(open_bytes(archive, bytes));
    // The fault stays readable after a refused open, so the caller can tell damage from a file
    // that is no zip.
    EXPECT_EQ(archive.fault(), ZIP_FAULT::damaged);
    EXPECT_TRUE(archive.entries().empty() || !archive.is_open());
}

// What each broken archive reports, for the reader's message; a file that is no zip at all, and a
// method this reader lacks, are no fault of the file.
TEST(ZipArchiveTest, FaultsOfArchivesAndEntries) {
    // Three bytes of the stream are too few to reach its end.
    const CRAFTED_ENTRY cut{.name = "cut", .content = "12345678", .method = 8, .stored = deflated("12345678").substr(0, 3)};
    // Declares 1000 bytes, while its stream unpacks to 1 MiB.
    const CRAFTED_ENTRY liar{.name = "liar", .method = 8, .stored = deflated(std::string(1 << 20, 'a')),
                             .uncompressed_size = 1000};
    // 0xFFFFFFFF in a size field is the zip64 mark for a size kept in an extra field.
    const CRAFTED_ENTRY zip64{.name = "zip64", .content = "x", .uncompressed_size = 0xFFFFFFFF,
                              .compressed_size = 0xFFFFFFFF};
    // Method 14 is LZMA. Its data is not a real stream, which does not matter because the method
    // number alone stops the read.
    const CRAFTED_ENTRY lzma{.name = "lzma", .content = "x", .method = 14};
    const CRAFTED_ARCHIVE sound = craft({one});
    const std::string good = sound.bytes;
    std::string header_cut = good;
    // Sets the name length at offset 28 to more bytes than the file has left.
    header_cut.replace(sound.central_offsets[0] + 28, 2, le16(0xFFFF));
    struct Case {
        const char* name;
        std::string bytes;
        const char* entry;  // read when not null
        ZIP_FAULT fault;
    };
    const Case cases[] = {
        {"not a zip", "plain text that has no end record at all", nullptr, ZIP_FAULT::none},
        {"central header past the end", header_cut, nullptr, ZIP_FAULT::damaged},
        {"deflate stream cut short", craft({cut}).bytes, "cut", ZIP_FAULT::damaged},
        {"unpacks past its declared size", craft({liar}).bytes, "liar", ZIP_FAULT::damaged},
        {"zip64 sizes", craft({one, zip64}).bytes, "one", ZIP_FAULT::too_large},
        {"another method", craft({lzma}).bytes, "lzma", ZIP_FAULT::none},
        {"sound archive", good, "one.txt", ZIP_FAULT::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CZipArchive archive;
        const bool opened = open_bytes(archive, c.bytes);
        // Cases without an entry name are judged by opening alone; the others must open before the
        // read can show its fault.
        if (c.entry != nullptr) {
            ASSERT_TRUE(opened);
            read_named(archive, c.entry);
        }
        EXPECT_EQ(archive.fault(), c.fault);
    }
}

TEST(ZipArchiveTest, EntryWithoutDataPosition) {
    const CRAFTED_ARCHIVE crafted = craft({one});
    CZipArchive archive;
    ASSERT_TRUE(open_bytes(archive, crafted.bytes));
    std::vector<std::uint8_t> out = {1};
    // This entry does not come from the archive's index and names no place for its data. The read
    // fails and still clears the byte put into out.
    EXPECT_FALSE(archive.read_entry(out, ZIP_DIRECTORY_ENTRY{}));
    EXPECT_TRUE(out.empty());
}

struct ArchiveCase {
    const char* file;
    const char* password;
};

// Archives written by other programs read back byte for byte.
TEST(ZipArchiveTest, ArchivesOfOtherProgramsReadBackExactly) {
    const auto folder = test_data_dir() / "zip";
    // The set includes binary data, an empty file and a name outside ASCII that also has a folder
    // part.
    const char* files[] = {"hello.txt", "lorem.txt", "binary.bin", "empty.txt", "目录/中文.txt"};
    const ArchiveCase cases[] = {
        {"zip_plain.zip", ""},
        {"zip_password.zip", "qelt-测试"},
        {"python.zip", ""},
    };
    for (const ArchiveCase& c : cases) {
        SCOPED_TRACE(c.file);
        CZipArchive archive;
        ASSERT_TRUE(open_zip_archive(archive, folder / c.file));
        // Set after the open: the directory can be read without the password, which matters only
        // when an entry's data is read.
        archive.password = c.password;
        for (const char* file : files) {
            SCOPED_TRACE(file);
            bool ok = false;
            const std::string content = read_named(archive, file, &ok);
            EXPECT_TRUE(ok);
            EXPECT_EQ(content, read_file_bytes(folder / "content" / file));
        }
    }
}

TEST(ZipArchiveTest, WrongPasswordReadsNothing) {
    CZipArchive archive;
    ASSERT_TRUE(open_zip_archive(archive, test_data_dir() / "zip" / "zip_password.zip"));
    // The last one is the right password with a space behind it and "qelt" is its beginning, so
    // neither trimming nor a partial match may let them pass.
    for (const char* password : {"", "qelt", "qelt-测试 "}) {
        SCOPED_TRACE(password);
        // A new password takes effect on the next read, with no need to open the archive again.
        archive.password = password;
        for (const char* file : {"hello.txt", "lorem.txt", "binary.bin"}) {
            bool ok = true;
            read_named(archive, file, &ok);
            EXPECT_FALSE(ok) << file;
        }
    }
}

TEST(ZipArchiveTest, FilesThatCannotBeOpened) {
    testing::TempDir folder;
    testing::write_file_bytes(folder / "empty.zip", "");
    CZipArchive archive;
    EXPECT_FALSE(open_zip_archive(archive, folder / "empty.zip"));
    EXPECT_EQ(archive.data(), nullptr);
    EXPECT_FALSE(open_zip_archive(archive, folder / "missing.zip"));
    // Closing an archive that is not open, even twice, has to be harmless.
    archive.close();
    archive.close();
    EXPECT_FALSE(archive.is_open());
    // A null pointer is refused even when the length says 100 bytes.
    EXPECT_FALSE(open_zip_archive(archive, nullptr, 100));
}

TEST(ZipArchiveTest, CloseForgetsEverything) {
    CZipArchive archive;
    ASSERT_TRUE(open_zip_archive(archive, test_data_dir() / "zip" / "python.zip"));
    archive.password = "secret";
    archive.close();
    EXPECT_FALSE(archive.is_open());
    EXPECT_TRUE(archive.entries().empty());
    // The password goes with the archive and has to be set again after the next open.
    EXPECT_TRUE(archive.password.empty());
    EXPECT_EQ(archive.data(), nullptr);
    // Both pointers led into the archive's bytes, so after close they must be null rather than
    // point at memory that is gone.
    EXPECT_EQ(archive.end_record(), nullptr);
}

}  // namespace
}  // namespace qelt
