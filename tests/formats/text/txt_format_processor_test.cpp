/*
 * Exercises how plain text becomes translation units and how the result is stored. Text enters
 * from a file, the clipboard, a raw string or a list of triples. Segmentation cuts it into
 * paragraphs with byte offsets into the text and, inside each, spans with offsets relative to the
 * paragraph's start; units number those spans through the document. Expectations therefore come in
 * two layers: the offsets in paragraphs, and the strings with blanks normalised that unit_texts
 * reads back. The saved-state tests share one small hand-built document and its pinned bytes,
 * which the damage table patches by offset, so these must change together.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "formats/word/docx_test_documents.h"
#include "formats/text/txt_format_processor.h"
#include "formats/text/txt_test_documents.h"
#include "project/data_file.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

using testing::chinese_support;
using testing::english_support;
using testing::saved_state;
using testing::segmented_text;
using testing::unit_texts;

// Returned for input that holds nothing but blanks, whether it comes from a file, the clipboard or
// a string. A file of zero bytes gets a different message, one that names the file.
constexpr char kNothingToTranslate[] = "没有可翻译的内容。";

// Four hard-wrapped lines, the second indented by a tab; the first sentence runs over two breaks.
constexpr char kWrapped[] =
    "This is a long paragraph of text that was wrapped by\n"
    "\tan editor at a fixed width so that every line is of\n"
    "the same length and the sentence runs on. Another one\n"
    "starts here and ends on the final line of this text.\n";
// Each line break has become one space, and the break with the tab behind it also gives just one.
// The sentence ends at byte 147 of kWrapped, yet this text has 146 bytes, because break and tab
// take two bytes there.
constexpr char kFirstWrappedSentence[] =
    "This is a long paragraph of text that was wrapped by an editor at a fixed width so that every line "
    "is of the same length and the sentence runs on.";
constexpr char kSecondWrappedSentence[] = "Another one starts here and ends on the final line of this text.";

// The four Chinese files differ in their encoding but must give the same three units. open_file
// reports failure through the message it returns, with no units beside it; an empty message means
// success.
TEST(TxtOpen, EncodingsLineBreaksAndEmptyFiles) {
    struct Case {
        const char* file;
        CLanguageSupport* language;
        std::string error;
        std::vector<std::string> units;
    };
    const std::vector<std::string> chinese = {"翻译记忆库。", "术语库！", "第二行。"};
    // Quotes the full path, composed here just as the loop composes it for open_file, so the
    // messages match wherever the test data lies.
    const auto named = [](const char* what, const char* file) {
        return what + ("“" + (testing::test_data_dir() / "text" / file).string() + "”");
    };
    const Case cases[] = {
        {"utf8.txt", chinese_support(), "", chinese},
        {"utf8_bom.txt", chinese_support(), "", chinese},
        {"utf16le.txt", chinese_support(), "", chinese},
        {"gb18030.txt", chinese_support(), "", chinese},
        {"line_breaks.txt", english_support(), "",
         {"First line.", "Second line.", "Third line.", "Fourth line.", "Fifth line."}},
        {"empty.txt", english_support(), named("文件为空：", "empty.txt"), {}},
        {"blank.txt", english_support(), kNothingToTranslate, {}},
        {"missing.txt", english_support(), named("找不到文件", "missing.txt"), {}},
        {".", english_support(), named("这是文件夹，不是文件：", "."), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CTxtFormatProcessor processor(c.language);
        // The check at the end of the loop pins that opening a file leaves the caller's word as it
        // was, in the failing cases too.
        std::uint32_t options = IMPORT_KEEP_FORMAT;
        EXPECT_EQ(processor.open_file(testing::test_data_dir() / "text" / c.file, options), c.error);
        std::vector<CTranslationRecord> records;
        EXPECT_EQ(processor.get_segments(records), c.units.size());
        EXPECT_EQ(unit_texts(processor), c.units);
        for (std::size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].source, c.units[i]);
            // Ids start at 1 while units are counted from 0.
            EXPECT_EQ(records[i].id, i + 1);
        }
        EXPECT_EQ(options, IMPORT_KEEP_FORMAT);
    }
}

TEST(TxtOpen, EveryLineIsAParagraphAndALineBreakPairCountsOnce) {
    CTxtFormatProcessor processor(english_support());
    std::uint32_t options = 0;
    ASSERT_EQ(processor.open_file(testing::test_data_dir() / "text" / "line_breaks.txt", options), "");
    // An end excludes the line break, so the gap to the next start is the length of the break: 11
    // to 13 is a pair, 25 to 26 a single byte. Spans count from the start of their paragraph,
    // which is why the second line is 0 to 12 although it lies at 13 to 25.
    const std::vector<TEXT_PARAGRAPH> expected = {
        {0, 11, {{0, 11}}}, {13, 25, {{0, 12}}}, {26, 37, {{0, 11}}}, {39, 51, {{0, 12}}}, {52, 63, {{0, 11}}}};
    EXPECT_EQ(processor.paragraphs, expected);
}

TEST(TxtSegment, OptionsOnTheEdgeCases) {
    struct Case {
        const char* name;
        std::string text;
        std::uint32_t options;
        CLanguageSupport* language;
        std::vector<std::string> units;
        std::vector<TEXT_PARAGRAPH> paragraphs;  // left unchecked when empty
    };
    // Without detection a wrapped line ends its unit even in mid-sentence, so "Another one" stands
    // alone. With detection the lines are joined first. Adding IMPORT_KEEP_FORMAT leaves the
    // breaks in the text, so the offsets there refer to the input: the sentences lie at 0 to 147
    // and 148 to 212.
    const std::string wrapped = kWrapped;
    // Offsets are UTF-8 bytes. An ideographic space takes three: the two leading ones stay inside
    // the paragraph, which starts at 0, while its first span starts at 6 and, with four characters
    // of three bytes, ends at 18. ASCII blanks at the edges of a line are left out of the
    // paragraph itself: behind CR LF at 9 and 10 and two spaces, the next paragraph starts at 13.
    const Case cases[] = {
        {"two sentences on one line", "It rains. It pours.\n", 0, english_support(), {"It rains.", "It pours."},
         {{0, 19, {{0, 9}, {10, 19}}}}},
        {"one unit per paragraph", "It rains. It pours.\n", IMPORT_BY_PARAGRAPH, english_support(),
         {"It rains. It pours."}, {{0, 19, {{0, 19}}}}},
        {"ideographic spaces in front of sentences", "\u3000\u3000第一句。\u3000第二句。\n", 0, chinese_support(),
         {"第一句。", "第二句。"}, {{0, 33, {{6, 18}, {21, 33}}}}},
        {"two lines apart by CR LF", "It rains.\r\n  It pours.  \r\n", 0, english_support(), {"It rains.", "It pours."},
         {{0, 9, {{0, 9}}}, {13, 22, {{0, 9}}}}},
        {"wrapped lines without detection", wrapped, 0, english_support(),
         {"This is a long paragraph of text that was wrapped by", "an editor at a fixed width so that every line is of",
          "the same length and the sentence runs on.", "Another one",
          "starts here and ends on the final line of this text."},
         {}},
        {"wrapped lines rejoined", wrapped, IMPORT_DETECT_SOFT_RETURNS, english_support(),
         {kFirstWrappedSentence, kSecondWrappedSentence}, {}},
        {"wrapped lines grouped", wrapped, IMPORT_DETECT_SOFT_RETURNS | IMPORT_KEEP_FORMAT, english_support(),
         {kFirstWrappedSentence, kSecondWrappedSentence}, {{0, 212, {{0, 147}, {148, 212}}}}},
        {"wrapped lines by paragraph", wrapped, IMPORT_BY_PARAGRAPH, english_support(),
         {"This is a long paragraph of text that was wrapped by", "an editor at a fixed width so that every line is of",
          "the same length and the sentence runs on. Another one",
          "starts here and ends on the final line of this text."},
         {}},
        {"wrapped lines grouped by paragraph", wrapped,
         IMPORT_DETECT_SOFT_RETURNS | IMPORT_KEEP_FORMAT | IMPORT_BY_PARAGRAPH, english_support(),
         {std::string(kFirstWrappedSentence) + " " + kSecondWrappedSentence}, {{0, 212, {{0, 212}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto processor = segmented_text(c.text, c.options, c.language);
        EXPECT_EQ(unit_texts(*processor), c.units);
        if (!c.paragraphs.empty()) {
            EXPECT_EQ(processor->paragraphs, c.paragraphs);
        }
    }
}

TEST(TxtSegment, RejoinedParagraphsReplaceTheText) {
    // Without IMPORT_KEEP_FORMAT the processor's own text is rewritten. Only the final line break
    // is left, so offsets into the input no longer fit this text.
    auto rejoined = segmented_text(kWrapped, IMPORT_DETECT_SOFT_RETURNS);
    EXPECT_EQ(rejoined->text, std::string(kFirstWrappedSentence) + " " + kSecondWrappedSentence + "\n");
    // Grouping keeps the text byte for byte; one paragraph holds both sentences.
    auto grouped = segmented_text(kWrapped, IMPORT_DETECT_SOFT_RETURNS | IMPORT_KEEP_FORMAT);
    EXPECT_EQ(grouped->text, kWrapped);
    ASSERT_EQ(grouped->units.size(), 2u);
    // A location is a pointer to the unit's paragraph, so equal pointers mean that both units lie
    // in the same one. Unit 2 is one past the last and gives null.
    EXPECT_EQ(grouped->get_unit_location(0), grouped->get_unit_location(1));
    EXPECT_EQ(grouped->get_unit_location(2), nullptr);
}

// The document is split side by side in pieces of whole lines: every line's sentences come back in
// the order of the lines, with their places in the document, wherever a piece was cut.
TEST(TxtSegment, ManyLinesKeepTheirOrderAcrossTasks) {
    struct Case {
        const char* name;
        std::uint32_t options;
        CLanguageSupport* language;
        std::string line_end;  // pieces of the document may be cut between a pair's two bytes
    };
    // The case with detection must find nothing to rejoin: the last loop compares offsets with the
    // input string, which works only while the processor has not rewritten the text.
    const Case cases[] = {
        {"English by sentence", 0, english_support(), "\n"},
        {"Chinese by sentence", 0, chinese_support(), "\r\n"},
        {"by paragraph", IMPORT_BY_PARAGRAPH, english_support(), "\n\r"},
        {"lines ending in CR", 0, english_support(), "\r"},
        {"hard-wrap detection finding none", IMPORT_DETECT_SOFT_RETURNS, english_support(), "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        std::vector<std::string> expected;
        for (int line = 0; line < 7000; ++line) {
            const std::string number = std::to_string(line);
            if (line % 5 == 3) {
                text += line % 2 == 0 ? c.line_end : "  \t" + c.line_end;
                continue;
            }
            // The line number makes each first sentence unique, so a lost, repeated or swapped
            // line shows up as a mismatch.
            const std::string first = c.language == chinese_support() ? "第" + number + "行。" : "Line " + number + " starts.";
            // The double blank makes the English unit text differ from the bytes of the document;
            // the expectation has a single blank in its place.
            const std::string second = c.language == chinese_support() ? "再说一句。" : "It  goes on.";
            text += "  " + first + " " + second + c.line_end;
            if ((c.options & IMPORT_BY_PARAGRAPH) != 0) {
                expected.push_back(first + " " + (c.language == chinese_support() ? second : "It goes on."));
                continue;
            }
            expected.push_back(first);
            expected.push_back(c.language == chinese_support() ? second : "It goes on.");
        }
        auto processor = segmented_text(text, c.options, c.language);
        EXPECT_EQ(unit_texts(*processor), expected);
        std::vector<CTranslationRecord> records;
        ASSERT_EQ(processor->get_segments(records), expected.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            // Fatal checks stop at the first wrong record; otherwise one lost unit would fail
            // again on thousands of records behind it.
            ASSERT_EQ(records[i].id, i + 1);
            ASSERT_EQ(records[i].source, expected[i]);
        }
        // Zero is a fit start value because even the first line begins with two blanks, which puts
        // its paragraph at 2. The strict comparison also keeps start above 0, so start - 1 is a
        // valid index. An offset counted from the start of a piece instead of the document would
        // fall back behind previous_end.
        std::uint32_t previous_end = 0;
        for (const TEXT_PARAGRAPH& paragraph : processor->paragraphs) {
            ASSERT_LT(previous_end, paragraph.start);
            EXPECT_EQ(text[paragraph.start - 1], ' ');
            EXPECT_EQ(text[paragraph.end], c.line_end[0]);
            previous_end = paragraph.end;
        }
    }
}

TEST(TxtSegment, TextWithoutContentGivesNoUnit) {
    for (const std::string text : {"", " ", "\r\n\t\n  \n"}) {
        SCOPED_TRACE(text);
        std::string error;
        // The error pointer is needed here: without it segmented_text itself expects an empty
        // result and would fail the test.
        auto processor = segmented_text(text, 0, english_support(), &error);
        EXPECT_EQ(error, kNothingToTranslate);
        EXPECT_TRUE(processor->units.empty());
    }
}

// The GNU GPL as Debian ships it: hard-wrapped at about 70 columns, paragraphs apart by empty lines.
TEST(TxtSegment, RealHardWrappedLicenceText) {
    const std::string licence = testing::read_file_bytes(testing::test_data_dir() / "text" / "GPL-3.txt");
    ASSERT_FALSE(licence.empty());
    const std::string preamble_start =
        "The GNU General Public License is a free, copyleft license for software and other kinds of works.";
    const std::string definitions =
        "\"This License\" refers to version 3 of the GNU General Public License.";

    auto rejoined = segmented_text(licence, IMPORT_DETECT_SOFT_RETURNS);
    // The newline on either side shows that the sentence, wrapped in the file, now fills a line of
    // its own in the rewritten text.
    EXPECT_NE(rejoined->text.find("\n" + preamble_start + "\n"), std::string::npos);
    const std::vector<std::string> texts = unit_texts(*rejoined);
    EXPECT_NE(std::find(texts.begin(), texts.end(), preamble_start), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), definitions), texts.end());

    auto grouped = segmented_text(licence, IMPORT_DETECT_SOFT_RETURNS | IMPORT_KEEP_FORMAT);
    EXPECT_EQ(grouped->text, licence);
    const std::vector<std::string> grouped_texts = unit_texts(*grouped);
    const auto preamble = std::find(grouped_texts.begin(), grouped_texts.end(), preamble_start);
    ASSERT_NE(preamble, grouped_texts.end());
    // The paragraph runs over two lines of the file.
    const int unit = static_cast<int>(preamble - grouped_texts.begin());
    // The location has to be cast back to TEXT_PARAGRAPH. Its offsets index grouped->text, so the
    // substring still contains the line break that the unit's text shows as a space.
    const auto* paragraph = static_cast<const TEXT_PARAGRAPH*>(grouped->get_unit_location(unit));
    ASSERT_NE(paragraph, nullptr);
    EXPECT_EQ(grouped->text.substr(paragraph->start, paragraph->end - paragraph->start),
              "The GNU General Public License is a free, copyleft license for\nsoftware and other kinds of works.");
    // Sentences of one paragraph share it across its line breaks.
    const std::string designed =
        "The licenses for most software and other practical works are designed to take away your freedom to "
        "share and change the works.";
    const auto next = std::find(grouped_texts.begin(), grouped_texts.end(), designed);
    ASSERT_NE(next, grouped_texts.end());
    const int designed_unit = static_cast<int>(next - grouped_texts.begin());
    // Pins which sentence follows, so the shared location checked next is known to belong to two
    // different sentences.
    EXPECT_EQ(grouped_texts[designed_unit + 1].substr(0, 12), "By contrast,");
    EXPECT_EQ(grouped->get_unit_location(designed_unit), grouped->get_unit_location(designed_unit + 1));
    EXPECT_NE(std::find(grouped_texts.begin(), grouped_texts.end(), definitions), grouped_texts.end());

    // Without detection every line is a paragraph of its own.
    auto lines = segmented_text(licence, 0);
    EXPECT_EQ(unit_texts(*lines)[0], "GNU GENERAL PUBLIC LICENSE");
    EXPECT_GT(lines->paragraphs.size(), grouped->paragraphs.size());
}

TEST(TxtClipboard, ClipboardTextIsMarkedInTheSavedOptions) {
    CTxtFormatProcessor processor(english_support());
    std::uint32_t options = IMPORT_DETECT_SOFT_RETURNS | IMPORT_BY_PARAGRAPH;
    ASSERT_EQ(processor.open_clipboard(u"It rains. It pours.\r\nNext line.", options), "");
    // The processor's own word gains the bit 0x1000 for clipboard text, so 0x5 becomes 0x1005,
    // while the caller's word stays 0x5.
    EXPECT_EQ(processor.options, 0x1005u);
    EXPECT_EQ(options, 0x5u);
    std::vector<CTranslationRecord> records;
    EXPECT_EQ(processor.get_segments(records), 2u);
    EXPECT_EQ(unit_texts(processor), (std::vector<std::string>{"It rains. It pours.", "Next line."}));
    // The option word follows the two version bytes, low byte first, so 0x1005 is stored as 05 10
    // 00 00. The explicit length keeps the zero bytes in the expected string.
    EXPECT_EQ(saved_state(processor).substr(2, 4), std::string("\x05\x10\x00\x00", 4));
    EXPECT_TRUE(processor.supports_clipboard());

    // No text changes nothing.
    EXPECT_EQ(processor.open_clipboard(u"", options), kNothingToTranslate);
    EXPECT_EQ(processor.options, 0x1005u);
    EXPECT_EQ(processor.units.size(), 2u);
    CTxtFormatProcessor blank(english_support());
    EXPECT_EQ(blank.open_clipboard(u" \r\n\t", options), kNothingToTranslate);

    // A lone surrogate does not cut the text short.
    CTxtFormatProcessor damaged(english_support());
    // The space ends the hex escape, so the escape is exactly D800. It turns into U+FFFD, and the
    // characters behind it survive.
    EXPECT_EQ(damaged.open_clipboard(std::u16string(u"A\xD800 b."), options), "");
    EXPECT_EQ(damaged.text, "A\uFFFD b.");
}

// A two-paragraph document: two sentences, then an indented one.
std::unique_ptr<CTxtFormatProcessor> two_paragraph_document() {
    auto processor = std::make_unique<CTxtFormatProcessor>(english_support());
    processor->options = 0x1001;
    // The fields are filled directly, without segmentation. The second paragraph starts at 10,
    // behind the break at 7 and the blanks at 8 and 9, and its span counts from there. build_units
    // must run last, as it derives the units from these paragraphs.
    processor->text = "Ab. Cd.\n  Ef.\n";
    processor->paragraphs = {{0, 7, {{0, 3}, {4, 7}}}, {10, 13, {{0, 3}}}};
    processor->build_units();
    return processor;
}

// Numbers are stored low byte first. A paragraph is its start, end and span count in 12 bytes,
// then 8 bytes for each span. The length, 76 in sum, must be passed because the very first byte is
// zero and would end a C string at once. The text needs a literal of its own: directly behind a
// hex escape, its letters A and b would be read as further hex digits.
const std::string kTwoParagraphState(
    "\x00\x02"              // version
    "\x01\x10\x00\x00"      // option word
    "\x0E\x00\x00\x00"      // text length
    "Ab. Cd.\n  Ef.\n"      //
    "\x02\x00\x00\x00"      // paragraphs
    "\x00\x00\x00\x00\x07\x00\x00\x00\x02\x00\x00\x00"
    "\x00\x00\x00\x00\x03\x00\x00\x00\x04\x00\x00\x00\x07\x00\x00\x00"
    "\x0A\x00\x00\x00\x0D\x00\x00\x00\x01\x00\x00\x00"
    "\x00\x00\x00\x00\x03\x00\x00\x00",
    2 + 4 + 4 + 14 + 4 + 12 + 16 + 12 + 8);

TEST(TxtSavedState, BytesOfATwoParagraphDocumentArePinned) {
    auto processor = two_paragraph_document();
    EXPECT_EQ(saved_state(*processor), kTwoParagraphState);

    CTxtFormatProcessor restored(english_support());
    // With foreign bytes on both sides, load_state must start at the given position, read no more
    // than its own state and leave position just behind it.
    const std::string bytes = "prefix" + kTwoParagraphState + "suffix";
    std::size_t position = 6;
    ASSERT_TRUE(restored.load_state(bytes.data(), bytes.size(), position));
    EXPECT_EQ(position, 6 + kTwoParagraphState.size());
    EXPECT_EQ(restored.options, 0x1001u);
    EXPECT_EQ(restored.text, processor->text);
    EXPECT_EQ(restored.paragraphs, processor->paragraphs);
    // Units are not among the stored bytes, so loading has to rebuild them from the paragraphs.
    EXPECT_EQ(unit_texts(restored), (std::vector<std::string>{"Ab.", "Cd.", "Ef."}));

    // Skipping moves position as far as loading does and takes over the option word, but leaves
    // the text and paragraphs empty. It works without a language.
    CTxtFormatProcessor skipped(nullptr);
    position = 6;
    ASSERT_TRUE(skipped.skip_state(bytes.data(), bytes.size(), position));
    EXPECT_EQ(position, 6 + kTwoParagraphState.size());
    EXPECT_EQ(skipped.options, 0x1001u);
    EXPECT_TRUE(skipped.text.empty());
    EXPECT_TRUE(skipped.paragraphs.empty());
}

TEST(TxtSavedState, SaveAndLoadGiveBackTheDocument) {
    for (const std::uint32_t options : {0u, IMPORT_DETECT_SOFT_RETURNS, IMPORT_DETECT_SOFT_RETURNS | IMPORT_KEEP_FORMAT}) {
        SCOPED_TRACE(options);
        // The sample adds an empty line and a Chinese line with a leading ideographic space, so
        // the offsets that are saved also cross characters of several bytes.
        auto processor = segmented_text(std::string(kWrapped) + "\n\u3000第一句。第二句。\n", options);
        const std::string state = saved_state(*processor);
        CTxtFormatProcessor restored(english_support());
        std::size_t position = 0;
        ASSERT_TRUE(restored.load_state(state.data(), state.size(), position));
        EXPECT_EQ(position, state.size());
        EXPECT_EQ(restored.options, options);
        EXPECT_EQ(restored.text, processor->text);
        EXPECT_EQ(restored.paragraphs, processor->paragraphs);
        EXPECT_EQ(restored.units, processor->units);
        EXPECT_EQ(unit_texts(restored), unit_texts(*processor));

        auto copy = processor->clone();
        ASSERT_NE(copy, nullptr);
        // Equal saved bytes show that the copy agrees in options, text and paragraphs without
        // comparing them one by one.
        EXPECT_EQ(saved_state(*copy), state);
    }
}

TEST(TxtSavedState, DamagedStatesAreRefusedByLoadAndSkip) {
    struct Case {
        const char* name;
        std::size_t offset;  // into the two-paragraph state
        std::string bytes;   // written over the state there
    };
    // These offsets follow the layout of kTwoParagraphState: 2 version bytes, 4 of options, 4 of
    // length and 14 of text put the count at 24 and the first head at 28. The first paragraph
    // takes 12 + 2 * 8 = 28 bytes, so the second head is at 56.
    constexpr std::size_t paragraphs = 24;     // the paragraph count
    constexpr std::size_t first = 28;          // the first paragraph's head
    constexpr std::size_t second = 28 + 28;    // the second paragraph's head
    // Each case breaks one rule of the format. 0x20000000 spans of 8 bytes come to 2^32, which is
    // 0 in 32 bits, so a size check in that width would let the count through. An end of 15 lies
    // past the 14 bytes of text, a second paragraph at 6 starts before the first ends at 7, and a
    // span from 3 to 3 is empty.
    const Case cases[] = {
        {"older version", 0, std::string("\x00\x01", 2)},
        {"newer version", 0, std::string("\x01\x02", 2)},
        {"text longer than the state", 6, std::string("\xFF\x00\x00\x00", 4)},
        {"paragraph count past the buffer", paragraphs, std::string("\x00\x00\x00\x01", 4)},
        {"span list past the buffer", second + 8, std::string("\x02\x00\x00\x00", 4)},
        {"span count that wraps", second + 8, std::string("\x00\x00\x00\x20", 4)},
        {"paragraph end past the text", second + 4, std::string("\x0F\x00\x00\x00", 4)},
        {"empty paragraph", first + 4, std::string("\x00\x00\x00\x00", 4)},
        {"paragraphs that overlap", second, std::string("\x06\x00\x00\x00", 4)},
        {"span past the paragraph", first + 28 - 4, std::string("\x08\x00\x00\x00", 4)},
        {"spans that overlap", first + 20, std::string("\x02\x00\x00\x00", 4)},
        {"empty span", first + 12, std::string("\x03\x00\x00\x00", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string state = kTwoParagraphState;
        // As many bytes are replaced as are written, so the length of the state and the offsets
        // behind the patch stay the same.
        state.replace(c.offset, c.bytes.size(), c.bytes);
        CTxtFormatProcessor processor(english_support());
        std::size_t position = 0;
        EXPECT_FALSE(processor.load_state(state.data(), state.size(), position));
        EXPECT_FALSE(processor.skip_state(state.data(), state.size(), position));
        // A refusal leaves position untouched. The skip above relies on this, since it starts from
        // wherever the failed load left position.
        EXPECT_EQ(position, 0u);
        EXPECT_TRUE(processor.units.empty());
    }
    // Cuts the state at each length from 0 to 75; whichever field the cut falls into, both calls
    // must refuse it.
    for (std::size_t size = 0; size < kTwoParagraphState.size(); ++size) {
        SCOPED_TRACE(size);
        CTxtFormatProcessor processor(nullptr);
        std::size_t position = 0;
        EXPECT_FALSE(processor.load_state(kTwoParagraphState.data(), size, position));
        EXPECT_FALSE(processor.skip_state(kTwoParagraphState.data(), size, position));
        EXPECT_EQ(position, 0u);
    }
}

TEST(TxtUnits, QueriesOutOfRange) {
    auto document = two_paragraph_document();
    const CTxtFormatProcessor& processor = *document;
    // The document has units 0 to 2, so these are the nearest numbers outside on either side.
    for (const int unit : {-1, 3}) {
        SCOPED_TRACE(unit);
        EXPECT_EQ(processor.get_unit_text(unit), "");
        EXPECT_EQ(processor.get_unit_location(unit), nullptr);
        EXPECT_EQ(processor.get_unit_element_id(unit), "");
        EXPECT_FALSE(processor.can_merge_units(unit));
        EXPECT_FALSE(processor.can_split_unit(unit, 1));
        std::vector<TAG_CODE> tags{1};
        EXPECT_EQ(processor.get_unit_tags(tags, unit), 0u);
    }
    EXPECT_EQ(processor.get_unit_location(0), processor.get_unit_location(1));
    EXPECT_NE(processor.get_unit_location(1), processor.get_unit_location(2));
    const FILE_FILTER filter = processor.get_file_filter();
    EXPECT_EQ(filter.description, u"文本文件(*.txt)");
    EXPECT_EQ(filter.extension, u"txt");
}

TEST(TxtUnits, SourcesShareTheDocumentUnlessTheirBlanksChange) {
    auto processor = segmented_text("First sentence. Second  one\twith blanks.\nThird line.\n");
    std::vector<CTranslationRecord> records;
    ASSERT_EQ(processor->get_segments(records), 3u);
    const std::string_view document = processor->text;
    // Compares addresses, not contents: true when the source's bytes lie inside the processor's
    // own text. It may be called only while the processor exists, because document is just a view.
    const auto in_document = [document](const CSharedText& source) {
        return source.data() >= document.data() && source.data() + source.size() <= document.data() + document.size();
    };
    struct Case {
        const char* source;
        bool shared;
    };
    // The second sentence holds a double blank and a tab that become single spaces. The result
    // matches no run of bytes in the document and needs storage of its own, while the other two
    // can point into the text.
    const Case cases[] = {{"First sentence.", true}, {"Second one with blanks.", false}, {"Third line.", true}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].id, i + 1);
        EXPECT_EQ(records[i].source, cases[i].source);
        EXPECT_EQ(in_document(records[i].source), cases[i].shared);
    }
    // The records keep their sources after the processor is gone.
    processor.reset();
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(records[i].source, cases[i].source);
}

TEST(TxtDataFile, NewDocumentFromTriples) {
    // The order in a triple is note, target, source. Source and target are trimmed, and a triple
    // whose source is only blanks is dropped before ids are given, so the third triple gets id 2.
    auto file = new_text_data_file(english_support(), {{"note one", " target one ", "  source one\t"},
                                                       {"dropped", "dropped", " \r\n "},
                                                       {"", "", "source two"}});
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->records.size(), 2u);
    const CTranslationRecord& first = file->records[0];
    EXPECT_EQ(first.id, 1u);
    EXPECT_EQ(first.flags, 0u);
    EXPECT_EQ(first.source, "source one");
    EXPECT_EQ(first.target, "target one");
    EXPECT_EQ(first.note, "note one");
    EXPECT_EQ(file->records[1].id, 2u);
    EXPECT_EQ(file->records[1].source, "source two");
    EXPECT_EQ(file->records[1].target, "");
    // Indexed by id: slot 0 stays 0 because ids start at 1.
    EXPECT_EQ(file->used_ids, (std::vector<std::uint8_t>{0, 1, 1}));

    auto* processor = dynamic_cast<CTxtFormatProcessor*>(file->processor.get());
    ASSERT_NE(processor, nullptr);
    EXPECT_EQ(processor->owner, file.get());
    EXPECT_EQ(processor->format_id, FILE_FORMAT_TEXT);
    EXPECT_EQ(processor->options, 0u);
    // The text is made of the kept sources, each closed by a newline, so the second paragraph
    // starts at 10 + 1 = 11.
    EXPECT_EQ(processor->text, "source one\nsource two\n");
    EXPECT_EQ(processor->paragraphs, (std::vector<TEXT_PARAGRAPH>{{0, 10, {{0, 10}}}, {11, 21, {{0, 10}}}}));
    EXPECT_EQ(unit_texts(*processor), (std::vector<std::string>{"source one", "source two"}));

    // With no usable source the result is a null pointer, not a file without records, so callers
    // have to check for it.
    EXPECT_EQ(new_text_data_file(english_support(), {}), nullptr);
    EXPECT_EQ(new_text_data_file(english_support(), {{"a", "b", "  "}, {"c", "d", ""}}), nullptr);
}

}  // namespace
}  // namespace qelt
