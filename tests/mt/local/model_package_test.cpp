/*
 * Checks the reading, checking and writing of model packages against files assembled byte by byte.
 * Most tests build an image with PACKAGE_BYTES, spoil one part of it, write it to a temporary
 * folder and open it. Opening settles whether header and member entries are complete, while the
 * range and inflated size of a member matter only when it is read. The reader then takes ownership
 * of the opened package and serves its members as streams. Writing is compared with an image built
 * independently and must leave an existing file alone when it fails.
 */
#include "mt/local/model_package.h"

#include "mt/local/package_bytes.h"

#include "base/compression.h"
#include "testing/peak_memory.h"
#include "testing/stored_zip.h"
#include "testing/temp_dir.h"
#include "textcore/utf8.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <limits>

namespace qelt::mt::local {
namespace {

using qelt::testing::deflated;
using qelt::testing::PACKAGE_BYTES;
using qelt::testing::read_file_bytes;
using qelt::testing::TempDir;
using qelt::testing::write_file_bytes;

std::u16string wide(const std::filesystem::path& path) { return utf8_view_to_wide(path.string()); }

std::string as_text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The first eight bytes of a package: four of magic, two of type and two of version. Tests put
// them before other content to vary just these fields.
std::string header(std::uint16_t type, std::uint16_t version) {
    PACKAGE_BYTES package;
    package.type = type;
    package.version = version;
    return package.build().substr(0, 8);
}

class ModelPackageTest : public ::testing::Test {
protected:
    // Repeated calls with the default name overwrite the same file, so a package should be opened
    // before the next one is written.
    std::u16string file(std::string_view bytes, std::string_view name = "model.ctmd") {
        write_file_bytes(folder_ / name, bytes);
        return wide(folder_ / name);
    }
    bool opens(std::string_view bytes) {
        CModelPackage package;
        return package.open(file(bytes));
    }

