/*
 * Exports translated presentations and compares the written packages with what was opened. The
 * fixture builds a presentation from shapes, opens it and turns a list of coded texts into one
 * record per unit; the tests export these records and read the result back as a map of entry names
 * to contents. One test walks a table of paragraphs before and after, another checks that parts
 * without translations keep their contents, and the last that a failed export leaves an existing
 * target as it was. Units and records are matched by index, so the expected unit texts are
 * asserted before most exports.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "formats/word/docx_test_documents.h"
#include "formats/powerpoint/pptx_format_processor.h"
#include "formats/powerpoint/pptx_test_documents.h"
#include "base/zip_archive.h"

namespace qelt {
namespace {

using testing::pptx_run;
using testing::text_shape;

// The entries of a package by name.
std::map<std::string, std::string> package_entries(const std::filesystem::path& path) {
    CZipArchive archive;
    EXPECT_TRUE(open_zip_archive(archive, path));
    // The map compares names and unpacked contents; the order of the entries in the package plays
    // no part.
    std::map<std::string, std::string> entries;
    for (const ZIP_DIRECTORY_ENTRY& entry : archive.entries()) {
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(archive.read_entry(bytes, entry));
        entries[std::string(entry.name)] = std::string(bytes.begin(), bytes.end());
    }
    return entries;
}

// The paragraphs ("a:p" elements) of a part as written.
std::vector<std::string> paragraphs_of(std::string_view part) {
    std::vector<std::string> paragraphs;
    // The search text includes the ">", so "<a:pPr" does not match, and neither would a paragraph
    // with attributes. Each match needs its closing tag, whose 6 characters are added to the cut.
    for (std::size_t at = 0; (at = part.find("<a:p>", at)) != std::string_view::npos;) {
        const std::size_t end = part.find("</a:p>", at);
        paragraphs.emplace_back(part.substr(at, end + 6 - at));
        at = end;
    }
    return paragraphs;
}

// One row of the export table: what goes into the shape, how it must be split into units, and the
// paragraphs expected afterwards.
struct SlideExportCase {
    const char* name;
    std::vector<std::string> paragraphs;  // of one shape
    std::uint32_t options;
    std::vector<std::string> coded_sources;  // the units' texts with codes, checked first
    std::vector<std::string> targets;        // with codes in braces; empty: untranslated
    std::vector<std::string> written;        // the paragraphs of the rewritten slide
};

// An empty target keeps the unit's source, so "Two." translated alone gives "One. Zwei." in one
// run, with the blank between the units taken from the source. Style codes count the runs from 0:
// {s:2} in "Schräg{s:2} gerade" picks the third run's i="1", and the bold run vanishes because no
// text uses it. Text without a code takes the properties of the first run. A unit parted by a
// field goes whole before the field, and its later stretch is dropped.
const SlideExportCase export_cases[] = {
    {"only the second sentence translated keeps the first before it, with the blank",
     {pptx_run("One. Two.")},
     0,
     {"One.", "Two."},
     {"", "Zwei."},
     {"<a:p><a:r><a:t>One. Zwei.</a:t></a:r></a:p>"}},
    {"only the first sentence translated keeps the rest after it",
     {pptx_run("One. Two.", "lang=\"en\"")},
     0,
     {"One.", "Two."},
     {"Eins.", ""},
     {"<a:p><a:r><a:rPr lang=\"en\"/><a:t>Eins. Two.</a:t></a:r></a:p>"}},
    {"translated sentences keep the blanks between them",
     {pptx_run("One. ") + pptx_run("Two.  Three.")},
     0,
     {"One.", "Two.", "Three."},
     {"Eins.", "Zwei.", "Drei."},
     {"<a:p><a:r><a:t>Eins. </a:t></a:r><a:r><a:t>Zwei.  Drei.</a:t></a:r></a:p>"}},
    {"a code in the middle switches to the properties of the run it stands for",
     {pptx_run("Plain ", "b=\"0\"") + pptx_run("bold ", "b=\"1\"") + pptx_run("italic", "i=\"1\"")},
     IMPORT_BY_PARAGRAPH,
     {"Plain {s:1}bold {s:2}italic"},
     {"Schräg{s:2} gerade"},
     {"<a:p><a:r><a:rPr b=\"0\"/><a:t>Schräg</a:t></a:r><a:r><a:rPr i=\"1\"/><a:t> gerade</a:t></a:r></a:p>"}},
    {"a line feed gives a line break; one at the end an empty last run",
     {pptx_run("First."), pptx_run("Second.")},
     0,
     {"First.", "Second."},
     {"Erste\nZeile", "Zweite\n"},
     {"<a:p><a:r><a:t>Erste</a:t></a:r><a:br/><a:r><a:t>Zeile</a:t></a:r></a:p>",
      "<a:p><a:r><a:t>Zweite</a:t></a:r><a:br/><a:r><a:t></a:t></a:r></a:p>"}},
    {"special characters are escaped",
     {pptx_run("Text.")},
     0,
     {"Text."},
     {"a < b & \"c\" 'd' > e"},
     {"<a:p><a:r><a:t>a &lt; b &amp; &quot;c&quot; &apos;d&apos; &gt; e</a:t></a:r></a:p>"}},
    {"untranslated paragraphs of a rewritten slide keep blank runs",
     {pptx_run("Kept", "b=\"1\"") + pptx_run(" ") + pptx_run("as is", "i=\"1\""), pptx_run("Changed.")},
     IMPORT_BY_PARAGRAPH,
     {"Kept {s:1}as is", "Changed."},
     {"", "Geändert."},
     {"<a:p><a:r><a:rPr b=\"1\"/><a:t>Kept</a:t></a:r><a:r><a:t> </a:t></a:r><a:r><a:rPr i=\"1\"/><a:t>as "
      "is</a:t></a:r></a:p>",
      "<a:p><a:r><a:t>Geändert.</a:t></a:r></a:p>"}},
    {"a unit parted by a field is written once, at its first stretch",
     {pptx_run("Page ") + "<a:fld id=\"{1}\" type=\"slidenum\"><a:t>2</a:t></a:fld>" + pptx_run("of ten.")},
     0,
     {"Page of ten."},
     {"Seite von zehn."},
     {"<a:p><a:r><a:t>Seite von zehn.</a:t></a:r><a:fld id=\"{1}\" type=\"slidenum\"><a:t>2</a:t></a:fld></a:p>"}},
    {"a translation without codes takes the first run's properties",
     {"<a:pPr algn=\"ctr\"/>" + pptx_run("Red ", "sz=\"1800\"") + pptx_run("text.", "sz=\"2000\"") +
      "<a:endParaRPr sz=\"1800\"/>"},
     0,
     {"Red {s:1}text."},
     {"Roter Text."},
     {"<a:p><a:pPr algn=\"ctr\"/><a:r><a:rPr sz=\"1800\"/><a:t>Roter Text.</a:t></a:r><a:endParaRPr "
      "sz=\"1800\"/></a:p>"}},
};

// Holds what the processors of a test rely on. The splitter is handed over by address and outlives
// them, since the tests keep their processors in local variables that end before the fixture does.
class PptxExport : public ::testing::Test {
protected:
    // Each slide is a pair of shape markup for the slide itself and for its notes; an empty second
    // string stands for no notes text. A failure to open is reported here, but the processor is
    // returned all the same.
    std::unique_ptr<CPptxFormatProcessor> open(const std::vector<testing::PPTX_TEST_SLIDE>& slides,
                                               std::uint32_t options = 0) {
        bytes_ = testing::make_pptx(slides);
        std::string error;
        auto processor = testing::open_pptx(folder_, bytes_, error, options, &splitter_);
        EXPECT_EQ(error, "");
        return processor;
    }

    std::vector<CTranslationRecord> records(const CPptxFormatProcessor& processor,
                                            const std::vector<std::string>& targets) {
        // Sized by the units, so a short list leaves the remaining records untranslated and {}
        // gives an export without any translation. Targets beyond the last unit are ignored.
        std::vector<CTranslationRecord> out(processor.units.size());
        for (std::size_t i = 0; i < targets.size() && i < out.size(); ++i)
            testing::set_coded_target(out[i], targets[i]);
        return out;
    }

    testing::CFullStopSplitter splitter_{true};
    testing::TempDir folder_;
    std::string bytes_;
};

TEST_F(PptxExport, RewritesTranslatedParagraphs) {
    for (const SlideExportCase& c : export_cases) {
        SCOPED_TRACE(c.name);
        // The paragraphs form one shape on one slide, so the result is looked up in slide1.xml
        // below.
        const auto processor = open({{text_shape(c.paragraphs), ""}}, c.options);
        std::vector<std::string> coded;
        for (std::size_t i = 0; i < processor->units.size(); ++i)
            coded.push_back(testing::coded_unit_text(*processor, static_cast<int>(i)));
        // Stops the test when the units are not the expected ones, because the targets are
        // assigned by index and would otherwise land on other texts.
        ASSERT_EQ(coded, c.coded_sources);
        const std::filesystem::path target = folder_ / "exported.pptx";
        ASSERT_EQ(processor->export_records(target, records(*processor, c.targets)), "");
        const std::map<std::string, std::string> entries = package_entries(target);
        EXPECT_EQ(paragraphs_of(entries.at("ppt/slides/slide1.xml")), c.written);
        testing::expect_sound_package(target);
    }
}

TEST_F(PptxExport, OnlyPartsWithTranslationsChange) {
    // Units run slide by slide with the notes after their slide, so index 3, the only one
    // translated later, belongs to the notes of the second slide.
    const auto processor = open({{text_shape({pptx_run("Slide one.")}), text_shape({pptx_run("Notes one.")})},
                                 {text_shape({pptx_run("Slide two.")}), text_shape({pptx_run("Notes two.")})}});
    ASSERT_EQ(testing::unit_texts(*processor),
              (std::vector<std::string>{"Slide one.", "Notes one.", "Slide two.", "Notes two."}));
    const std::filesystem::path original = folder_ / "presentation.pptx";
    // Taken now as the state to compare with, before folder_ is used again to open the exported
    // file.
    const std::map<std::string, std::string> before = package_entries(original);

    // With no translation at all, each entry must have the same name and contents as in the source
    // package.
    const std::filesystem::path untouched = folder_ / "untouched.pptx";
    ASSERT_EQ(processor->export_records(untouched, records(*processor, {})), "");
    EXPECT_EQ(package_entries(untouched), before);

    const std::filesystem::path target = folder_ / "notes.pptx";
    ASSERT_EQ(processor->export_records(target, records(*processor, {"", "", "", "Notizen zwei."})), "");
    std::map<std::string, std::string> after = package_entries(target);
    EXPECT_EQ(paragraphs_of(after.at("ppt/notesSlides/notesSlide2.xml")),
              (std::vector<std::string>{"<a:p><a:r><a:t>Notizen zwei.</a:t></a:r></a:p>"}));
    // The one translated part is taken out of both maps; what is left must be equal, which also
    // shows that no entry was added or lost.
    after.erase("ppt/notesSlides/notesSlide2.xml");
    std::map<std::string, std::string> others = before;
    others.erase("ppt/notesSlides/notesSlide2.xml");
    EXPECT_EQ(after, others);
    testing::expect_sound_package(target);

    // Reading the export again gives the translations as the units' texts.
    std::string error;
    const auto reread = testing::open_pptx(folder_, testing::read_file_bytes(target), error, 0, &splitter_);
    ASSERT_EQ(error, "");
    EXPECT_EQ(testing::unit_texts(*reread),
              (std::vector<std::string>{"Slide one.", "Notes one.", "Slide two.", "Notizen zwei."}));
}

TEST_F(PptxExport, FailuresWriteNothing) {
    const auto processor = open({{text_shape({pptx_run("Text.")}), ""}});
    const std::filesystem::path target = folder_ / "existing.pptx";
    // The target already holds content, so a failure that had begun to write the file would show
    // in the comparisons below.
    testing::write_file_bytes(target, "old content");
    // Both bilingual layouts are refused with the same message, and the existing file is checked
    // before the next kind of failure is tried.
    EXPECT_EQ(processor->export_file_ex(target, EXPORT_OPTIONS{}, EXPORT_PARAGRAPH_BILINGUAL), "无法导出文件。");
    EXPECT_EQ(processor->export_file_ex(target, EXPORT_OPTIONS{}, EXPORT_SENTENCE_BILINGUAL), "无法导出文件。");
    EXPECT_EQ(testing::read_file_bytes(target), "old content");
    // No data file owns this processor, so there are no records to export.
    EXPECT_EQ(processor->export_file(target, EXPORT_OPTIONS{}), "无法导出文件。");
    // Here the records are usable but the target's folder does not exist, so the message is the
    // one for saving.
    EXPECT_EQ(processor->export_records(folder_ / "no such folder" / "out.pptx", records(*processor, {"Satz."})),
              "保存文件出错。");
    EXPECT_EQ(testing::read_file_bytes(target), "old content");
}

}  // namespace
}  // namespace qelt
