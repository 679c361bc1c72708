/*
 * Tests the ways a plain text document leaves the processor: as an exported file, as clipboard
 * text and as a preview fragment. The export and clipboard tests segment a short text, give its
 * records translations through translated_file and compare the complete output, so spacing and
 * line breaks count as much as words. The preview tests need no records and check that element ids
 * and offsets in the page lead back to units.
 */
#include <gtest/gtest.h>

#include "formats/text/txt_format_processor.h"
#include "formats/text/txt_test_documents.h"
#include "project/data_file.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

using testing::chinese_support;
using testing::segmented_text;

// The tests compare these messages as whole strings. This one is expected when records and units
// do not match, the next when the target cannot be written.
constexpr char kDamagedError[] = "文件存在错误，无法导出译文。";
constexpr char kSaveError[] = "保存文件出错。";
// The three bytes of U+FEFF in UTF-8, expected in front of each exported file but not in clipboard
// text.
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// An empty target alone means untranslated; with RECORD_TARGET_IS_SOURCE it means that the
// translation equals the source.
struct TRANSLATION {
    std::string target;
    std::uint32_t flags = 0;
};

// A data file over the text with its units translated in order.
std::unique_ptr<CDataFile> translated_file(std::string_view text, const std::vector<TRANSLATION>& translations) {
    auto processor = segmented_text(text);
    auto file = std::make_unique<CDataFile>();
    // The records have to be filled before the processor is moved into the data file, as the local
    // pointer is empty afterwards.
    processor->get_segments(file->records);
    file->set_processor(std::move(processor));
    // A wrong count is reported here without ending the test, so the loop below is bounded by both
    // sizes.
    EXPECT_EQ(file->records.size(), translations.size());
    for (std::size_t i = 0; i < translations.size() && i < file->records.size(); ++i) {
        file->records[i].target = translations[i].target;
        file->records[i].flags = translations[i].flags;
    }
    return file;
}

// The prefix and suffix are empty unless given, and the bilingual cases depend on that: without
// them the expected text has a space between a sentence and its translation.
EXPORT_OPTIONS export_options(bool keep_source_when_empty, bool omit_identical, std::string prefix = {},
                              std::string suffix = {}) {
    EXPORT_OPTIONS options;
    options.keep_source_when_empty = keep_source_when_empty ? 1 : 0;
    options.omit_identical = omit_identical ? 1 : 0;
    options.translation_prefix = std::move(prefix);
    options.translation_suffix = std::move(suffix);
    return options;
}

