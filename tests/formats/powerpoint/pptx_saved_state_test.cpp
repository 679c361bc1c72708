/*
 * Checks the bytes of a saved state and how the readers treat whole, cut and damaged ones. The
 * fixture opens a small presentation with two units, and the expected state is built by hand from
 * its bytes and the positions of its runs in the slide's XML. Loading restores the document and
 * units, while skipping moves past the state and takes its options without opening the document.
 * The last test puts units into the processor that the format cannot count and expects the save to
 * fail before a byte is written.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "formats/word/docx_test_documents.h"
#include "formats/powerpoint/pptx_format_processor.h"
#include "formats/powerpoint/pptx_test_documents.h"

namespace qelt {
namespace {

using testing::pptx_run;
using testing::text_shape;

// Copies the value as it lies in memory, so the expected fields have the byte order of the machine
// that runs the test.
std::string u16_bytes(std::uint16_t value) { return std::string(reinterpret_cast<const char*>(&value), 2); }
std::string u32_bytes(std::uint32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); }

// The distance of the n-th "<a:r>" of a slide part from the name of its root element.
std::uint32_t run_distance(std::string_view slide, int n) {
    // Adding 1 steps over the "<", so the distance starts at the element's name.
    const std::size_t root = slide.find("<p:sld") + 1;
    std::size_t at = 0;
    // Each search starts one character after the last match, so n = 0 ends at the first run and n
    // = 3 at the fourth. The slide must hold more than n runs, because the result of find is not
    // checked here.
    for (int k = 0; k <= n; ++k)
        at = slide.find("<a:r>", at + 1);
    return static_cast<std::uint32_t>(at + 1 - root);
}

class PptxSavedState : public ::testing::Test {
protected:
    void SetUp() override {
        // Two paragraphs of one shape: three runs (one unit in paragraph mode), then one run.
        bytes_ = testing::make_pptx(
            {{text_shape({pptx_run("Alpha ") + pptx_run("beta ") + pptx_run("gamma."), pptx_run("Delta.")}), ""}});
        processor_ = testing::open_pptx(folder_, bytes_, error_, IMPORT_BY_PARAGRAPH);
        ASSERT_EQ(error_, "");
        ASSERT_EQ(processor_->units.size(), 2u);
    }

    // The state as it must be written, field by field.
    std::string expected_state() const {
        // The layout is a 16-bit version, 32-bit options, the document's size and bytes, then the
        // unit count. Each unit has a 16-bit span count followed by 12 bytes a span: run id,
        // offset and length.
        const std::string slide = slide_part();
        std::string state = u16_bytes(0x0200) + u32_bytes(IMPORT_BY_PARAGRAPH) + u32_bytes(bytes_.size()) + bytes_ +
                            u32_bytes(2) + u16_bytes(3);
        // On the first slide the run id is the bare distance. The length 0xFFFFFFFF is -1 as a
        // signed number and means up to the run's end.
        for (int n = 0; n < 3; ++n)
            state += u32_bytes(run_distance(slide, n)) + u32_bytes(0) + u32_bytes(0xFFFFFFFFu);
        return state + u16_bytes(1) + u32_bytes(run_distance(slide, 3)) + u32_bytes(0) + u32_bytes(0xFFFFFFFFu);
    }

    std::string slide_part() const {
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(processor_->package()->archive.read_entry_by_name(bytes, "ppt/slides/slide1.xml"));
        return std::string(bytes.begin(), bytes.end());
    }

    testing::TempDir folder_;
    std::string bytes_;
    std::string error_;
    std::unique_ptr<CPptxFormatProcessor> processor_;
};

TEST_F(PptxSavedState, IsWrittenFieldByField) {
    const std::string state = testing::saved_state(*processor_);
    // The last two terms are the units: a 2-byte count with three spans of 12 bytes, and a 2-byte
    // count with one.
    EXPECT_EQ(state.size(), 2 + 4 + 4 + bytes_.size() + 4 + (2 + 36) + (2 + 12));
    EXPECT_EQ(state, expected_state());

    CPptxFormatProcessor restored(&testing::full_stop_splitter());
    std::size_t position = 0;
    // The extra bytes on both sides show that the readers begin at the given position and stop at
    // the state's own end, not at the end of the buffer.
    const std::string image = "xx" + state + "yy";
    position = 2;
    ASSERT_TRUE(restored.load_state(image.data(), image.size(), position));
    EXPECT_EQ(position, 2 + state.size());
    EXPECT_EQ(restored.options, IMPORT_BY_PARAGRAPH);
    EXPECT_EQ(restored.units, processor_->units);
    EXPECT_EQ(restored.text_index(), nullptr);
    EXPECT_EQ(testing::unit_texts(restored), (std::vector<std::string>{"Alpha beta gamma.", "Delta."}));
    EXPECT_EQ(testing::saved_state(restored), state);

    CPptxFormatProcessor skipper(&testing::full_stop_splitter());
    position = 2;
    ASSERT_TRUE(skipper.skip_state(image.data(), image.size(), position));
    EXPECT_EQ(position, 2 + state.size());
    EXPECT_EQ(skipper.options, IMPORT_BY_PARAGRAPH);
    EXPECT_EQ(skipper.package(), nullptr);
}

// Every state cut short, the last unit's span count included, is refused by both readers, which
// leave the position and the processor as they were.
TEST_F(PptxSavedState, EveryCutStateIsRefused) {
    const std::string state = testing::saved_state(*processor_);
    // The cut inside the span count of the last unit is among them.
    ASSERT_EQ(state.substr(state.size() - 12 - 2, 2), u16_bytes(1));
    for (std::size_t size = 0; size < state.size(); ++size) {
        SCOPED_TRACE(size);
        // Both readers get the same fresh processor and position, so a change left by the first
        // would show in the checks after the second.
        CPptxFormatProcessor restored(&testing::full_stop_splitter());
        std::size_t position = 0;
        EXPECT_FALSE(restored.load_state(state.data(), size, position));
        EXPECT_FALSE(restored.skip_state(state.data(), size, position));
        EXPECT_EQ(position, 0u);
        EXPECT_TRUE(restored.units.empty());
        EXPECT_EQ(restored.package(), nullptr);
    }
}

TEST_F(PptxSavedState, DamagedStatesAreRefused) {
    const std::string state = testing::saved_state(*processor_);
    // The first unit's span count lies 4 bytes after this offset, behind the unit count.
    const std::size_t unit_count_at = 2 + 4 + 4 + bytes_.size();
    struct Case {
        const char* name;
        std::string image;
        bool skip_accepts;
    };
    std::string other_version = state;
    other_version[0] = '\x01';
    std::string no_spans = state;
    no_spans.replace(unit_count_at + 4, 2, u16_bytes(0));
    std::string huge_count = state;
    huge_count.replace(unit_count_at, 4, u32_bytes(0x7FFFFFFF));
    // Its fields are complete: a document of 4 bytes and 0 units. Loading fails when it opens the
    // document, but skipping does not open it and so accepts the state.
    std::string not_a_presentation = u16_bytes(0x0200) + u32_bytes(0) + u32_bytes(4) + "PK\x05\x06" + u32_bytes(0);
    const Case cases[] = {
        {"another version", other_version, false},
        {"a unit without spans, which could never be saved again", no_spans, false},
        {"a unit count the bytes cannot hold", huge_count, false},
        {"document bytes that give no slide", not_a_presentation, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPptxFormatProcessor restored(&testing::full_stop_splitter());
        std::size_t position = 0;
        EXPECT_FALSE(restored.load_state(c.image.data(), c.image.size(), position));
        EXPECT_EQ(position, 0u);
        EXPECT_EQ(restored.skip_state(c.image.data(), c.image.size(), position), c.skip_accepts);
    }
    // A failed load leaves an opened processor as it was.
    std::size_t position = 0;
    EXPECT_FALSE(processor_->load_state(not_a_presentation.data(), not_a_presentation.size(), position));
    EXPECT_EQ(testing::unit_texts(*processor_), (std::vector<std::string>{"Alpha beta gamma.", "Delta."}));
}

TEST_F(PptxSavedState, UnitsThatCannotBeStoredFailTheSave) {
    // This is a copy, since the unit it comes from is replaced below.
    const PPTX_RUN_SPAN span = processor_->units[1][0];
    struct Case {
        const char* name;
        PPTX_UNIT unit;
    };
    const Case cases[] = {
        {"no span", {}},
        {"more spans than the count holds", PPTX_UNIT(65536, span)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        processor_->units.replace(1, 1, {c.unit});
        std::FILE* stream = std::tmpfile();
        EXPECT_FALSE(processor_->save_state(stream));
        // The first unit can still be stored, so a position of 0 shows that the second was found
        // bad before anything was written.
        EXPECT_EQ(std::ftell(stream), 0);
        std::fclose(stream);
    }
    // The largest count that fits is saved. The unit had one span before, so the state grows by
    // 65534 spans of 12 bytes.
    processor_->units.replace(1, 1, {PPTX_UNIT(65535, span)});
    EXPECT_EQ(testing::saved_state(*processor_).size(), expected_state().size() + 65534 * 12);
}

}  // namespace
}  // namespace qelt