    TempDir folder_;
};

// open() judges completeness, not support: unknown versions and kinds open, and refusing them is
// left to check_model_file and the engine.
TEST_F(ModelPackageTest, OpensOnlyFilesWithTheMagicAndTheWholeHeader) {
    PACKAGE_BYTES empty_strings;
    empty_strings.label = empty_strings.source_languages = empty_strings.target_languages = "";
    // The 16 bytes are 8 of header, three lengths of 2 and a member count of 2. Cutting at 10
    // therefore keeps only the label's length, and cutting at 15 halves the count.
    const std::string smallest = empty_strings.build();  // 16 bytes: header, three zero lengths, no members
    struct Case {
        const char* what;
        std::string bytes;
        bool opens;
    };
    const Case cases[] = {
        {"nine bytes with the magic", smallest.substr(0, 9), false},
        {"ten bytes: the label's length only", smallest.substr(0, 10), false},
        {"the member count cut in half", smallest.substr(0, 15), false},
        {"no members, ending right after the count", smallest, true},
        {"another magic", "CTMX" + smallest.substr(4), false},
        {"version 0x0101", header(1, 0x0101) + smallest.substr(8), true},
        {"type 0", header(0, 0x0100) + smallest.substr(8), true},
        {"type 7", header(7, 0x0100) + smallest.substr(8), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(opens(c.bytes), c.opens);
    }
    CModelPackage package;
    EXPECT_FALSE(package.open(wide(folder_ / "missing.ctmd")));
    EXPECT_FALSE(package.open(file("")));
}

TEST_F(ModelPackageTest, HeaderFieldsAndEmptyStringsAreRead) {
    PACKAGE_BYTES bytes;
    bytes.type = 5;
    // The explicit length of 8 keeps the leading zero byte, at which a plain literal would end.
    // The label must come back as raw bytes, even when they are not valid UTF-8.
    bytes.label = std::string("\0\xff label", 8);
    bytes.source_languages = "";
    bytes.target_languages = ":en:zh:";
    bytes.add_member("model.bin", deflated("weights"));
    CModelPackage package;
    ASSERT_TRUE(package.open(file(bytes.build())));
    EXPECT_EQ(package.type, 5);
    EXPECT_EQ(package.version, 0x0100);
    EXPECT_EQ(package.label, bytes.label);
    EXPECT_EQ(package.source_languages, "");
    EXPECT_EQ(package.target_languages, ":en:zh:");
    ASSERT_EQ(package.members.size(), 1u);
    EXPECT_EQ(package.members[0].name, "model.bin");
    // The offset is absolute once open: the data area starts after the one entry.
    EXPECT_EQ(package.members[0].offset, bytes.build().size() - bytes.data.size());
}

TEST_F(ModelPackageTest, AnEntryRunningPastTheEndFailsTheWholeOpen) {
    PACKAGE_BYTES bytes;
    // With no data behind it, the entry is the last thing in the file, so each cut falls inside
    // the entry.
    bytes.add_member("model.bin", "");
    const std::string whole = bytes.build();  // the entry is the last 2 + 9 + 16 bytes
    // 27 is 2 for the name length, 9 for "model.bin" and 8 each for offset and size. The cuts
    // below leave half the length, 8 of 9 name characters, 7 of 8 offset bytes and 7 of 8 size
    // bytes.
    const std::size_t entry_start = whole.size() - 27;
    struct Case {
        const char* what;
        std::size_t length;
        bool opens;
    };
    const Case cases[] = {
        {"the name length cut", entry_start + 1, false},
        {"the name cut", entry_start + 2 + 8, false},
        {"the offset cut", entry_start + 11 + 7, false},
        {"the size cut by one byte", whole.size() - 1, false},
        {"the whole entry", whole.size(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(opens(whole.substr(0, c.length)), c.opens);
    }
}

TEST_F(ModelPackageTest, OffsetsThatWrapWhenMadeAbsoluteAreRefused) {
    PACKAGE_BYTES bytes;
    // The data area starts at byte 43 or later: 16 bytes of fixed fields and 27 of entry. Added to
    // an offset 20 below the maximum, that passes 2^64 and comes out as a small number, 22 for a
    // start of 43, which could look valid.
    bytes.entries.push_back({"model.bin", std::numeric_limits<std::uint64_t>::max() - 20, 1});
    EXPECT_FALSE(opens(bytes.build()));
}

// The entries are well formed in all rows, so each package opens, and the bad range is found only
// on reading the member.
TEST_F(ModelPackageTest, AMemberIsReadableOnlyWhenItsRangeLiesInsideTheFile) {
    const std::string stored = deflated("config text");
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        const char* what;
        std::uint64_t offset;  // from the start of the data area, which holds `stored` only
        std::uint64_t size;
        bool readable;
    };
    // In the wrapping row, data start plus 1 plus the maximum comes back to the data start itself,
    // so a check of the plain sum against the file size would let it pass.
    const Case cases[] = {
        {"reaching exactly to the end", 0, stored.size(), true},
        {"one byte past the end", 0, stored.size() + 1, false},
        {"starting at the file size", stored.size(), 0, false},
        {"a size that wraps with the offset", 1, max, false},
        {"a truncated deflate stream", 0, stored.size() - 2, false},
        {"no bytes at all", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PACKAGE_BYTES bytes;
        // The entry is written by hand, because offset and size have to contradict the data.
        bytes.entries.push_back({"config.json", c.offset, c.size});
        bytes.data = stored;
        // Held by pointer because the reader below takes the package over.
        auto package = std::make_unique<CModelPackage>();
        ASSERT_TRUE(package->open(file(bytes.build())));
        std::vector<std::uint8_t> member;
        EXPECT_EQ(package->read_member("config.json", member), c.readable);
        if (c.readable) {
            EXPECT_EQ(as_text(member), "config text");
        }
        // The runtime sees an unreadable member as a missing file.
        CCT2ModelReader reader(std::move(package));
        EXPECT_EQ(reader.get_file("config.json", false) != nullptr, c.readable);
    }
}

// Members crafted to inflate to far more than they hold are refused, read whole or served as a
// stream, while they have cost little memory; the package remembers why. A small member may always
// inflate to the floor of the budget.
TEST_F(ModelPackageTest, MembersThatInflatePastTheirBudgetAreRefused) {
    // Taken from the limits in use, so the rows stay on both sides of the boundary if the floor is
    // changed.
    constexpr std::uint64_t floor = model_member_inflate_limits.floor;
    struct Case {
        const char* what;
        std::uint64_t zeros;
        bool readable;
    };
    const Case cases[] = {
        {"exactly the floor", floor, true},
        {"one byte past the floor", floor + 1, false},
        {"4 GiB", std::uint64_t{4} << 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PACKAGE_BYTES bytes;
        // Runs of zeros compress so well that even the 4 GiB row is a small file.
        bytes.add_member("sentencepiece.bpe.model", qelt::testing::deflated_repeat('\0', c.zeros));
        auto package = std::make_unique<CModelPackage>();
        ASSERT_TRUE(package->open(file(bytes.build())));
        {
            // The inner block confines this measurement to read_member, apart from the one made
            // for the reader.
            const qelt::testing::CPeakMemory memory;
            std::vector<std::uint8_t> member;
            EXPECT_EQ(package->read_member("sentencepiece.bpe.model", member), c.readable);
            // A refused member leaves the output empty, not partly filled.
            EXPECT_EQ(member.size(), c.readable ? c.zeros : 0u);
            // For the 4 GiB row this shows that inflating stopped near the floor instead of
            // running to the end before the refusal.
            EXPECT_LT(memory.growth(), floor + (std::uint64_t{34} << 20));
        }
        // Has to be asked here, before the package moves into the reader.
        EXPECT_EQ(package->too_large(), !c.readable);
        CCT2ModelReader reader(std::move(package));
        const qelt::testing::CPeakMemory memory;
        EXPECT_EQ(reader.get_file("sentencepiece.bpe.model", true) != nullptr, c.readable);
        // Serving a stream has a bound of its own, 50 MiB, that does not depend on the floor.
        EXPECT_LT(memory.growth(), std::uint64_t{50} << 20);
    }
}

// Of two members with the same name the later one cannot be reached. A shortened name or one with
// a trailing space finds nothing.
TEST_F(ModelPackageTest, NamesAreMatchedByteForByteAndOnlyTheFirstOfTwoIsFound) {
    PACKAGE_BYTES bytes;
    bytes.add_member("vocab.json", deflated("first"));
    bytes.add_member("vocab.json", deflated("second"));
    bytes.add_member("Vocab.json", deflated("other case"));
    CModelPackage package;
    ASSERT_TRUE(package.open(file(bytes.build())));
    std::vector<std::uint8_t> member;
    ASSERT_TRUE(package.read_member("vocab.json", member));
    EXPECT_EQ(as_text(member), "first");
    ASSERT_TRUE(package.read_member("Vocab.json", member));
    EXPECT_EQ(as_text(member), "other case");
    EXPECT_FALSE(package.read_member("vocab.jso", member));
    EXPECT_FALSE(package.read_member("vocab.json ", member));
}

TEST_F(ModelPackageTest, TheReaderServesMembersAsStreamsAndNamesThePackageInUtf8) {
    PACKAGE_BYTES bytes;
    const std::string model(70000, '\x01');
    bytes.add_member("model.bin", deflated(model));
    // The name has characters outside ASCII, so the path must survive the conversion to UTF-16 on
    // the way in and back to UTF-8 in the model id.
    const std::u16string path = file(bytes.build(), "模型 ü.ctmd");
    auto package = std::make_unique<CModelPackage>();
    ASSERT_TRUE(package->open(path));
    CCT2ModelReader reader(std::move(package));
    EXPECT_EQ(reader.get_model_id(), (folder_ / "模型 ü.ctmd").string());
    const auto stream = reader.get_file("model.bin", true);
    ASSERT_TRUE(stream);
    // The braces matter: with parentheses this line could be parsed as the declaration of a
    // function.
    const std::string read{std::istreambuf_iterator<char>(*stream), std::istreambuf_iterator<char>()};
    EXPECT_EQ(read, model);
    // A member that is not in the package gives a null stream.
    EXPECT_FALSE(reader.get_file("config.json", false));
}

// Length and magic are tested first and give "not a model". Only then do kind and version decide
// whether it is supported, with 1 and 6 accepted and 0 and 7 refused. No verdict does not mean
// that the file opens: the first two rows pass with 8 and 10 bytes, while a whole package needs at
// least 16.
TEST_F(ModelPackageTest, CheckLooksAtTheFirstEightBytesOnly) {
    const std::u16string not_model = utf8_view_to_wide(not_model_file_text);
    const std::u16string unsupported = utf8_view_to_wide(unsupported_model_file_text);
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<std::u16string> verdict;
    };
    const Case cases[] = {
        {"a bare valid header", header(1, 0x0100), std::nullopt},
        {"type 6 with garbage after the header", header(6, 0x0100) + "\xff\xff", std::nullopt},
        {"seven bytes", header(1, 0x0100).substr(0, 7), not_model},
        {"another magic", "ctmd" + header(1, 0x0100).substr(4), not_model},
        {"version 0x0101", header(1, 0x0101), unsupported},
        {"type 0", header(0, 0x0100), unsupported},
        {"type 7", header(7, 0x0100), unsupported},
        {"an empty file", "", not_model},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(check_model_file(file(c.bytes)), c.verdict);
    }
    // A file that cannot be read gets the same verdict as one that is no model.
    EXPECT_EQ(check_model_file(wide(folder_ / "missing")), not_model);
}

// Prepares two input files and a package object with its fields set, leaving the version at its
// default. The tests then call write() on it.
class ModelPackageWriteTest : public ModelPackageTest {
protected:
    void SetUp() override {
        // The first input's name ends in a backslash and model.bin: on this system that is one
        // file name, and the member is still named after the text after the separator.
        write_file_bytes(folder_ / "in\\model.bin", model_);
        std::filesystem::create_directory(folder_ / "dir");
        write_file_bytes(folder_ / "dir" / "config.json", config_);
        package_.type = 3;
        package_.label = "tiny";
        package_.source_languages = ":en:";
        package_.target_languages = ":zh:";
    }
    // The first name has a backslash before its last part and the second a slash, so both
    // separators are covered when members are named.
    std::vector<std::u16string> inputs() const {
        return {wide(folder_ / "in\\model.bin"), wide(folder_.path()) + u"/dir/config.json"};
    }

    // Mostly one repeated letter, so the stored form is much shorter than the text, and offsets
    // based on the original size would be noticed.
    const std::string model_ = std::string(5000, 'w') + "end";
    const std::string config_ = R"({"unk_token": "<unk>"})";
    CModelPackage package_;
};

// After write() the offsets count from the start of the data area, so the first is 0 and the
// second is the stored size of the first. Only open() makes them absolute.
TEST_F(ModelPackageWriteTest, MembersAreNamedAfterTheFileAndPlacedBackToBack) {
    const std::u16string output = wide(folder_ / "out.ctmd");
    ASSERT_EQ(package_.write(output, inputs()), "");
    const std::string model_stored = deflated(model_);
    const std::string config_stored = deflated(config_);
    ASSERT_EQ(package_.members.size(), 2u);
    EXPECT_EQ(package_.members[0].name, "model.bin");
    EXPECT_EQ(package_.members[0].offset, 0u);
    EXPECT_EQ(package_.members[1].name, "config.json");
    EXPECT_EQ(package_.members[1].offset, model_stored.size());

    PACKAGE_BYTES expected;
    expected.type = 3;
    expected.label = "tiny";
    expected.add_member("model.bin", model_stored);
    expected.add_member("config.json", config_stored);
    // Compares the whole file, so field order, lengths and compressed bytes must all match the
    // image built by hand.
    EXPECT_EQ(read_file_bytes(folder_ / "out.ctmd"), expected.build());

    CModelPackage reopened;
    ASSERT_TRUE(reopened.open(output));
    std::vector<std::uint8_t> member;
    ASSERT_TRUE(reopened.read_member("model.bin", member));
    EXPECT_EQ(as_text(member), model_);
    ASSERT_TRUE(reopened.read_member("config.json", member));
    EXPECT_EQ(as_text(member), config_);
}

// The rows fail at different points: on the second input after a good first one, on an empty
// input, on a field that does not fit and on creating the output. The old package must be intact
// after each.
TEST_F(ModelPackageWriteTest, AFailedWriteLeavesAnExistingPackageAsItWas) {
    write_file_bytes(folder_ / "out.ctmd", "old package");
    write_file_bytes(folder_ / "empty.bin", "");
    struct Case {
        const char* what;
        std::string label;
        std::vector<std::u16string> inputs;
        std::u16string output;
        std::string error;
    };
    // Shared by the rows whose output folder exists, so they all aim at the old package.
    const std::u16string output = wide(folder_ / "out.ctmd");
    const Case cases[] = {
        {"a missing input", "", {inputs()[0], wide(folder_ / "missing.bin")}, output, "Error open source file."},
        {"an empty input", "", {wide(folder_ / "empty.bin")}, output, "Error open source file."},
        {"a label longer than its length field", std::string(65536, 'x'), inputs(), output, "Incorrect file size."},
        {"an output folder that does not exist", "", inputs(), wide(folder_ / "none" / "out.ctmd"), "Error create file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set in each row, so the oversized label does not carry over into the next one. Its 65536
        // characters are one more than a 16-bit length can state.
        package_.label = c.label;
        EXPECT_EQ(package_.write(c.output, c.inputs), c.error);
        EXPECT_EQ(read_file_bytes(folder_ / "out.ctmd"), "old package");
    }
    // A missing output folder is an error and is not created.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "none"));
    std::size_t files = 0;
    // Adds 1 for each regular file directly in the folder. The three are the first input, out.ctmd
    // and empty.bin; config.json lies in a subfolder and is not counted.
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) files += entry.is_regular_file();
    EXPECT_EQ(files, 3u) << "no temporary file is left behind";
}

TEST_F(ModelPackageWriteTest, AWrittenPackageReplacesAnExistingOne) {
    // The old content has no magic and is far longer than the new package, so opening the file and
    // finding the new label shows that it was replaced.
    write_file_bytes(folder_ / "out.ctmd", std::string(100000, 'o'));
    ASSERT_EQ(package_.write(wide(folder_ / "out.ctmd"), inputs()), "");
    CModelPackage reopened;
    ASSERT_TRUE(reopened.open(wide(folder_ / "out.ctmd")));
    EXPECT_EQ(reopened.label, "tiny");
    EXPECT_EQ(check_model_file(wide(folder_ / "out.ctmd")), std::nullopt);
}

}  // namespace
}  // namespace qelt::mt::local