TEST(TxtExport, TranslatedAndBilingualTexts) {
    constexpr char kOneLine[] = "It rains. It pours.\n";
    constexpr char kTwoSpaces[] = "It rains.  It pours.\n";
    constexpr char kTwoLines[] = "It rains.\nIt pours.\n";
    // Splits into four units. Indentation, the empty line and the missing final line break belong
    // to none of them, yet they must survive the export.
    constexpr char kIndented[] = "It rains. It pours.\n    Indented here.\n\nLast one.";
    constexpr char kThreeUnits[] = "It rains. It pours.\nLast one.\n";
    const std::vector<TRANSLATION> chinese = {{"下雨。"}, {"倾盆。"}};
    const std::vector<TRANSLATION> french = {{"Il pleut."}, {"Il verse."}};
    const std::vector<TRANSLATION> first_only = {{"下雨。"}, {""}};
    // Differs from first_only just in the flag. With keep_source_when_empty off, first_only leaves
    // the second line empty, while this one still yields "It pours."
    const std::vector<TRANSLATION> second_same = {{"下雨。"}, {"", RECORD_TARGET_IS_SOURCE}};
    const std::vector<TRANSLATION> french_second_same = {{"Il pleut."}, {"", RECORD_TARGET_IS_SOURCE}};
    const std::vector<TRANSLATION> all_four = {{"Il pleut."}, {"Il verse."}, {"Indenté ici."}, {"Dernier."}};
    const std::vector<TRANSLATION> first_of_three = {{"Il pleut."}, {""}, {""}};
    struct Case {
        const char* name;
        const char* text;
        std::vector<TRANSLATION> translations;
        EXPORT_OPTIONS options;
        int mode;
        std::string expected;  // behind the byte-order mark
    };
    // By sentence, "It rains." and "Il pleut." are joined by a space, but with the prefix "[" and
    // suffix "]" they become "It rains.[Il pleut.]", where the prefix takes the place of the
    // space. By paragraph, omit_identical drops a repeated paragraph only when none of it is
    // translated: "Il pleut. It pours." stays although its second half is source text, and the
    // second "Last one." goes.
    const Case cases[] = {
        {"the single space between sentences is dropped", kOneLine, chinese, export_options(true, false),
         EXPORT_TRANSLATION, "下雨。倾盆。\n"},
        {"two spaces between sentences stay", kTwoSpaces, chinese, export_options(true, false), EXPORT_TRANSLATION,
         "下雨。  倾盆。\n"},
        {"a space joins translations of spaced scripts", kOneLine, french, export_options(true, false),
         EXPORT_TRANSLATION, "Il pleut. Il verse.\n"},
        {"an empty translation keeps its source", kTwoLines, first_only, export_options(true, false),
         EXPORT_TRANSLATION, "下雨。\nIt pours.\n"},
        {"an empty translation is left out", kTwoLines, first_only, export_options(false, false), EXPORT_TRANSLATION,
         "下雨。\n\n"},
        {"a translation equal to its source", kTwoLines, second_same, export_options(false, false), EXPORT_TRANSLATION,
         "下雨。\nIt pours.\n"},
        {"by paragraph: indentation, empty line and a document ending in a sentence", kIndented, all_four,
         export_options(true, false), EXPORT_PARAGRAPH_BILINGUAL,
         "It rains. It pours.\nIl pleut. Il verse.\n    Indented here.\n    Indenté ici.\n\nLast one.Dernier."},
        {"by paragraph: the suffix follows the repeated line break", kTwoLines, chinese,
         export_options(true, false, "[", "#"), EXPORT_PARAGRAPH_BILINGUAL, "It rains.\n下雨。\n#It pours.\n倾盆。\n#"},
        {"by paragraph: an untranslated paragraph is omitted", kThreeUnits, first_of_three, export_options(true, true),
         EXPORT_PARAGRAPH_BILINGUAL, "It rains. It pours.\nIl pleut. It pours.\nLast one.\n"},
        {"by paragraph: an untranslated paragraph is repeated", kThreeUnits, first_of_three,
         export_options(true, false), EXPORT_PARAGRAPH_BILINGUAL,
         "It rains. It pours.\nIl pleut. It pours.\nLast one.\nLast one.\n"},
        {"by paragraph: untranslated units give nothing", kThreeUnits, first_of_three, export_options(false, false),
         EXPORT_PARAGRAPH_BILINGUAL, "It rains. It pours.\nIl pleut. \nLast one.\n\n"},
        {"by sentence", kIndented, all_four, export_options(true, false), EXPORT_SENTENCE_BILINGUAL,
         "It rains. Il pleut. It pours. Il verse.\n    Indented here. Indenté ici.\n\nLast one. Dernier."},
        {"by sentence with prefix and suffix", kOneLine, french, export_options(true, false, "[", "]"),
         EXPORT_SENTENCE_BILINGUAL, "It rains.[Il pleut.] It pours.[Il verse.]\n"},
        {"by sentence: omitted despite the flag", kOneLine, french_second_same, export_options(true, true),
         EXPORT_SENTENCE_BILINGUAL, "It rains. Il pleut. It pours.\n"},
        {"by sentence: the flag repeats the source", kOneLine, french_second_same, export_options(false, false),
         EXPORT_SENTENCE_BILINGUAL, "It rains. Il pleut. It pours. It pours.\n"},
        {"a malformed byte earlier in the document does not decide the spacing", "\xFF\nIt rains. It pours.\n",
         french, export_options(true, false), EXPORT_TRANSLATION,
         "\xFF\nIl pleut. Il verse.\n"},
        {"any other mode is by sentence", kOneLine, french, export_options(true, false), 7,
         "It rains. Il pleut. It pours. Il verse.\n"},
    };
    testing::TempDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = translated_file(c.text, c.translations);
        // All cases write to the same path, so each export also has to replace the longer or
        // shorter file of the case before.
        const std::filesystem::path target = folder / "out.txt";
        EXPECT_EQ(file->processor->export_file_ex(target, c.options, c.mode), "");
        // The comparison is on bytes, so a changed line ending or a lost malformed byte fails as
        // well.
        EXPECT_EQ(testing::read_file_bytes(target), kByteOrderMark + c.expected);
    }
}

