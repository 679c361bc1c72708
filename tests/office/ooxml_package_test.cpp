/*
 * Tests how a package is opened from bytes in memory, how its manifest, relationships and themes
 * are read, and how part names are resolved. Small archives are assembled by hand from stored
 * entries, so a test can leave out, damage or duplicate exactly one thing. The fixture keeps the
 * archive bytes next to the package opened on them, and the tests then look at the overrides, the
 * relationships and the recorded fault. One test builds a huge deflated part with zlib to check
 * the limit on the memory that parsed trees may take. The last two tests are tables of plain
 * string cases that need no archive.
 */
#include "office/ooxml_package.h"

#include "testing/peak_memory.h"
#include "testing/stored_zip.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace qelt {
namespace {

using testing::read_file_bytes;
using testing::test_data_dir;

// Low byte first, as zip fields are laid out: 20 becomes the bytes 0x14 0x00. The braces make a
// string of exactly two characters, so zero bytes are kept. Bits above the sixteenth are dropped.
std::string le16(std::uint32_t value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

std::string le32(std::uint32_t value) { return le16(value & 0xFFFF) + le16(value >> 16); }

// A zip archive of stored entries, as small packages are written for these tests.
std::string make_stored_zip(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string archive;
    std::string central;
    for (const auto& [name, content] : entries) {
        const auto crc = static_cast<std::uint32_t>(
            crc32_z(0, reinterpret_cast<const Bytef*>(content.data()), content.size()));
        const auto size = static_cast<std::uint32_t>(content.size());
        // The 26 bytes that a local header and a central one have in common: version needed,
        // flags, method 0 for stored, time and date, CRC, both sizes, name length and extra
        // length. The sizes are equal because nothing is compressed. With its signature the local
        // header comes to 30 bytes.
        const std::string fields = le16(20) + le16(0) + le16(0) + le32(0) + le32(crc) + le32(size) + le32(size) +
                                   le16(static_cast<std::uint32_t>(name.size())) + le16(0);
        // Taken before the local header is appended, since the central entry must point at the
        // start of that header.
        const auto offset = static_cast<std::uint32_t>(archive.size());
        archive += "PK\3\4" + fields + name + content;
        central += "PK\1\2" + le16(20) + fields + le16(0) + le16(0) + le16(0) + le32(0) + le32(offset) + name;
    }
    const auto count = static_cast<std::uint32_t>(entries.size());
    // Must be read before the directory is appended; afterwards it would give the end of the
    // directory instead of its start.
    const auto directory_offset = static_cast<std::uint32_t>(archive.size());
    archive += central;
    archive += "PK\5\6" + le16(0) + le16(0) + le16(count) + le16(count) +
               le32(static_cast<std::uint32_t>(central.size())) + le32(directory_offset) + le16(0);
    return archive;
}

// Three overrides, of which the one for the theme has an empty content type. The reader drops that
// one, so the tests count two.
const std::string kManifest =
    "<?xml version=\"1.0\"?><Types><Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" ContentType=\"main\"/>"
    "<Override PartName=\"/word/theme/theme1.xml\" ContentType=\"\"/>"
    "<Override PartName=\"/word/styles.xml\" ContentType=\"styles\"/></Types>";

// Six relationships, of which three survive: rId1, the first rId2 and rId3. The second rId2, the
// empty target and the entry without an id are left out.
const std::string kRootRelationships =
    "<Relationships>"
    "<Relationship Id=\"rId2\" Type=\"http://x/officeDocument\" Target=\"/word/document.xml\"/>"
    "<Relationship Id=\"rId1\" Type=\"http://x/core-properties\" Target=\"docProps/core.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://x/duplicate\" Target=\"other.xml\"/>"
    "<Relationship Id=\"rId3\" Type=\"http://x/hyperlink\" Target=\"http://a.b/?x=1&amp;y=2\"/>"
    "<Relationship Id=\"rId4\" Type=\"http://x/empty\" Target=\"\"/>"
    "<Relationship Type=\"http://x/no-id\" Target=\"a.xml\"/></Relationships>";

class PackageTest : public ::testing::Test {
protected:
    // The archive has to stay in a member because the package is given just a pointer to it.
    // Calling this again replaces the bytes and reopens the same package object.
    bool open(std::vector<std::pair<std::string, std::string>> entries) {
        bytes_ = make_stored_zip(entries);
        return open_ooxml_package(package_, reinterpret_cast<const std::uint8_t*>(bytes_.data()), bytes_.size());
    }

    std::string bytes_;
    COoxmlPackage package_;
};

TEST_F(PackageTest, ManifestAndRootRelationships) {
    ASSERT_TRUE(open({{"[Content_Types].xml", kManifest}, {"_rels/.rels", kRootRelationships}}));
    ASSERT_EQ(package_.overrides.size(), 2u);
    EXPECT_EQ(package_.overrides[0].part_name, "/word/document.xml");
    EXPECT_EQ(package_.overrides[0].content_type, "main");
    // The styles override takes index 1 because the theme between the two was dropped; the order
    // of the manifest is kept.
    EXPECT_EQ(package_.overrides[1].content_type, "styles");

    ASSERT_EQ(package_.relationships.size(), 3u);
    EXPECT_EQ(package_.relationships.at("rId2").type, "http://x/officeDocument");
    EXPECT_EQ(package_.relationships.at("rId2").target, "/word/document.xml");
    // The target is kept as written in the XML, with "&amp;" not turned into a plain ampersand.
    EXPECT_EQ(package_.relationships.at("rId3").target, "http://a.b/?x=1&amp;y=2");
    // The map is ordered by id, so rId1 comes first although the file lists it second.
    EXPECT_EQ(package_.relationships.begin()->first, "rId1");
}

// Opening succeeds although loading the manifest reports failure: without an override the root
// relationships are not read, even though their part is in the archive.
TEST_F(PackageTest, ManifestWithDefaultsOnlyReadsNoRelationships) {
    const std::string defaults_only = "<Types><Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";
    ASSERT_TRUE(open({{"[Content_Types].xml", defaults_only}, {"_rels/.rels", kRootRelationships}}));
    EXPECT_FALSE(load_package_manifest(package_));
    EXPECT_TRUE(package_.overrides.empty());
    EXPECT_TRUE(package_.relationships.empty());
}

TEST_F(PackageTest, ManifestWithByteOrderMark) {
    // The three bytes of the UTF-8 mark stand in front of the XML declaration; the counts must be
    // the same as without them.
    ASSERT_TRUE(open({{"[Content_Types].xml", "\xEF\xBB\xBF" + kManifest}, {"_rels/.rels", kRootRelationships}}));
    EXPECT_EQ(package_.overrides.size(), 2u);
    EXPECT_EQ(package_.relationships.size(), 3u);
}

// A package without a usable manifest still opens, because the result of opening tells whether the
// archive could be read. The relationships stay empty here although their part exists, as they are
// loaded after the manifest.
TEST_F(PackageTest, MissingOrMalformedManifest) {
    ASSERT_TRUE(open({{"_rels/.rels", kRootRelationships}}));
    EXPECT_TRUE(package_.relationships.empty());
    COoxmlPackage malformed;
    const std::string bytes = make_stored_zip({{"[Content_Types].xml", "<Types><Override"}});
    ASSERT_TRUE(open_ooxml_package(malformed, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_TRUE(malformed.overrides.empty());
}

// An attribute given twice makes the XML not well-formed: the manifest is damaged, not read.
TEST_F(PackageTest, ManifestWithAnAttributeGivenTwiceIsDamaged) {
    const std::string manifest = "<Types><Override PartName=\"/word/styles.xml\" ContentType=\"a\" ContentType=\"b\"/></Types>";
    ASSERT_TRUE(open({{"[Content_Types].xml", manifest}, {"_rels/.rels", kRootRelationships}}));
    EXPECT_TRUE(package_.overrides.empty());
    // The archive itself remembers the kind of fault and the entry it came from, which is how a
    // caller can tell damage from a part that is merely absent.
    EXPECT_EQ(package_.archive.fault(), ZIP_FAULT::damaged);
    EXPECT_EQ(package_.archive.faulty_entry(), "[Content_Types].xml");
}

TEST_F(PackageTest, BytesThatAreNoArchive) {
    const std::string bytes = "not a zip archive at all, just some text";
    EXPECT_FALSE(open_ooxml_package(package_, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_TRUE(package_.relationships.empty());
}

// Both packages have the same manifest, but the second has no relationships. Any of the first
// three left in the map would show that reopening adds to old state.
TEST_F(PackageTest, OpeningAgainForgetsThePreviousPackage) {
    ASSERT_TRUE(open({{"[Content_Types].xml", kManifest}, {"_rels/.rels", kRootRelationships}}));
    ASSERT_TRUE(open({{"[Content_Types].xml", kManifest}, {"_rels/.rels", "<Relationships/>"}}));
    EXPECT_EQ(package_.overrides.size(), 2u);
    EXPECT_TRUE(package_.relationships.empty());
}

// An empty list of relationships is a success with an empty map, while a missing part and an
// unclosed element are failures. The part name may begin with a slash, which the entry name lacks.
TEST_F(PackageTest, ReadRelationshipsOfAPart) {
    ASSERT_TRUE(open({{"word/_rels/document.xml.rels", "<Relationships/>"}, {"bad.rels", "<Relationships>"}}));
    RELATIONSHIP_MAP map;
    EXPECT_TRUE(read_relationships(package_.archive, map, "/word/_rels/document.xml.rels"));
    EXPECT_TRUE(map.empty());
    EXPECT_FALSE(read_relationships(package_.archive, map, "word/_rels/missing.xml.rels"));
    EXPECT_FALSE(read_relationships(package_.archive, map, "bad.rels"));
}

// A theme with a single colour and no fonts, enough to load and to give exactly one item.
const std::string kTheme =
    "<a:theme><a:themeElements><a:clrScheme name=\"Office\"><a:dk1><a:srgbClr val=\"000000\"/></a:dk1>"
    "</a:clrScheme></a:themeElements></a:theme>";

const std::string kThemeRelationships =
    "<Relationships>"
    "<Relationship Id=\"rId2\" Type=\"http://x/relationships/image\" Target=\"../media/image1.png\"/>"
    "<Relationship Id=\"rId1\" Type=\"http://x/relationships/hyperlink\" Target=\"http://a.b\"/>"
    "</Relationships>";

TEST_F(PackageTest, ThemePartWithImages) {
    ASSERT_TRUE(open({{"ppt/theme/theme1.xml", kTheme}, {"ppt/theme/_rels/theme1.xml.rels", kThemeRelationships}}));
    COoxmlPart theme;
    ASSERT_TRUE(theme.load(package_.archive, "ppt/theme/theme1.xml"));
    EXPECT_EQ(theme.head.name, "ppt/theme/theme1.xml");
    // The root pointer leads into the document held by the same head, so the two must stay
    // together.
    EXPECT_EQ(theme.head.root, &theme.head.document.root());
    ASSERT_EQ(theme.items.size(), 1u);
    EXPECT_EQ(std::get<0>(theme.items.front()).colors.at("dk1"), "000000");
    // Media are keyed by the kind and the relationship id, with the target resolved against the
    // folder of the theme: "../media/image1.png" from "ppt/theme/" gives "ppt/media/image1.png".
    // The hyperlink is not among them.
    EXPECT_EQ(theme.media, (MEDIA_TARGET_MAP{{{"image", "rId2"}, "ppt/media/image1.png"}}));
    // A part object loads once; a second call on it fails even for the same valid part.
    EXPECT_FALSE(theme.load(package_.archive, "ppt/theme/theme1.xml"));
}

// The relationships part is present under its proper name and holds an image, yet a theme without
// a folder gets no media.
TEST_F(PackageTest, ThemeAtTheRootGetsNoImages) {
    ASSERT_TRUE(open({{"theme1.xml", kTheme}, {"_rels/theme1.xml.rels", kThemeRelationships}}));
    COoxmlPart theme;
    ASSERT_TRUE(theme.load(package_.archive, "theme1.xml"));
    EXPECT_TRUE(theme.media.empty());
}

TEST_F(PackageTest, PartsThatDoNotLoadAsThemes) {
    ASSERT_TRUE(open({{"chart.xml", "<c:chartSpace/>"}, {"broken.xml", "<a:theme>"}}));
    COoxmlPart chart;
    EXPECT_FALSE(chart.load(package_.archive, "chart.xml"));
    // The bytes are read before the root element is looked at, so they remain after the part was
    // refused. Calling load again on such a part fails too.
    EXPECT_FALSE(chart.head.bytes.empty());
    EXPECT_FALSE(chart.load(package_.archive, "chart.xml"));
    COoxmlPart broken;
    EXPECT_FALSE(broken.load(package_.archive, "broken.xml"));
    COoxmlPart missing;
    EXPECT_FALSE(missing.load(package_.archive, "missing.xml"));
}

// Raw deflate of the head, `count` copies of the pattern and the tail, made a megabyte at a time;
// the CRC-32 of what it inflates to in `crc`.
std::string deflated_pattern(std::string_view head, std::string_view pattern, std::size_t count, std::string_view tail,
                             std::uint32_t& crc) {
    z_stream stream{};
    // The negative window size asks zlib for raw deflate without its header and checksum, which is
    // the form that zip entries hold. Level 1 favours speed over size.
    deflateInit2(&stream, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out;
    std::string room(1 << 16, '\0');
    crc = 0;
    // Passes one piece of input through the stream and adds it to the running CRC, which covers
    // the uncompressed bytes. Pieces must be fed in their final order, and the last call must use
    // Z_FINISH.
    const auto feed = [&](std::string_view bytes, int flush) {
        crc = static_cast<std::uint32_t>(crc32_z(crc, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
        // zlib declares its input pointer without const but does not write through it.
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        stream.avail_in = static_cast<uInt>(bytes.size());
        do {
            stream.next_out = reinterpret_cast<Bytef*>(room.data());
            stream.avail_out = static_cast<uInt>(room.size());
            deflate(&stream, flush);
            // Just the filled part of the buffer is taken. A buffer filled to the brim may mean
            // that output is still waiting, so the loop goes on until some room is left over, by
            // which time the input is consumed too.
            out.append(room.data(), room.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    };
    feed(head, Z_NO_FLUSH);
    std::string chunk;
    // A whole number of copies, so a piece never ends inside a pattern. For the four bytes of
    // "<x/>" that is 262,144 copies, exactly 1 MiB.
    for (std::size_t i = 0; i < (1 << 20) / pattern.size(); ++i) chunk += pattern;
    const std::size_t per_chunk = chunk.size() / pattern.size();
    // 20,000,000 copies take 76 full chunks and a last piece of 77,056 copies, for which the view
    // is cut short.
    for (std::size_t left = count; left > 0;) {
        const std::size_t copies = std::min(left, per_chunk);
        feed(std::string_view(chunk).substr(0, copies * pattern.size()), Z_NO_FLUSH);
        left -= copies;
    }
    feed(tail, Z_FINISH);
    deflateEnd(&stream);
    return out;
}

// A part whose bytes fit the package's budget but whose tree would take gigabytes (80 MB of empty
// elements): reading it stops when the trees of the package pass their budget, and the package is
// refused as too large rather than damaged, naming the part. A part of ordinary size beside it
// still reads.
TEST(PackageTreeBudget, APartWhoseTreeWouldTakeGigabytesIsRefused) {
    // A megabyte of bytes from a fixed formula, the same on each run. It is stored without
    // compression below, so it adds its full size to the archive.
    std::string noise(1 << 20, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    constexpr std::size_t elements = 20'000'000;
    std::uint32_t bomb_crc = 0;
    std::string bomb_bytes = deflated_pattern("<r>", "<x/>", elements, "</r>", bomb_crc);
    // Method 8 is deflate. The size is what the part inflates to: 3 bytes for "<r>", 4 for "</r>"
    // and 4 for each element, 80,000,007 in all.
    const testing::ZIP_TEST_ENTRY bomb{"word/document.xml", std::move(bomb_bytes), 8, bomb_crc,
                                       static_cast<std::uint32_t>(7 + 4 * elements)};
    const std::string small_part = "<r><x/><x/></r>";
    const auto crc_of = [](const std::string& bytes) {
        return static_cast<std::uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
    };
    const std::string bytes = testing::make_zip(
        {{"media/picture.bin", noise, 0, crc_of(noise), static_cast<std::uint32_t>(noise.size())},
         {"word/styles.xml", small_part, 0, crc_of(small_part), static_cast<std::uint32_t>(small_part.size())},
         bomb});
    COoxmlPackage package;
    // The archive has no manifest, so the test looks at the entries instead of the result of
    // opening.
    open_ooxml_package(package, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    ASSERT_EQ(package.archive.entries().size(), 3u);
    OOXML_PART_HEAD styles;
    EXPECT_TRUE(read_part(styles, package.archive, "word/styles.xml"));
    // Created after the archive was built and opened, so that the growth measured is that of
    // reading the large part.
    const testing::CPeakMemory memory;
    OOXML_PART_HEAD document;
    EXPECT_FALSE(read_part(document, package.archive, "word/document.xml"));
    EXPECT_EQ(package.archive.fault(), ZIP_FAULT::too_large);
    EXPECT_EQ(package_refusal(package), "文件过大或已损坏：word/document.xml");
    // Allows 80 MiB for the inflated text, whose 80,000,007 bytes fit in it, then the floor of the
    // tree budget, and 64 MiB of slack. A tree of all twenty million elements would go far beyond
    // this.
    EXPECT_LT(memory.growth(), (std::uint64_t{80} << 20) + zip_tree_limits.floor + (std::uint64_t{64} << 20));
}

// Each "../" at the front of a target removes one folder, and steps beyond the top are dropped.
// From "a/b/c/", "../../d.xml" goes through "a/b/" to "a/" and gives "a/d.xml". Everything else is
// simply appended: "./" stays, a leading slash does not restart at the root, and a bare "../" with
// nothing after it is kept.
TEST(ResolvePartPath, LeadingParentStepsOnly) {
    struct Case {
        std::string_view folder;
        std::string_view target;
        std::string_view expected;
    };
    const Case cases[] = {
        {"ppt/slides/", "../media/image1.png", "ppt/media/image1.png"},
        {"word/", "media/a.png", "word/media/a.png"},
        {"word/", "../../x.png", "x.png"},
        {"xl/", "./media/a.png", "xl/./media/a.png"},
        {"word/", "../", "word/../"},
        {"word/", "..x", "word/..x"},
        {"word/", "/word/document.xml", "word//word/document.xml"},
        {"", "a.xml", "a.xml"},
        {"a/b/c/", "../../d.xml", "a/d.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " + " + std::string(c.target));
        EXPECT_EQ(resolve_part_path(c.folder, c.target), c.expected);
    }
}

// The relationships of a part lie in a "_rels" folder beside it, under its file name with ".rels"
// added. The folder keeps its trailing slash and is empty for a part at the root, so the pieces
// can be joined without a special case.
TEST(RelationshipsPartName, FolderAndFile) {
    EXPECT_EQ(relationships_part_name("word/document.xml"), "word/_rels/document.xml.rels");
    EXPECT_EQ(relationships_part_name("ppt/slides/slide1.xml"), "ppt/slides/_rels/slide1.xml.rels");
    EXPECT_EQ(relationships_part_name("theme1.xml"), "_rels/theme1.xml.rels");
    EXPECT_EQ(part_folder("theme1.xml"), "");
    EXPECT_EQ(part_folder("a/b.xml"), "a/");
}

}  // namespace
}  // namespace qelt
