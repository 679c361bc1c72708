/*
 * Tests loading a project as a reference, mostly from images built by hand. The fixture's image()
 * wraps a folder tree in prologue and epilogue, open() writes the bytes to a temporary file and
 * loads it, and a test then looks at is_loaded() and the tree under root. A file counts as loaded
 * only when the image reads through to its end marker. peek_project_header, tested apart, reads
 * just the kind and the languages from the first bytes.
 */
#include "project/reference_project.h"

#include <gtest/gtest.h>

#include "base/binary_io.h"
#include "project/data_file.h"
#include "project/project_file.h"
#include "project/project_test_support.h"
#include "project/test_format_processor.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

using testing::TempDir;

class ReferenceProjectTest : public ::testing::Test {
protected:
    // Runs before every test of the fixture, so registering must bear being repeated in one
    // process.
    void SetUp() override { testing::register_test_format_processors(); }

    std::unique_ptr<CReferenceProjectFile> open(const std::string& bytes) {
        // Each call writes to the same path, so be done with one reader before opening the next:
        // its records point into the file it loaded.
        const auto path = dir / "reference.qpr";
        testing::write_file_bytes(path, bytes);
        return std::make_unique<CReferenceProjectFile>(path);
    }

    static std::string image(std::string_view tree, testing::PROJECT_HEADER header = {}) {
        return testing::project_prologue(header, "group_name=g", R"({"a":1})") + std::string(tree) +
               testing::project_epilogue();
    }

    TempDir dir;
};