// The call without a mode gives the same text as EXPORT_TRANSLATION: the translations alone,
// joined by a space.
TEST(TxtExport, ExportFileWritesTheTranslation) {
    testing::TempDir folder;
    auto file = translated_file("It rains. It pours.\n", {{"Il pleut."}, {"Il verse."}});
    EXPECT_EQ(file->processor->export_file(folder / "out.txt", export_options(true, true)), "");
    EXPECT_EQ(testing::read_file_bytes(folder / "out.txt"), std::string(kByteOrderMark) + "Il pleut. Il verse.\n");
}

TEST(TxtExport, RecordsThatDoNotMatchTheUnitsLeaveTheTargetAlone) {
    testing::TempDir folder;
    const std::filesystem::path target = folder / "out.txt";
    // Stands for a file the user already has; its content must come through each refused export
    // unchanged.
    testing::write_file_bytes(target, "the user's file");
    auto file = translated_file("It rains. It pours.\n", {{"Il pleut."}, {"Il verse."}});
    // One record is left for two units, so no mode can pair them up.
    file->records.pop_back();
    for (const int mode : {EXPORT_TRANSLATION, EXPORT_PARAGRAPH_BILINGUAL, EXPORT_SENTENCE_BILINGUAL}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(file->processor->export_file_ex(target, export_options(true, false), mode), kDamagedError);
        EXPECT_EQ(testing::read_file_bytes(target), "the user's file");
    }
    // Filled beforehand, so that a call which clears the text before it fails would be noticed.
    std::u16string clipboard = u"kept";
    EXPECT_EQ(file->processor->copy_translation_to_clipboard(file->records, export_options(true, true), clipboard),
              kDamagedError);
    EXPECT_EQ(clipboard, u"kept");

    // A processor without a data file has no records for its units.
    auto alone = segmented_text("It rains.\n");
    EXPECT_EQ(alone->export_file(target, export_options(true, true)), kDamagedError);
}

TEST(TxtExport, UnwritableTarget) {
    testing::TempDir folder;
    auto file = translated_file("It rains.\n", {{"Il pleut."}});
    // The folder "missing" is never created, so the file cannot be opened for writing.
    EXPECT_EQ(file->processor->export_file(folder / "missing" / "out.txt", export_options(true, true)), kSaveError);
}

TEST(TxtClipboard, TranslationGoesOutWithoutByteOrderMark) {
    auto file = translated_file("It rains.\nIt pours.\n", {{"下雨。"}, {""}});
    std::u16string clipboard;
    // The second unit has no translation, so the first option decides its line: the source when
    // on, an empty line when off. The line break after it stays either way.
    EXPECT_EQ(file->processor->copy_translation_to_clipboard(file->records, export_options(true, true), clipboard), "");
    EXPECT_EQ(clipboard, u"下雨。\nIt pours.\n");
    EXPECT_EQ(file->processor->copy_translation_to_clipboard(file->records, export_options(false, true), clipboard), "");
    EXPECT_EQ(clipboard, u"下雨。\n\n");
}

