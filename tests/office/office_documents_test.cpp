// Real packages: documents written by LibreOffice and by other office programs, and archives of
// the zip command, read through the whole stack of archive, parser, package and readers.

#include "office/drawingml.h"
#include "office/ooxml_package.h"
#include "office/theme.h"

#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <list>
#include <string>
#include <vector>

namespace qelt {
namespace {

using testing::read_file_bytes;
using testing::test_data_dir;

std::filesystem::path office_data() { return test_data_dir() / "office"; }

// The fixed LibreOffice files come first, then whatever the corpus folder holds, in the
// unspecified order of directory_iterator. A missing corpus folder throws here, so the tests that
// loop over this list fail instead of passing over three files.
std::vector<std::filesystem::path> office_documents() {
    std::vector<std::filesystem::path> files = {
        office_data() / "libreoffice.docx",
        office_data() / "libreoffice.xlsx",
        office_data() / "libreoffice.pptx",
    };
    for (const auto& entry : std::filesystem::directory_iterator(office_data() / "corpus")) {
        // Anything but a ".md" file counts as a document, and the tests assert that it opens, so a
        // stray file of another kind in the folder fails them.
        if (entry.path().extension() != ".md") files.push_back(entry.path());
    }
    return files;
}

bool is_xml_part(std::string_view name) { return name.ends_with(".xml") || name.ends_with(".rels"); }

// The view borrows the vector's bytes, so the vector must outlive it and stay unchanged while it
// is used.
std::string_view as_text(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Whether one of the shape's runs holds exactly `wanted`.
bool shape_has_run_text(const DML_SHAPE& shape, std::string_view wanted) {
    for (const DML_SHAPE_ITEM& item : shape.items) {
        // Alternative 2 of a shape item is the one that holds paragraphs; std::get<2> would throw
        // on another.
        if (item.index() != 2) continue;
        for (const DML_PARAGRAPH& paragraph : std::get<2>(item).paragraphs) {
            for (const DML_PARAGRAPH_ITEM& run : paragraph.items) {
                if (run.index() != 0) continue;
                const XML_NODE* node = std::get<0>(run).text;
                std::string text;
                // The null check comes first because get_xml_text takes the node by reference. The
                // comparison is per run, so a text split over two runs is not found.
                if (node != nullptr && get_xml_text(text, *node, false) && text == wanted) return true;
            }
        }
    }
    return false;
}

// Opens a package whose bytes the fixture keeps.
class OfficeDocumentTest : public ::testing::Test {
protected:
    // The bytes go into a member because the package gets just a pointer and a length. A second
    // call replaces both, which lets one test walk through many documents with the same fixture.
    bool open(const std::filesystem::path& file) {
        bytes_ = read_file_bytes(file);
        return open_ooxml_package(package_, reinterpret_cast<const std::uint8_t*>(bytes_.data()), bytes_.size());
    }

    // Matches the end of the relationship type, so the address in front of "/officeDocument" does
    // not matter. Root targets are resolved against the empty folder, and an empty result means
    // that no such relationship exists.
    std::string main_part_name() const {
        for (const auto& [id, relationship] : package_.relationships) {
            if (relationship.type.ends_with("/officeDocument")) return resolve_part_path("", relationship.target);
        }
        return {};
    }

    // The parsed slides of the open presentation.
    std::list<OOXML_PART_HEAD> read_slides() const {
        // A list keeps its elements in place as it grows. That matters because a part head holds a
        // pointer to the root of its own document, which a moved element would leave behind.
        std::list<OOXML_PART_HEAD> slides;
        for (const ZIP_DIRECTORY_ENTRY& entry : package_.archive.entries()) {
            // The prefix keeps out "ppt/slides/_rels/slide1.xml.rels", which continues with
            // "_rels" where "slide" is wanted.
            if (!entry.name.starts_with("ppt/slides/slide") || !entry.name.ends_with(".xml")) continue;
            // EXPECT rather than ASSERT, since the ASSERT macros return without a value and do not
            // compile in a function that returns one.
            EXPECT_TRUE(read_part(slides.emplace_back(), package_.archive, entry.name)) << entry.name;
        }
        return slides;
    }

    // A slide without a shape tree records a failure and yields a shared empty node, so callers
    // can loop over the children without a null check. The reference otherwise points into the
    // slide, which must stay alive.
    static const XML_NODE& shape_tree(const OOXML_PART_HEAD& slide) {
        static const XML_NODE none;
        const XML_NODE* tree = find_xml_path(&slide.document.root(), {"p:cSld", "p:spTree"});
        EXPECT_NE(tree, nullptr) << slide.name;
        return tree == nullptr ? none : *tree;
    }

    // Declared before the package so that it is destroyed after it.
    std::string bytes_;
    COoxmlPackage package_;
};

TEST_F(OfficeDocumentTest, EveryPartOfEveryDocumentReadsAndParses) {
    for (const auto& file : office_documents()) {
        SCOPED_TRACE(file.filename().string());
        ASSERT_TRUE(open(file));
        EXPECT_FALSE(package_.overrides.empty());
        EXPECT_FALSE(package_.archive.entries().empty());
        for (const ZIP_DIRECTORY_ENTRY& entry : package_.archive.entries()) {
            SCOPED_TRACE(entry.name);
            std::vector<std::uint8_t> content;
            ASSERT_TRUE(package_.archive.read_entry(content, entry));
            // Pictures and other binary parts need only decompress; the parser sees the XML parts
            // alone.
            if (!is_xml_part(entry.name)) continue;
            CXmlDocument document;
            EXPECT_TRUE(document.parse(as_text(content)));
        }
    }
}

TEST_F(OfficeDocumentTest, MainDocumentIsFoundThroughTheRootRelationships) {
    for (const auto& file : office_documents()) {
        SCOPED_TRACE(file.filename().string());
        ASSERT_TRUE(open(file));
        const std::string main_part = main_part_name();
        ASSERT_FALSE(main_part.empty());
        OOXML_PART_HEAD head;
        ASSERT_TRUE(read_part(head, package_.archive, main_part));
        const std::string_view root = head.document.root().name;
        // The names are compared with their prefixes: a spreadsheet's root carries none, while
        // text documents and presentations use "w:" and "p:".
        EXPECT_TRUE(root == "w:document" || root == "p:presentation" || root == "workbook") << root;

        RELATIONSHIP_MAP relationships;
        EXPECT_TRUE(read_relationships(package_.archive, relationships, relationships_part_name(main_part)));
        for (const auto& [id, relationship] : relationships) {
            // A target with a scheme, such as a web link, lies outside the package and has no
            // entry to read.
            if (relationship.target.find("://") != std::string::npos) continue;
            // Targets of a part are relative to its own folder: "theme/theme1.xml" beside
            // "word/document.xml" becomes "word/theme/theme1.xml".
            const std::string target = resolve_part_path(part_folder(main_part), relationship.target);
            std::vector<std::uint8_t> content;
            EXPECT_TRUE(package_.archive.read_entry_by_name(content, target)) << id << " " << target;
        }
    }
}

TEST_F(OfficeDocumentTest, ThemesGiveTheirColoursAndFonts) {
    int themes = 0;
    for (const auto& file : office_documents()) {
        SCOPED_TRACE(file.filename().string());
        ASSERT_TRUE(open(file));
        for (const CONTENT_TYPE_OVERRIDE& part : package_.overrides) {
            if (!part.content_type.ends_with(".theme+xml")) continue;
            // Some writers declare a theme that they never store.
            if (find_zip_entry(package_.archive, std::string_view(part.part_name).substr(1)) == nullptr) continue;
            SCOPED_TRACE(part.part_name);
            // A new part object for each theme, because load() refuses one that has already been
            // loaded. It takes the name with its leading slash, which the entry lookup above had
            // to cut off.
            COoxmlPart theme;
            ASSERT_TRUE(theme.load(package_.archive, part.part_name));
            ++themes;
            ASSERT_FALSE(theme.items.empty());
            // The colours are expected as the first item, alternative 0 of the variant; a
            // different first item would make std::get throw.
            const auto& colors = std::get<0>(theme.items.front()).colors;
            EXPECT_EQ(colors.size(), 12u);
            EXPECT_EQ(colors.count("accent1"), 1u);
            // Colours are kept as six hexadecimal digits without a number sign, such as "000000".
            EXPECT_EQ(colors.at("accent1").size(), 6u);
            // The fonts must follow as the second item, alternative 1, with two collections.
            const auto fonts = std::next(theme.items.begin());
            ASSERT_EQ(fonts->index(), 1u);
            EXPECT_EQ(std::get<1>(*fonts).collections.size(), 2u);
        }
    }
    // A lower bound on the themes seen, without which the loop could skip all of them and still
    // pass.
    EXPECT_GE(themes, 8);
}

// Every shape of every slide sorts into records; the text of the LibreOffice slide is found in them.
TEST_F(OfficeDocumentTest, SlideShapesAndTables) {
    struct Case {
        const char* file;
        int shapes;        // at least this many "p:sp" on the slides
        const char* text;  // a text of a run somewhere in the slides
    };
    // A count of 0 with no text asks only that whatever is on the slides can be read without an
    // error.
    const Case cases[] = {
        {"libreoffice.pptx", 2, "第二点"},
        {"corpus/pypptx-tbl-cell.pptx", 0, nullptr},
        {"corpus/pypptx-shp-groupshape.pptx", 1, nullptr},
        {"corpus/pypptx-mst-placeholders.pptx", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(open(office_data() / c.file));
        int shapes = 0;
        // Starts out true when the case names no text, so the final check then holds by itself.
        bool text_found = c.text == nullptr;
        for (const OOXML_PART_HEAD& slide : read_slides()) {
            for (const XML_NODE& child : shape_tree(slide).children) {
                if (child.name == "p:sp") {
                    DML_SHAPE shape;
                    shape.node = &child;
                    // The reader works from the node set just before and reports through a string:
                    // empty means success, and gtest prints the message otherwise.
                    ASSERT_EQ(read_shape(shape), "");
                    ++shapes;
                    if (c.text != nullptr && shape_has_run_text(shape, c.text)) text_found = true;
                } else if (child.name == "p:graphicFrame") {
                    const XML_NODE* graphic_node = find_xml_child(child, "a:graphic");
                    ASSERT_NE(graphic_node, nullptr);
                    DML_GRAPHIC graphic;
                    graphic.node = graphic_node;
                    ASSERT_EQ(read_graphic(graphic), "");
                    for (const DML_GRAPHIC_ITEM& item : graphic.items) {
                        // Alternative 0 of a graphic item is a table, which must have at least one
                        // item; other graphics need only be read.
                        if (item.index() == 0) {
                            EXPECT_FALSE(std::get<0>(item).items.empty());
                        }
                    }
                }
            }
        }
        EXPECT_GE(shapes, c.shapes);
        EXPECT_TRUE(text_found);
    }
}

TEST_F(OfficeDocumentTest, TablesOfAPresentation) {
    ASSERT_TRUE(open(office_data() / "corpus" / "pypptx-tbl-cell.pptx"));
    int cells = 0;
    for (const OOXML_PART_HEAD& slide : read_slides()) {
        for (const XML_NODE& child : shape_tree(slide).children) {
            if (child.name != "p:graphicFrame") continue;
            DML_GRAPHIC graphic;
            // The node points into the slide, which the temporary list of the outer loop keeps
            // alive until that loop ends.
            graphic.node = find_xml_child(child, "a:graphic");
            ASSERT_NE(graphic.node, nullptr);
            ASSERT_EQ(read_graphic(graphic), "");
            for (const DML_GRAPHIC_ITEM& item : graphic.items) {
                if (item.index() != 0) continue;
                for (const DML_TABLE_ITEM& table_item : std::get<0>(item).items) {
                    // Alternative 0 of a table item is the one that holds cells; other items are
                    // passed over. The sum runs over all slides, so a single cell anywhere
                    // satisfies the check below.
                    if (table_item.index() == 0) cells += static_cast<int>(std::get<0>(table_item).cells.size());
                }
            }
        }
    }
    EXPECT_GT(cells, 0);
}

// Archives of the zip command: a stored entry, a deflated one, and one written to a pipe, whose
// sizes follow its data in a descriptor.
TEST(ZipCommandArchives, EntriesReadExactly) {
    // The text must match the archived files byte for byte. Its 200 lines take 37 bytes each plus
    // the digits of their numbers, 7400 + 492 = 7892 bytes, so a lost or repeated block shows up
    // in the comparison.
    std::string lines;
    for (int i = 1; i <= 200; ++i) lines += "line " + std::to_string(i) + " of a text that compresses well\n";
    struct Case {
        const char* file;
        const char* entry;
        std::string content;
    };
    // The entry written from a pipe has no file name and is stored under "-".
    const Case cases[] = {
        {"plain.zip", "stored.txt", "stored text\n"},
        {"plain.zip", "deflated.txt", lines},
        {"streamed.zip", "-", lines},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ":" + c.entry);
        CZipArchive archive;
        ASSERT_TRUE(open_zip_archive(archive, office_data() / c.file));
        std::vector<std::uint8_t> out;
        ASSERT_TRUE(archive.read_entry_by_name(out, c.entry));
        EXPECT_EQ(as_text(out), c.content);
    }
}

}  // namespace
}  // namespace qelt