TEST(PeekProjectHeader, ReadsKindAndLanguages) {
    struct Case {
        const char* name;
        std::string_view magic;
        std::uint16_t layout;
        std::size_t cut;
        bool accepted;
        std::uint16_t kind;
    };
    const Case cases[] = {
        {"translation", "QTPF", 0x0202, 0, true, 1},
        {"alignment", "QAPF", 0x0200, 0, true, 2},
        {"proofreading", "QPRO", 0x0202, 0, false, 0},
        {"unknown magic", "ABCD", 0x0202, 0, false, 0},
        {"layout 515", "QTPF", 0x0203, 0, false, 1},
        {"17 bytes", "QTPF", 0x0202, 1, false, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::PROJECT_HEADER header;
        header.magic = c.magic;
        header.layout = c.layout;
        header.source_language = 7;
        header.target_language = 1;
        // The two bytes in front check that reading starts at the given offset. A cut of 1 leaves
        // 17 of the header's 18 bytes.
        const std::string bytes = "xx" + testing::project_prologue(header).substr(0, 18 - c.cut);
        // kind starts at 99 to show when it is set: too short a header leaves it alone, an unknown
        // or proofreading magic makes it 0, and layout 515 is refused with kind already 1.
        std::uint16_t kind = 99, source = 0, target = 0;
        EXPECT_EQ(peek_project_header(bytes.data(), bytes.size(), 2, kind, source, target), c.accepted);
        EXPECT_EQ(kind, c.kind);
        if (c.accepted) {
            EXPECT_EQ(source, 7);
            EXPECT_EQ(target, 1);
        }
    }
}

TEST_F(ReferenceProjectTest, LayoutsOfEveryVersionLoad) {
    for (const std::uint16_t layout : {0x0200, 0x0201, 0x0202}) {
        SCOPED_TRACE(layout);
        testing::PROJECT_HEADER header;
        header.layout = layout;
        const std::string tree = testing::folder_head(u"root", 1) + testing::data_file_entry(u"d", {"One.", ""});
        auto reference = open(image(tree, header));
        ASSERT_TRUE(reference->is_loaded());
        ASSERT_EQ(reference->root.data_files.size(), 1u);
        const auto& records = reference->root.data_files[0].records;
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(std::string_view(records[0].source, records[0].source_length), "One.");
        EXPECT_EQ(records[0].target, nullptr);
        // An empty text is given as a null pointer with length 0, so check for that before using
        // the pointer.
        EXPECT_EQ(records[1].source, nullptr);
        EXPECT_EQ(records[1].source_length, 0u);
    }
}

TEST_F(ReferenceProjectTest, EmptyFoldersAndFilesAreDropped) {
    // Children follow their folder at once, depth first: root holds a, the file empty and c. b has
    // no children and goes, which leaves a with nothing, so it goes too; only c with its file d
    // stays.
    const std::string tree = testing::folder_head(u"root", 3) + testing::folder_head(u"a", 1) +
                             testing::folder_head(u"b", 0) + testing::data_file_entry(u"empty", {}) +
                             testing::folder_head(u"c", 1) + testing::data_file_entry(u"d", {"x"});
    auto reference = open(image(tree));
    ASSERT_TRUE(reference->is_loaded());
    EXPECT_TRUE(reference->root.data_files.empty());
    ASSERT_EQ(reference->root.folders.size(), 1u);
    EXPECT_EQ(reference->root.folders[0].data_files.size(), 1u);
}

TEST_F(ReferenceProjectTest, RefusedFiles) {
    // The folder promises one child, but what follows is kind 2, where 0 is a folder and 1 a data
    // file.
    std::string align_child = testing::folder_head(u"", 1);
    append_u16(align_child, 2);
    const std::string valid = image(testing::folder_head(u"", 1) + testing::data_file_entry(u"d", {"x"}));
    testing::PROJECT_HEADER alignment;
    alignment.magic = "QAPF";
    testing::PROJECT_HEADER newer;
    newer.layout = 0x0203;
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"alignment project", image(testing::folder_head(u"", 0), alignment)},
        {"unknown layout", image(testing::folder_head(u"", 0), newer)},
        {"alignment file in the tree", image(align_child)},
        {"revised data file", image(testing::folder_head(u"", 1) +
                                    testing::data_file_entry(u"d", {"x"}, 0x0201, std::string(4, '\0')))},
        {"no end marker", valid.substr(0, valid.size() - 4)},
        {"cut inside the project memory", valid.substr(0, valid.size() - 10)},
        {"empty file", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(open(c.bytes)->is_loaded());
    }
    // Shows that the base image itself loads, so its shortened copies fail for the cut alone.
    EXPECT_TRUE(open(valid)->is_loaded());
    // Every shorter beginning of the image, from 0 bytes to one byte less than the whole, must be
    // refused.
    for (std::size_t length = 0; length < valid.size(); ++length)
        EXPECT_FALSE(open(valid.substr(0, length))->is_loaded()) << length;
}

TEST_F(ReferenceProjectTest, RecordListsAreReadFromTheMapping) {
    auto project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    auto file = std::make_unique<CDataFile>(u"d");
    auto processor = testing::make_test_processor({"One."});
    // The records must be filled while processor is still held here, as set_processor takes it
    // over below.
    processor->get_segments(file->records);
    file->records[0].values = {3, 4};
    file->records[0].target_tags = {0xC1000000};
    file->records[0].note = "note";
    file->set_processor(std::move(processor));
    project->root.add_child(std::move(file));
    auto reference = open(testing::project_bytes(*project));
    ASSERT_TRUE(reference->is_loaded());
    const REFERENCE_RECORD& record = reference->root.data_files.at(0).records.at(0);
    // The 9s show that the lists are replaced, not added to.
    std::vector<std::uint32_t> values{9}, tags{9};
    // record.record points into the loaded file, so reference must stay alive during this call.
    ASSERT_TRUE(read_record_id_lists(values, tags, record.record));
    EXPECT_EQ(values, (std::vector<std::uint32_t>{3, 4}));
    EXPECT_EQ(tags, (std::vector<std::uint32_t>{0xC1000000}));
    EXPECT_FALSE(read_record_id_lists(values, tags, nullptr));
}

}  // namespace
}  // namespace qelt