// Two sentences on a line, a CR LF, and an indented line with markup characters.
constexpr char kPreviewText[] = "It rains. It pours.\r\n  Next \"line\" <&>.\n";
// Each id is the position where the unit starts in the source. "It rains." takes 0 to 8 and a
// space 9, so the second unit is s_10; that ends at 18, CR LF and two indenting spaces fill 19 to
// 22, and the third is s_23. CR LF gives a single line break, and spaces outside the spans become
// &nbsp; so that the browser does not collapse them.
constexpr char kPreviewFragment[] =
    "<span id='s_0'>It rains.</span>&nbsp;<span id='s_10'>It pours.</span><br/>&nbsp;&nbsp;"
    "<span id='s_23'>Next &quot;line&quot; &lt;&amp;&gt;.</span><br/>";

TEST(TxtPreview, FragmentAndElementIds) {
    auto plain = segmented_text(kPreviewText);
    EXPECT_EQ(plain->get_preview_html(0), kPreviewFragment);
    // Keeping the format adds only the PRE element around the fragment; ids and escapes stay the
    // same.
    auto preformatted = segmented_text(kPreviewText, IMPORT_KEEP_FORMAT);
    EXPECT_EQ(preformatted->get_preview_html(0), std::string("<PRE>") + kPreviewFragment + "</PRE>");

    EXPECT_EQ(plain->get_unit_element_id(0), "s_0");
    EXPECT_EQ(plain->get_unit_element_id(1), "s_10");
    EXPECT_EQ(plain->get_unit_element_id(2), "s_23");
    // The text has three units, so index 3 is past the end and gives an empty id.
    EXPECT_EQ(plain->get_unit_element_id(3), "");

    // Ideographic spaces left out of the spans show between their elements.
    auto chinese = segmented_text("\u3000第一句。\u3000第二句。", 0, chinese_support());
    // Ids count UTF-8 bytes: the ideographic space takes 3, the four characters of the first
    // sentence 12 and the next space 3, which puts the second sentence at 18.
    EXPECT_EQ(chinese->get_preview_html(0),
              "\u3000<span id='s_3'>第一句。</span>\u3000<span id='s_18'>第二句。</span>");
}

TEST(TxtPreview, FindUnitAtAPlaceOfThePage) {
    auto plain = segmented_text(kPreviewText);
    // Each sentence of the first line has three characters in nine bytes, so the units start at 0,
    // 9 and, behind CR LF, at 20.
    auto chinese = segmented_text("你好。再见。\r\n下一行。", 0, chinese_support());
    struct Case {
        // Points at one of the two processors above, which outlive the table.
        const CTxtFormatProcessor* processor;
        const char* element;
        std::size_t offset;
        int unit;
    };
    // An offset must fall on a character of the unit: "It rains." has nine, so 8 is found and 9 is
    // not. In s_23 an escaped character counts once, which makes 15 the full stop. An id must name
    // the exact start of a unit, so s_5, inside the first one, finds nothing. 4294967296 is 2 to
    // the power of 32 and would turn into 0, a real unit, if the number were cut to 32 bits.
    const Case cases[] = {
        {plain.get(), "s_0", 0, 0},      {plain.get(), "s_0", 8, 0},    {plain.get(), "s_0", 9, -1},
        {plain.get(), "s_10", 0, 1},     {plain.get(), "s_23", 15, 2},  {plain.get(), "s_23", 16, -1},
        {plain.get(), "s_5", 0, -1},     {plain.get(), "s_99", 0, -1},  {plain.get(), "s_", 0, -1},
        {plain.get(), "s_1x", 0, -1},    {plain.get(), "r0", 0, -1},    {plain.get(), "s_4294967296", 0, -1},
        // Offsets count characters, as the page does.
        {chinese.get(), "s_0", 2, 0},    {chinese.get(), "s_0", 3, -1}, {chinese.get(), "s_9", 1, 1},
        {chinese.get(), "s_20", 3, 2},   {chinese.get(), "s_20", 4, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.element) + ":" + std::to_string(c.offset));
        EXPECT_EQ(c.processor->find_unit_at(c.element, c.offset), c.unit);
    }
}

}  // namespace
}  // namespace qelt
