/*
 * Tests writing text into a run and writing a package again with some of its parts replaced.
 * Source archives come from a builder, are opened from memory and rewritten into a string stream.
 * The results are then examined in two ways: a small parser in this file cuts out the raw bytes of
 * each entry, and the ordinary archive reader reads the contents back. Comparing raw bytes shows
 * that untouched entries were copied and not compressed anew. The last test does the same with
 * real documents and hands the results to the unzip and xmllint commands, which must be installed.
 */
#include "office/package_writer.h"
#include "office/xml_writer.h"
#include "office/word/docx_test_support.h"
#include "office/zip_builder.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace qelt {
namespace {

// Starts from a run that already has a bold property, so the expected results also show that new
// children go after "w:rPr" and leave it alone. The store and the parsed bytes both live until the
// node has been written out.
std::string run_with_text(std::string_view text) {
    auto parsed = testing::parse_xml("<w:r><w:rPr><w:b/></w:rPr></w:r>");
    std::list<std::string> store;
    write_run_text(store, parsed->document.root(), text);
    std::ostringstream out;
    write_xml_node(out, parsed->root(), parsed->bytes);
    return out.str();
}

TEST(WriteRunText, TextTabsAndBreaks) {
    struct Case {
        const char* name;
        std::string text;
        const char* run;
    };
    // A tab, a carriage return and a vertical tab split the text into separate elements, and
    // xml:space appears where a blank stands at either end. The literal with the control bytes is
    // written in two pieces because "\x01b" would be read as one longer hexadecimal escape.
    const Case cases[] = {
        {"letters, tab and carriage return", "a\tb\rc",
         "<w:r><w:rPr><w:b/></w:rPr><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t></w:r>"},
        {"separators in a row give no empty text", "\t\r\t",
         "<w:r><w:rPr><w:b/></w:rPr><w:tab/><w:br/><w:tab/></w:r>"},
        {"blanks at either end are preserved", " a", "<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\"> a</w:t></w:r>"},
        {"a trailing blank too", "a ", "<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">a </w:t></w:r>"},
        {"markup characters become references", "<&>\"'",
         "<w:r><w:rPr><w:b/></w:rPr><w:t>&lt;&amp;&gt;&quot;&apos;</w:t></w:r>"},
        {"a line feed stays in the text as a reference", "a\nb", "<w:r><w:rPr><w:b/></w:rPr><w:t>a&#xa;b</w:t></w:r>"},
        {"a vertical tab becomes a line break", "a\vb",
         "<w:r><w:rPr><w:b/></w:rPr><w:t>a</w:t><w:br/><w:t>b</w:t></w:r>"},
        {"other forbidden control bytes are dropped", std::string("a\x01" "b\x1f"),
         "<w:r><w:rPr><w:b/></w:rPr><w:t>ab</w:t></w:r>"},
        {"multi-byte text is copied", "\xE4\xB8\xAD\xE6\x96\x87", "<w:r><w:rPr><w:b/></w:rPr><w:t>\xE4\xB8\xAD\xE6\x96\x87</w:t></w:r>"},
        {"empty text adds nothing", "", "<w:r><w:rPr><w:b/></w:rPr></w:r>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run_with_text(c.text), c.run);
    }
}


using testing::CZipBuilder;
using testing::zip_u16;
using testing::zip_u32;

// Keeps an opened package together with the bytes it was opened from. The bytes come first, so
// they are destroyed last.
struct OPENED_ARCHIVE {
    std::string bytes;
    COoxmlPackage package;
};

// The pair lives on the heap so that handing it to a caller does not move the string; moving a
// short string would change the address of its characters. The result of opening is left
// unchecked, which lets a test pass in bytes that are no archive.
std::unique_ptr<OPENED_ARCHIVE> open_archive(std::string bytes) {
    auto opened = std::make_unique<OPENED_ARCHIVE>();
    opened->bytes = std::move(bytes);
    open_ooxml_package(opened->package, reinterpret_cast<const std::uint8_t*>(opened->bytes.data()), opened->bytes.size());
    return opened;
}

// The package written again; empty when the rewrite failed.
std::string rewrite(const COoxmlPackage& package, const PACKAGE_REPLACEMENTS& replacements) {
    std::ostringstream out(std::ios::binary);
    // Empty is a clear sign of failure, since even an archive without entries has an end record of
    // 22 bytes.
    if (!rewrite_package(package, out, replacements)) return {};
    return out.str();
}

// One entry of an archive as its bytes lie: local header, name, extra field and data (with its
// descriptor), found through the central directory.
struct RAW_ENTRY {
    std::string name;
    std::string local;  // local header through the end of the data
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint32_t compressed = 0;
    std::uint32_t uncompressed = 0;
};

// Walks the central directory without the archive reader, so that the writer is checked
// independently. It expects a well-formed archive and checks no bounds. The length of data
// descriptors is not recorded in the headers, so the caller has to give it.
std::vector<RAW_ENTRY> raw_entries(std::string_view zip, std::size_t descriptor_bytes = 0) {
    std::vector<RAW_ENTRY> entries;
    // The end record is searched from the back, because it stands last and only its comment
    // follows. It holds the number of entries at offset 10 and the start of the directory at
    // offset 16.
    const std::size_t end = zip.rfind(std::string_view("PK\x05\x06", 4));
    std::size_t header = zip_u32(zip, end + 16);
    const std::size_t count = zip_u16(zip, end + 10);
    for (std::size_t i = 0; i < count; ++i) {
        RAW_ENTRY entry;
        const std::size_t name_length = zip_u16(zip, header + 28);
        entry.name = std::string(zip.substr(header + 46, name_length));
        entry.flags = zip_u16(zip, header + 8);
        entry.method = zip_u16(zip, header + 10);
        entry.crc = zip_u32(zip, header + 16);
        entry.compressed = zip_u32(zip, header + 20);
        entry.uncompressed = zip_u32(zip, header + 24);
        const std::size_t local = zip_u32(zip, header + 42);
        // The data begins after the 30 fixed bytes, the name and the extra field of the local
        // header. The lengths are taken from that header, as its extra field may differ from the
        // one in the directory.
        const std::size_t data = local + 30 + zip_u16(zip, local + 26) + zip_u16(zip, local + 28);
        // Bit 3 of the flags says that a descriptor follows the data.
        const std::size_t descriptor = (entry.flags & 8) != 0 ? descriptor_bytes : 0;
        // The compressed size comes from the directory, because a local header may leave it at
        // zero when a descriptor is used.
        entry.local = std::string(zip.substr(local, data + entry.compressed + descriptor - local));
        entries.push_back(entry);
        // A central header has 46 fixed bytes, followed by the name, the extra field and the
        // comment, all of variable length.
        header += 46 + name_length + zip_u16(zip, header + 30) + zip_u16(zip, header + 32);
    }
    return entries;
}

// Failures come back as marker texts that no test uses as content, so a comparison fails and
// prints the reason.
std::string read_back(std::string_view zip, std::string_view name) {
    CZipArchive archive;
    if (!open_zip_archive(archive, reinterpret_cast<const std::uint8_t*>(zip.data()), zip.size())) return "<no archive>";
    std::vector<std::uint8_t> bytes;
    if (!archive.read_entry_by_name(bytes, name)) return "<unreadable>";
    return std::string(bytes.begin(), bytes.end());
}

// The entries are deliberately out of name order and mix deflated with stored data. One content
// begins with a zero byte and therefore needs its explicit length of 9. Tests rely on the order:
// "b-stored.bin" has index 1 here and index 2 once the archive is rewritten.
CZipBuilder sample_archive() {
    CZipBuilder zip;
    zip.add("word/document.xml", "<w:document><w:body/></w:document>")
        .add({"b-stored.bin", std::string("\x00\x01\x02stored", 9), false})
        .add("[Content_Types].xml", "<Types/>")
        .add("a.xml", "<a/>")
        .comment("archive comment");
    return zip;
}

TEST(RewritePackage, UntouchedEntriesStayByteForByteAndReplacedOnesAreDeflated) {
    const std::string source = sample_archive().build();
    const auto opened = open_archive(source);
    // The key has a leading slash and the entry has none; both mean the same part.
    const std::string output = rewrite(opened->package, {{"/word/document.xml", "<w:document>new</w:document>"}});
    ASSERT_FALSE(output.empty());

    const std::vector<RAW_ENTRY> before = raw_entries(source);
    const std::vector<RAW_ENTRY> after = raw_entries(output);
    ASSERT_EQ(after.size(), 4u);
    // Entries go out in the byte order of their names.
    EXPECT_EQ(after[0].name, "[Content_Types].xml");
    // "[" is 0x5B and sorts before "a" at 0x61, which puts the manifest at the front.
    EXPECT_EQ(after[1].name, "a.xml");
    EXPECT_EQ(after[2].name, "b-stored.bin");
    EXPECT_EQ(after[3].name, "word/document.xml");
    for (const RAW_ENTRY& entry : after) {
        SCOPED_TRACE(entry.name);
        const auto original = std::find_if(before.begin(), before.end(), [&](const RAW_ENTRY& e) { return e.name == entry.name; });
        ASSERT_NE(original, before.end());
        if (entry.name == "word/document.xml") {
            EXPECT_EQ(entry.method, 8);
            EXPECT_EQ(entry.uncompressed, std::string("<w:document>new</w:document>").size());
            EXPECT_NE(entry.local, original->local);
        } else {
            // Compares header, name, extra field and data together. The position in the file may
            // change, but it is recorded in the directory and not in these bytes.
            EXPECT_EQ(entry.local, original->local);
        }
    }
    EXPECT_EQ(read_back(output, "word/document.xml"), "<w:document>new</w:document>");
    EXPECT_EQ(read_back(output, "b-stored.bin"), std::string("\x00\x01\x02stored", 9));
    // The end record keeps the entry counts and the comment.
    const std::size_t end = output.rfind(std::string_view("PK\x05\x06", 4));
    EXPECT_EQ(zip_u16(output, end + 8), 4);
    // The comment follows the 22 fixed bytes of the end record and runs to the end of the file.
    EXPECT_EQ(output.substr(end + 22), "archive comment");
}

TEST(RewritePackage, ReplacementKeys) {
    struct Case {
        const char* name;
        PACKAGE_REPLACEMENTS replacements;
        const char* document;
        const char* a;
    };
    // A name is looked up as it stands and then with one slash in front. With both keys given,
    // "a.xml" therefore gets "<exact/>", and "//a.xml" matches neither form.
    const Case cases[] = {
        {"a key with a leading slash", {{"/a.xml", "<slash/>"}}, "<w:document><w:body/></w:document>", "<slash/>"},
        {"the exact name wins over the slash form", {{"/a.xml", "<slash/>"}, {"a.xml", "<exact/>"}},
         "<w:document><w:body/></w:document>", "<exact/>"},
        {"a key that names no entry adds nothing", {{"word/new.xml", "<new/>"}}, "<w:document><w:body/></w:document>",
         "<a/>"},
        {"two slashes name nothing", {{"//a.xml", "<x/>"}}, "<w:document><w:body/></w:document>", "<a/>"},
    };
    const auto opened = open_archive(sample_archive().build());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = rewrite(opened->package, c.replacements);
        ASSERT_FALSE(output.empty());
        // Replacements change existing entries and do not add any, so the count stays at four even
        // for a key without an entry.
        EXPECT_EQ(raw_entries(output).size(), 4u);
        EXPECT_EQ(read_back(output, "word/document.xml"), c.document);
        EXPECT_EQ(read_back(output, "a.xml"), c.a);
    }
}

TEST(RewritePackage, AReplacedStoredEntryIsDeflatedAndKeepsItsOtherFields) {
    const std::string source = sample_archive().build();
    const auto opened = open_archive(source);
    const std::string output = rewrite(opened->package, {{"b-stored.bin", "now deflated"}});
    ASSERT_FALSE(output.empty());
    // The indexes differ because the source keeps the order of adding and the output is sorted by
    // name.
    const RAW_ENTRY before = raw_entries(source)[1];
    const RAW_ENTRY after = raw_entries(output)[2];
    ASSERT_EQ(after.name, "b-stored.bin");
    EXPECT_EQ(before.method, 0);
    EXPECT_EQ(after.method, 8);
    // Offsets in a local header: 4 is the version needed, 8 the method, 10 the time and date
    // together, and 14 the CRC. The method must agree with the one in the directory.
    EXPECT_EQ(zip_u16(after.local, 8), 8);
    // Version needed, time and date come from the source header.
    EXPECT_EQ(zip_u16(after.local, 4), zip_u16(before.local, 4));
    EXPECT_EQ(zip_u32(after.local, 10), zip_u32(before.local, 10));
    EXPECT_EQ(zip_u32(after.local, 14), after.crc);
    EXPECT_EQ(read_back(output, "b-stored.bin"), "now deflated");
}

TEST(RewritePackage, EmptyReplacementIsAnEmptyDeflateStream) {
    const auto opened = open_archive(sample_archive().build());
    const std::string output = rewrite(opened->package, {{"a.xml", ""}});
    ASSERT_FALSE(output.empty());
    const std::vector<RAW_ENTRY> entries = raw_entries(output);
    // The CRC-32 of no bytes is 0, yet a deflate stream needs a final block even for empty input,
    // so the compressed size is above zero.
    EXPECT_EQ(entries[1].crc, 0u);
    EXPECT_EQ(entries[1].uncompressed, 0u);
    EXPECT_GT(entries[1].compressed, 0u);
    EXPECT_EQ(read_back(output, "a.xml"), "");
}

TEST(RewritePackage, DataDescriptorsOfUntouchedEntriesAreCopiedWithTheirOwnLength) {
    for (const bool signature : {true, false}) {
        SCOPED_TRACE(signature ? "with signature" : "without signature");
        CZipBuilder zip;
        // The last three values choose deflate, a data descriptor and whether that descriptor
        // begins with a signature. The third entry is stored, so a descriptor is also tried after
        // uncompressed data.
        zip.add({"a.xml", "<first/>", true, true, signature})
            .add({"b.xml", "<second/>", true, true, signature})
            .add({"c.xml", "<third/>", false, true, signature});
        const std::string source = zip.build();
        const auto opened = open_archive(source);
        ASSERT_EQ(opened->package.archive.entries().size(), 3u);
        const std::string output = rewrite(opened->package, {{"b.xml", "<replaced/>"}});
        ASSERT_FALSE(output.empty());
        // The CRC and two sizes make 12 bytes, and the optional signature adds 4. The writer must
        // work out which form it is copying, or it would cut off or overrun the entry.
        const std::size_t descriptor = signature ? 16 : 12;
        const std::vector<RAW_ENTRY> before = raw_entries(source, descriptor);
        const std::vector<RAW_ENTRY> after = raw_entries(output, descriptor);
        EXPECT_EQ(after[0].local, before[0].local);
        EXPECT_EQ(after[2].local, before[2].local);
        EXPECT_EQ(after[0].flags & 8, 8);
        // The replaced entry loses its descriptor and flag bit 3 in both headers.
        EXPECT_EQ(after[1].flags & 8, 0);
        EXPECT_EQ(zip_u16(after[1].local, 6) & 8, 0);
        // 30 fixed bytes, 5 for the name "b.xml" and the data, which leaves no room for an extra
        // field or a descriptor.
        EXPECT_EQ(after[1].local.size(), 30 + 5 + after[1].compressed);
        EXPECT_EQ(read_back(output, "a.xml"), "<first/>");
        EXPECT_EQ(read_back(output, "b.xml"), "<replaced/>");
        EXPECT_EQ(read_back(output, "c.xml"), "<third/>");
    }
}

TEST(RewritePackage, ADescriptorPastTheEndOfTheSourceIsRefused) {
    CZipBuilder zip;
    zip.add({"a.xml", "<first/>", false, true, true});
    std::string source = zip.build();
    // Stretch the sizes of the only entry in the central directory so that its data ends eight
    // bytes before the end of the archive, where no descriptor fits.
    const std::size_t end = source.rfind(std::string_view("PK\x05\x06", 4));
    const std::size_t header = zip_u32(source, end + 16);
    // The data begins at offset 35, after the header and the five letters of the name, so this
    // size makes it end at the archive's length minus 8. Even the shorter descriptor needs 12
    // bytes.
    const std::uint32_t stretched = static_cast<std::uint32_t>(source.size() - 30 - 5 - 8);
    // Writes the number low byte first into the compressed size at offset 20 and the uncompressed
    // size at 24. The two are kept equal because the entry is stored.
    for (int i = 0; i < 4; ++i) {
        source[header + 20 + i] = static_cast<char>((stretched >> (8 * i)) & 0xFF);
        source[header + 24 + i] = static_cast<char>((stretched >> (8 * i)) & 0xFF);
    }
    const auto opened = open_archive(source);
    // The archive still opens with its one entry, so the refusal below comes from the writer,
    // although nothing is replaced.
    ASSERT_EQ(opened->package.archive.entries().size(), 1u);
    std::ostringstream out(std::ios::binary);
    EXPECT_FALSE(rewrite_package(opened->package, out, {}));
}

TEST(RewritePackage, AFailingStreamIsReported) {
    const auto opened = open_archive(sample_archive().build());
    std::ostringstream out(std::ios::binary);
    // The stream is bad before the first byte, so nothing written to it arrives and the writer has
    // to notice from the stream's state.
    out.setstate(std::ios::badbit);
    EXPECT_FALSE(rewrite_package(opened->package, out, {{"a.xml", "<x/>"}}));
}

// Opening failed, and the writer must report failure too instead of producing an archive without
// entries.
TEST(RewritePackage, AnArchiveThatDidNotOpenIsNotWritten) {
    const auto opened = open_archive("not a zip archive at all");
    std::ostringstream out(std::ios::binary);
    EXPECT_FALSE(rewrite_package(opened->package, out, {}));
}

// A real document with every XML part parsed and written again passes the zip and XML checkers.
TEST(RewritePackage, RewrittenRealDocumentsPassZipAndXmlChecks) {
    for (const char* name : {"lo-features.docx", "pydocx-sections.docx", "corpus/mammoth-text-box.docx",
                             "corpus/mammoth-utf8-bom.docx"}) {
        SCOPED_TRACE(name);
        const auto opened = open_archive(testing::read_file_bytes(testing::test_data_dir() / "office/word" / name));
        PACKAGE_REPLACEMENTS replacements;
        for (const ZIP_DIRECTORY_ENTRY& entry : opened->package.archive.entries()) {
            if (!entry.name.ends_with(".xml") && !entry.name.ends_with(".rels")) continue;
            std::vector<std::uint8_t> bytes;
            ASSERT_TRUE(opened->package.archive.read_entry(bytes, entry));
            // The same text is given to the parser and to the writer below, so it has to outlive
            // both calls.
            const std::string text(bytes.begin(), bytes.end());
            CXmlDocument document;
            ASSERT_TRUE(document.parse(text)) << entry.name;
            std::ostringstream serialised;
            write_xml_node(serialised, document.root(), text);
            // Every XML part becomes a replacement, even when its text did not change, so all of
            // them go through the parser, the XML writer and the compressor.
            replacements["/" + entry.name] = serialised.str();
        }
        testing::TempDir folder;
        const auto archive_path = folder / "rewritten.docx";
        {
            // The inner block closes the file, which flushes it; unzip would otherwise find an
            // archive cut short.
            std::ofstream file(archive_path, std::ios::binary);
            ASSERT_TRUE(rewrite_package(opened->package, file, replacements));
        }
        const std::string quiet = " >/dev/null 2>&1";
        // With -t unzip tests the entries against their checksums without extracting them, and an
        // exit status of 0 means that no error was found. The output is discarded, so a failure
        // shows up just as a different status.
        EXPECT_EQ(std::system(("unzip -tq '" + archive_path.string() + "'" + quiet).c_str()), 0);
        for (const auto& [part, content] : replacements) {
            SCOPED_TRACE(part);
            const auto part_path = folder / "part.xml";
            // One file is overwritten for each part in turn; xmllint reads it before the next part
            // is written.
            testing::write_file_bytes(part_path, content);
            EXPECT_EQ(std::system(("xmllint --noout '" + part_path.string() + "'" + quiet).c_str()), 0);
            // Reads the part back from disk under its key with the leading slash, which the
            // archive reader accepts, and compares it with what was handed to the writer.
            EXPECT_EQ(read_back(testing::read_file_bytes(archive_path), part), content);
        }
    }
}

}  // namespace
}  // namespace qelt
