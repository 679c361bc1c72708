/*
 * Checks the byte form in which a processor keeps its options, document and units, by writing
 * states with saved_state and reading them back with load_state or skip_state. Reading starts at a
 * position the caller passes; success moves it past the state and failure leaves it alone. The
 * first two bytes also tell which scheme composed the element ids, so a state of the older scheme
 * is recognised as such. Tests that need texts after a load call prepare_preview_model first.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "formats/word/docx_format_processor.h"
#include "formats/word/docx_test_documents.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

using testing::make_docx;
using testing::paragraph_xml;
using testing::run_xml;
using testing::saved_state;

// The error is checked with EXPECT because the ASSERT macros need a function that returns void; a
// failed opening marks the test as failed and still hands the processor back.
std::unique_ptr<CDocxFormatProcessor> opened(const testing::TempDir& folder, const std::string& body) {
    std::string error;
    auto processor = testing::open_docx(folder, make_docx(body), error);
    EXPECT_EQ(error, "");
    return processor;
}

TEST(DocxSavedState, BytesOfAStateArePinned) {
    CDocxFormatProcessor processor(nullptr);
    processor.options = 0x4;
    processor.document_bytes = {'D', 'O', 'C'};
    processor.units = {{{0x12, 1, 2}}, {{0xC0400010, 0, 0}, {0xC0400020, 3, 4}}};
    // Numbers are little-endian, so 0xC0400010 is written as 10 00 40 C0. DOC has a literal of its
    // own because D is a hex digit and would join the escape before it. The length is passed since
    // the zero bytes would otherwise end the string; it sums to 61 bytes, with 12 for each span.
    const std::string expected(
        "\x01\x02"              // version
        "\x04\x00\x00\x00"      // options
        "\x03\x00\x00\x00"      // document length
        "DOC"                   //
        "\x02\x00\x00\x00"      // units
        "\x01\x00\x00\x00"      // spans of the first unit
        "\x12\x00\x00\x00\x01\x00\x00\x00\x02\x00\x00\x00"
        "\x02\x00\x00\x00"
        "\x10\x00\x40\xC0\x00\x00\x00\x00\x00\x00\x00\x00"
        "\x20\x00\x40\xC0\x03\x00\x00\x00\x04\x00\x00\x00",
        2 + 4 + 4 + 3 + 4 + 4 + 12 + 4 + 24);
    EXPECT_EQ(saved_state(processor), expected);
    // A processor restored from an older state keeps writing that state's version.
    processor.id_scheme = ELEMENT_ID_SCHEME::shared_bits;
    EXPECT_EQ(saved_state(processor).substr(0, 2), std::string("\x00\x02", 2));
}

TEST(DocxSavedState, LoadGivesBackTheSameUnitsTextsAndCodes) {
    testing::TempDir folder;
    auto processor = opened(folder, paragraph_xml({run_xml("Plain "), run_xml("bold", "<w:b/>"), run_xml(". Next.")}) +
                                        paragraph_xml({run_xml("Another paragraph.")}) +
                                        paragraph_xml({run_xml("Keep "), "<w:bookmarkStart w:id=\"1\" w:name=\"b\"/>",
                                                       run_xml("these"), "<w:bookmarkEnd w:id=\"1\"/>", run_xml(".")}));
    // The full stop inside the first paragraph makes two units of it, so the bookmarked paragraph
    // is the fourth unit, index 3. Each end of the bookmark is a code of its own.
    ASSERT_EQ(testing::coded_unit_text(*processor, 3), "Keep {m:1}these{m:2}.");
    processor->options = 0x1234;
    const std::string state = "prefix" + saved_state(*processor);

    CDocxFormatProcessor restored(&testing::full_stop_splitter());
    // Six is the length of the prefix: reading has to start at the given position and not at the
    // front of the buffer.
    std::size_t position = 6;
    ASSERT_TRUE(restored.load_state(state.data(), state.size(), position));
    EXPECT_EQ(position, state.size());
    EXPECT_EQ(restored.options, 0x1234u);
    EXPECT_EQ(restored.document_bytes, processor->document_bytes);
    EXPECT_EQ(restored.units, processor->units);
    EXPECT_EQ(restored.element_index(), nullptr);
    restored.prepare_preview_model();
    for (int i = 0; i < static_cast<int>(processor->units.size()); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(restored.get_unit_text(i), processor->get_unit_text(i));
        std::vector<TAG_CODE> before;
        std::vector<TAG_CODE> after;
        processor->get_unit_tags(before, i);
        restored.get_unit_tags(after, i);
        EXPECT_EQ(after, before);
    }

    CDocxFormatProcessor skipped(nullptr);
    position = 6;
    ASSERT_TRUE(skipped.skip_state(state.data(), state.size(), position));
    EXPECT_EQ(position, state.size());
    EXPECT_EQ(skipped.options, 0x1234u);
}

TEST(DocxSavedState, DamagedStatesAreRefusedWithoutMovingThePosition) {
    testing::TempDir folder;
    auto processor = opened(folder, paragraph_xml({run_xml("One. Two.")}));
    const std::string state = saved_state(*processor);
    // Every proper prefix of a valid state is tried, from no bytes up to all but the last, so a
    // cut inside any field has to be noticed by both readers.
    for (std::size_t cut = 0; cut < state.size(); ++cut) {
        SCOPED_TRACE(cut);
        CDocxFormatProcessor reader(nullptr);
        std::size_t position = 0;
        EXPECT_FALSE(reader.load_state(state.data(), cut, position));
        EXPECT_EQ(position, 0u);
        EXPECT_FALSE(reader.skip_state(state.data(), cut, position));
        EXPECT_EQ(position, 0u);
    }
    // These values lie below and above the two versions that the other tests use, 0x0200 and
    // 0x0201. The low byte is stored first, so 0x0100 becomes 00 01.
    for (const std::uint16_t version : {0x0100, 0x0202}) {
        SCOPED_TRACE(version);
        std::string other = state;
        other[0] = static_cast<char>(version & 0xFF);
        other[1] = static_cast<char>(version >> 8);
        CDocxFormatProcessor reader(nullptr);
        std::size_t position = 0;
        EXPECT_FALSE(reader.load_state(other.data(), other.size(), position));
        EXPECT_FALSE(reader.skip_state(other.data(), other.size(), position));
    }
}

TEST(DocxSavedState, CountsLargerThanTheBytesLeftAreRefused) {
    // After the version, the options and a document length of 0, the last four bytes claim
    // 0x0FFFFFFF units with nothing behind them. The second state claims one unit and gives that
    // unit 0x0FFFFFFF spans.
    std::string state("\x01\x02\x00\x00\x00\x00\x00\x00\x00\x00\xFF\xFF\xFF\x0F", 14);
    CDocxFormatProcessor reader(nullptr);
    std::size_t position = 0;
    EXPECT_FALSE(reader.load_state(state.data(), state.size(), position));
    state = std::string("\x01\x02\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\xFF\xFF\xFF\x0F", 18);
    EXPECT_FALSE(reader.skip_state(state.data(), state.size(), position));
    EXPECT_EQ(position, 0u);
}

// Skipping steps over the document by its length and does not look into it, whereas loading has to
// open it as a package.
TEST(DocxSavedState, DocumentBytesThatAreNoPackagePassSkipButNotLoad) {
    CDocxFormatProcessor writer(nullptr);
    writer.document_bytes = {'n', 'o'};
    const std::string state = saved_state(writer);
    CDocxFormatProcessor reader(nullptr);
    std::size_t position = 0;
    EXPECT_TRUE(reader.skip_state(state.data(), state.size(), position));
    position = 0;
    EXPECT_FALSE(reader.load_state(state.data(), state.size(), position));
    EXPECT_EQ(position, 0u);
}

TEST(DocxSavedState, StateWithoutUnitsLoads) {
    testing::TempDir folder;
    auto processor = opened(folder, paragraph_xml({run_xml("Text.")}));
    processor->units.clear();
    const std::string state = saved_state(*processor);
    CDocxFormatProcessor reader(nullptr);
    std::size_t position = 0;
    ASSERT_TRUE(reader.load_state(state.data(), state.size(), position));
    EXPECT_TRUE(reader.units.empty());
}

// Two headers whose text lies past the bits the older ids shared with the part.
testing::DOCX_PARTS large_headers() {
    // This paragraph has no run and so gives no unit, but its style name of 9000 characters pushes
    // the header text behind it past 8192 bytes.
    const std::string padding = "<w:p><w:pPr><w:pStyle w:val=\"" + std::string(9000, 'x') + "\"/></w:pPr></w:p>";
    testing::DOCX_PARTS parts;
    parts.body = paragraph_xml({run_xml("Body.")});
    parts.headers = {padding + paragraph_xml({run_xml("First header.")}),
                     padding + paragraph_xml({run_xml("Other header.")})};
    return parts;
}

TEST(DocxSavedState, HeadersLargerThanEightKilobytesKeepDistinctIds) {
    testing::TempDir folder;
    std::string error;
    auto processor = testing::open_docx(folder, make_docx(large_headers()), error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(testing::unit_texts(*processor),
              (std::vector<std::string>{"Body.", "First header.", "Other header."}));
    std::set<std::uint32_t> ids;
    for (const ELEMENT_ENTRY& entry : processor->element_index()->element_list)
        EXPECT_TRUE(ids.insert(entry.id).second) << std::hex << entry.id;
    EXPECT_NE(processor->element_index()->header_footer_part(processor->units[1][0].element_id),
              processor->element_index()->header_footer_part(processor->units[2][0].element_id));

    // The older composition of ids gives both header paragraphs one id.
    DOCX_ELEMENT_INDEX shared;
    build_element_index(*processor->document(), ELEMENT_ID_SCHEME::shared_bits, shared);
    std::set<std::uint32_t> shared_ids;
    bool collided = false;
    for (const ELEMENT_ENTRY& entry : shared.element_list)
        collided |= !shared_ids.insert(entry.id).second;
    EXPECT_TRUE(collided);
}

TEST(DocxSavedState, OlderStatesKeepTheirIds) {
    testing::TempDir folder;
    std::string error;
    auto processor = testing::open_docx(folder, make_docx(paragraph_xml({run_xml("Body.")})), error);
    // The units keep the ids they got at opening; the scheme set here shows in the version bytes,
    // from which the reader takes it again.
    processor->id_scheme = ELEMENT_ID_SCHEME::shared_bits;
    const std::string state = saved_state(*processor);
    ASSERT_EQ(state.substr(0, 2), std::string("\x00\x02", 2));
    CDocxFormatProcessor reader(&testing::full_stop_splitter());
    std::size_t position = 0;
    ASSERT_TRUE(reader.load_state(state.data(), state.size(), position));
    EXPECT_EQ(reader.id_scheme, ELEMENT_ID_SCHEME::shared_bits);
    reader.prepare_preview_model();
    EXPECT_EQ(reader.get_unit_text(0), "Body.");
}

}  // namespace
}  // namespace qelt
