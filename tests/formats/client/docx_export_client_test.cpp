// Exported Word documents as a real word processor reads them: LibreOffice converts every export
// and its original to flat OpenDocument text in one run, and the text of each export must hold
// every translation and none of the source sentences that the translations replaced. A source
// sentence may still show where the original repeats it outside any unit (a table of contents
// in a content control), so the original's text says how often it may stay. Beyond the text, the
// export shows each note, frame and field of the original once, keeps the underlined and raised
// text underlined and raised, and shows no text behind a translated paragraph's translation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "formats/word/docx_format_processor.h"
#include "formats/word/docx_test_documents.h"
#include "office/xml_document.h"
#include "office/xml_text.h"
#include "office/xml_writer.h"
#include "testing/libreoffice.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

// Documents written by LibreOffice, python-docx and other writers (see the SOURCES.md files).
// Between them they hold tables, lists, headers, footers, footnotes, text boxes and hyperlinks.
const char* const documents[] = {
    "office/word/lo-features.docx",
    "office/word/lo-links.docx",
    "office/word/pydocx-sections.docx",
    "office/word/pydocx-links.docx",
    "office/word/corpus/pydocx-test.docx",
    "office/word/corpus/mammoth-tables.docx",
    "office/word/corpus/mammoth-footnotes.docx",
    "office/word/corpus/mammoth-text-box.docx",
    "office/word/corpus/mammoth-simple-list.docx",
    "office/word/corpus/mammoth-footnote-hyperlink.docx",
    // The smallest documents that show what an export must keep (made by make_documents.py there).
    "office/word/fidelity/footnote-inside-sentence.docx",
    "office/word/fidelity/drawing-inside-sentence.docx",
    "office/word/fidelity/hyperlink-after-space.docx",
    "office/word/fidelity/simple-field.docx",
    "office/word/fidelity/underline-single.docx",
    "office/word/fidelity/character-style-and-font.docx",
    "office/word/fidelity/bookmark-range.docx",
    "office/word/fidelity/tracked-insertion.docx",
    "office/word/fidelity/inline-content-control.docx",
    "office/word/fidelity/block-content-control.docx",
};

bool is_object_code(TAG_CODE code) { return (code & TAG_ELEMENT_BIT) != 0; }

// Every run of white space becomes one space, and the ends are trimmed.
std::string collapse_spaces(std::string_view text) {
    std::string out;
    bool space = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool no_break_space = c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0';
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || no_break_space) {
            space = true;
            i += no_break_space ? 1 : 0;
            continue;
        }
        if (space && !out.empty())
            out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// The stretches of a text between the objects its codes place: a reader shows footnote marks,
// pictures and field results there, so only the stretches come out as they are.
std::vector<std::string> stretches(std::string_view text, const std::vector<TAG_CODE>& codes) {
    std::vector<std::string> out;
    std::size_t from = 0;
    const auto add = [&](std::size_t to) {
        std::string stretch = collapse_spaces(text.substr(from, to - from));
        if (!stretch.empty())
            out.push_back(std::move(stretch));
        from = to;
    };
    for (const TAG_CODE code : codes)
        if (is_object_code(code) && tag_offset(code) >= from && tag_offset(code) <= text.size())
            add(tag_offset(code));
    add(text.size());
    return out;
}

// Each ASCII letter moved 13 places in the alphabet.
std::string rotated(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            const char base = c >= 'a' ? 'a' : 'A';
            out += static_cast<char>(base + (c - base + 13) % 26);
        } else {
            out += c;
        }
    }
    return out;
}

// A translation that shares no word with its source: its letters rotated and the unit's number
// in front; the codes move with the text.
void translate(CTranslationRecord& record, const std::string& source, const std::vector<TAG_CODE>& codes, int unit) {
    const std::string prefix = "译" + std::to_string(unit) + " ";
    record.target = prefix + rotated(source);
    record.target_tags.clear();
    for (const TAG_CODE code : codes)
        record.target_tags.push_back(tag_with_offset(code, tag_offset(code) + static_cast<std::uint32_t>(prefix.size())));
}

int ascii_letters(std::string_view text) {
    int letters = 0;
    for (const char c : text)
        letters += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ? 1 : 0;
    return letters;
}

// What the reader shows of a document, one line per paragraph. Notes, frames and text boxes
// inside a paragraph become lines of their own, so that the paragraph's text stays together.
// Text that a tracked change deletes is not shown.
class CShownText {
public:
    // `bytes` are those the tree was parsed from; they give back the blanks the parser trimmed.
    CShownText(const XML_NODE& root, std::string_view bytes) : bytes_(bytes) {
        collect_deletions(root);
        walk(root, nullptr);
    }
    const std::string& text() const { return text_; }
    // The addresses of the document's links, in order.
    const std::vector<std::string>& links() const { return links_; }

private:
    void collect_deletions(const XML_NODE& node) {
        if (node.name == "text:changed-region" && find_xml_child(node, "text:deletion") != nullptr)
            if (const XML_ATTRIBUTE* id = find_xml_attribute(node, "text:id"))
                deletions_.insert(std::string(id->value));
        for (const XML_NODE& child : node.children)
            collect_deletions(child);
    }

    // True for the start or end mark of a deleted stretch.
    bool is_deletion_mark(const XML_NODE& node, std::string_view name) const {
        const XML_ATTRIBUTE* id = node.name == name ? find_xml_attribute(node, "text:change-id") : nullptr;
        return id != nullptr && deletions_.contains(std::string(id->value));
    }

    void walk(const XML_NODE& node, std::string* line) {
        if (node.kind != XML_NODE_KIND::element) {
            if (line != nullptr && !deleted_)
                *line += decode_xml_string(text_with_surrounding_blanks(node.name, bytes_), true);
            return;
        }
        if (node.name == "text:tracked-changes")
            return;
        if (is_deletion_mark(node, "text:change-start"))
            deleted_ = true;
        if (is_deletion_mark(node, "text:change-end"))
            deleted_ = false;
        if (node.name == "text:p" || node.name == "text:h") {
            std::string own;
            walk_children(node, &own);
            text_ += collapse_spaces(own) + "\n";
            return;
        }
        if (line != nullptr && (node.name == "text:s" || node.name == "text:tab" || node.name == "text:line-break")) {
            *line += ' ';
            return;
        }
        if (node.name == "text:a")
            if (const XML_ATTRIBUTE* address = find_xml_attribute(node, "xlink:href"))
                links_.push_back(decode_xml_string(address->value, true));
        const bool inline_element =
            (node.name.starts_with("text:") && node.name != "text:note") || node.name == "loext:content-control";
        walk_children(node, inline_element ? line : nullptr);
    }

    void walk_children(const XML_NODE& node, std::string* line) {
        for (const XML_NODE& child : node.children)
            walk(child, line);
    }

    std::string_view bytes_;
    std::string text_;
    std::vector<std::string> links_;
    std::set<std::string> deletions_;  // ids of the changes that delete text
    bool deleted_ = false;             // inside a deleted stretch
};

// What the reader shows beside the text: how many notes, frames and fields the document holds,
// and which texts it shows underlined and raised (through the styles of spans and links, with
// their parent styles).
class CShownFormatting {
public:
    // `bytes` are those the tree was parsed from; they give back the blanks the parser trimmed.
    CShownFormatting(const XML_NODE& root, std::string_view bytes) : bytes_(bytes) {
        collect_styles(root);
        walk(root, false, false);
    }
    const std::map<std::string, int>& counts() const { return counts_; }
    const std::vector<std::string>& underlined() const { return underlined_; }
    const std::vector<std::string>& raised() const { return raised_; }

private:
    struct TEXT_STYLE {
        std::string parent;
        std::optional<bool> underline;
        std::optional<bool> raised;
    };

    static bool is_counted(std::string_view name) {
        static const std::set<std::string_view> names{
            "text:note",       "draw:frame",        "text:date",  "text:time",         "text:page-number",
            "text:page-count", "text:sequence",     "text:title", "text:bookmark-ref", "text:author-name",
            "text:file-name",  "text:user-defined", "text:chapter"};
        return names.contains(name);
    }

    void collect_styles(const XML_NODE& node) {
        if (node.name == "style:style") {
            const XML_ATTRIBUTE* name = find_xml_attribute(node, "style:name");
            const XML_ATTRIBUTE* parent = find_xml_attribute(node, "style:parent-style-name");
            TEXT_STYLE& style = styles_[name != nullptr ? decode_xml_string(name->value, true) : ""];
            if (parent != nullptr)
                style.parent = decode_xml_string(parent->value, true);
            if (const XML_NODE* properties = find_xml_child(node, "style:text-properties")) {
                if (const XML_ATTRIBUTE* underline = find_xml_attribute(*properties, "style:text-underline-style"))
                    style.underline = underline->value != "none";
                if (const XML_ATTRIBUTE* position = find_xml_attribute(*properties, "style:text-position"))
                    style.raised = position->value.starts_with("super");
            }
        }
        for (const XML_NODE& child : node.children)
            collect_styles(child);
    }

    // A property of a style, looked up through its parents.
    bool style_has(std::string_view name, std::optional<bool> TEXT_STYLE::*property) const {
        for (int depth = 0; depth < 32; ++depth) {
            const auto style = styles_.find(std::string(name));
            if (style == styles_.end())
                return false;
            if (style->second.*property)
                return *(style->second.*property);
            name = style->second.parent;
        }
        return false;
    }

    void walk(const XML_NODE& node, bool underline, bool raised) {
        if (!node.is_element())
            return;
        if (is_counted(node.name))
            ++counts_[std::string(node.name)];
        if (node.name == "text:span" || node.name == "text:a") {
            if (const XML_ATTRIBUTE* style = find_xml_attribute(node, "text:style-name")) {
                const std::string name = decode_xml_string(style->value, true);
                const bool own_underline = style_has(name, &TEXT_STYLE::underline);
                const bool own_raised = style_has(name, &TEXT_STYLE::raised);
                if (own_underline && !underline)
                    underlined_.push_back(shown_words(node));
                if (own_raised && !raised)
                    raised_.push_back(shown_words(node));
                underline = underline || own_underline;
                raised = raised || own_raised;
            }
        }
        if (node.name == "text:note")
            return walk_children(node, false, false);
        walk_children(node, underline, raised);
    }

    void walk_children(const XML_NODE& node, bool underline, bool raised) {
        for (const XML_NODE& child : node.children)
            walk(child, underline, raised);
    }

    // The text of an element without its notes, blanks collapsed.
    std::string shown_words(const XML_NODE& node) const {
        std::string text;
        append_text(node, text);
        return collapse_spaces(text);
    }

    void append_text(const XML_NODE& node, std::string& text) const {
        if (node.kind == XML_NODE_KIND::text) {
            text += decode_xml_string(text_with_surrounding_blanks(node.name, bytes_), true);
            return;
        }
        if (node.name == "text:note")
            return;
        if (node.name == "text:s" || node.name == "text:tab")
            text += ' ';
        for (const XML_NODE& child : node.children)
            append_text(child, text);
    }

    std::string_view bytes_;
    std::map<std::string, TEXT_STYLE> styles_;
    std::map<std::string, int> counts_;
    std::vector<std::string> underlined_;
    std::vector<std::string> raised_;
};

// True when the text holds a word of three or more ASCII letters.
bool has_word(std::string_view text) {
    int run = 0;
    for (const char c : text) {
        run = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ? run + 1 : 0;
        if (run >= 3)
            return true;
    }
    return false;
}

// Every text of `shown` (of the original) rotated is part of some text of `exported`.
void expect_each_rotated_in(const std::vector<std::string>& shown, const std::vector<std::string>& exported,
                            std::string_view what) {
    for (const std::string& text : shown) {
        const std::string expected = rotated(text);
        EXPECT_TRUE(std::any_of(exported.begin(), exported.end(),
                                [&](const std::string& candidate) { return candidate.find(expected) != std::string::npos; }))
            << what << ": " << expected;
    }
}

// The text behind the last translation that a paragraph line shows, for lines that show one.
std::vector<std::string> texts_behind_translations(const std::string& shown, const std::vector<std::string>& translations) {
    std::vector<std::string> tails;
    std::size_t line_start = 0;
    while (line_start < shown.size()) {
        const std::size_t line_end = std::min(shown.find('\n', line_start), shown.size());
        const std::string_view line = std::string_view(shown).substr(line_start, line_end - line_start);
        std::size_t behind = std::string_view::npos;
        for (const std::string& translation : translations)
            for (std::size_t at = line.find(translation); at != std::string_view::npos;
                 at = line.find(translation, at + 1))
                behind = behind == std::string_view::npos ? at + translation.size()
                                                          : std::max(behind, at + translation.size());
        if (behind != std::string_view::npos)
            tails.emplace_back(line.substr(behind));
        line_start = line_end + 1;
    }
    return tails;
}

std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

std::size_t occurrences(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The text and links LibreOffice shows of a converted document.
CShownText shown_text(const std::filesystem::path& converted, std::string& bytes) {
    bytes = testing::read_file_bytes(converted);
    CXmlDocument tree;
    EXPECT_TRUE(tree.parse(bytes)) << converted;
    return CShownText(tree.root(), bytes);
}

struct EXPECTED_TEXT {
    std::filesystem::path original;          // converted
    std::filesystem::path exported;          // converted
    std::vector<std::string> translations;  // stretches that must be shown
    std::vector<std::string> sources;       // stretches of the units' source texts
};

TEST(DocxExportClient, LibreOfficeShowsEveryTranslationAndNoReplacedSource) {
    testing::TempDir work;
    testing::CFullStopSplitter splitter(true);
    std::vector<EXPECTED_TEXT> expected;
    std::string converted_files;
    for (const char* file : documents) {
        SCOPED_TRACE(file);
        CDocxFormatProcessor processor(&splitter);
        std::uint32_t options = 0;
        ASSERT_EQ(processor.open_file(testing::test_data_dir() / file, options), "");
        std::vector<CTranslationRecord> records;
        processor.get_segments(records);
        EXPECTED_TEXT& document = expected.emplace_back();
        for (int unit = 0; unit < static_cast<int>(records.size()); ++unit) {
            std::vector<TAG_CODE> codes;
            processor.get_unit_tags(codes, unit);
            const std::string source = processor.get_unit_text(unit);
            translate(records[unit], source, codes, unit);
            for (std::string& stretch : stretches(records[unit].target, records[unit].target_tags))
                document.translations.push_back(std::move(stretch));
            for (std::string& stretch : stretches(source, codes))
                if (ascii_letters(stretch) >= 3)
                    document.sources.push_back(std::move(stretch));
        }
        const std::string name = std::to_string(expected.size()) + "-" + std::filesystem::path(file).stem().string();
        const std::filesystem::path out = work / (name + ".docx");
        ASSERT_EQ(processor.export_records(out, records, {}, EXPORT_TRANSLATION), "");
        const std::filesystem::path original = work / (name + "-original.docx");
        std::filesystem::copy_file(testing::test_data_dir() / file, original);
        document.exported = work / "converted" / (name + ".fodt");
        document.original = work / "converted" / (name + "-original.fodt");
        converted_files += " " + quoted(out) + " " + quoted(original);
    }

    // One run for all documents, with a profile of its own.
    ASSERT_TRUE(testing::run_libreoffice(work.path(), "--convert-to fodt --outdir " + quoted(work / "converted") + converted_files));

    for (const EXPECTED_TEXT& document : expected) {
        SCOPED_TRACE(document.exported.string());
        std::string exported_bytes;
        std::string original_bytes;
        const CShownText exported = shown_text(document.exported, exported_bytes);
        const CShownText original = shown_text(document.original, original_bytes);
        EXPECT_FALSE(document.translations.empty());
        for (const std::string& translation : document.translations)
            EXPECT_NE(exported.text().find(translation), std::string::npos) << translation;
        for (const std::string& source : document.sources) {
            std::size_t replaced = 0;
            for (const std::string& unit : document.sources)
                replaced += occurrences(unit, source);
            const std::size_t before = occurrences(original.text(), source);
            EXPECT_GT(before, 0u) << source;
            EXPECT_LE(occurrences(exported.text(), source), before - std::min(before, replaced)) << source;
        }
        // The translations keep their link codes, so every link is rebuilt with its address.
        EXPECT_EQ(exported.links(), original.links());
        // Objects the translations carry are shown once; formatting stays with its text.
        CXmlDocument original_tree;
        CXmlDocument exported_tree;
        ASSERT_TRUE(original_tree.parse(original_bytes));
        ASSERT_TRUE(exported_tree.parse(exported_bytes));
        const CShownFormatting original_formatting(original_tree.root(), original_bytes);
        const CShownFormatting exported_formatting(exported_tree.root(), exported_bytes);
        EXPECT_EQ(exported_formatting.counts(), original_formatting.counts());
        expect_each_rotated_in(original_formatting.underlined(), exported_formatting.underlined(), "underlined");
        expect_each_rotated_in(original_formatting.raised(), exported_formatting.raised(), "raised");
        // Nothing of the original lands behind a translated paragraph's text.
        for (const std::string& tail : texts_behind_translations(exported.text(), document.translations))
            EXPECT_FALSE(has_word(tail)) << tail;
    }
}

// The text a reader selects when it follows a link to the bookmark: what stands between the
// bookmark's start and end marks, and whether a link to it is there.
struct BOOKMARK_VIEW {
    std::string held;
    bool linked = false;
    bool started = false;
    bool ended = false;
};

void read_bookmark(const XML_NODE& node, std::string_view bytes, std::string_view name, BOOKMARK_VIEW& view) {
    const auto names = [&](std::string_view element) {
        const XML_ATTRIBUTE* attribute = node.name == element ? find_xml_attribute(node, "text:name") : nullptr;
        return attribute != nullptr && attribute->value == name;
    };
    const bool inside = view.started && !view.ended;
    if (node.kind != XML_NODE_KIND::element) {
        if (inside)
            view.held += decode_xml_string(text_with_surrounding_blanks(node.name, bytes), true);
        return;
    }
    if (names("text:bookmark-start"))
        view.started = true;
    if (names("text:bookmark-end"))
        view.ended = true;
    if (names("text:bookmark"))
        view.started = view.ended = true;
    if (inside && node.name == "text:s")
        view.held += ' ';
    if (node.name == "text:a")
        if (const XML_ATTRIBUTE* address = find_xml_attribute(node, "xlink:href"))
            view.linked = view.linked || decode_xml_string(address->value, true) == "#" + std::string(name);
    for (const XML_NODE& child : node.children)
        read_bookmark(child, bytes, name, view);
}

// A bookmark between the runs of a sentence, the target of a link in the next paragraph, holds
// the translation of the words it held and nothing of the words around them, whether the runs
// around it differ in formatting or not.
TEST(DocxExportClient, LinkToABookmarkInsideASentenceSelectsItsTranslatedWords) {
    struct CASE {
        const char* file;
        std::string held;                   // the words of the source that the bookmark holds
        std::vector<std::string> not_held;  // words that it must not hold
    };
    const CASE cases[] = {
        {"office/word/fidelity/marks-between-runs.docx", "bold", {"The", " words"}},
        {"office/word/fidelity/marks-same-formatting.docx", "bookmarked words", {"with", " and a", "point"}},
    };
    testing::TempDir work;
    testing::CFullStopSplitter splitter(true);
    std::string files;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        CDocxFormatProcessor processor(&splitter);
        std::uint32_t options = 0;
        ASSERT_EQ(processor.open_file(testing::test_data_dir() / cases[k].file, options), "");
        std::vector<CTranslationRecord> records;
        processor.get_segments(records);
        for (int unit = 0; unit < static_cast<int>(records.size()); ++unit) {
            std::vector<TAG_CODE> codes;
            processor.get_unit_tags(codes, unit);
            translate(records[unit], processor.get_unit_text(unit), codes, unit);
        }
        const std::filesystem::path out = work / ("bookmark-" + std::to_string(k) + ".docx");
        ASSERT_EQ(processor.export_records(out, records, {}, EXPORT_TRANSLATION), "");
        files += " " + quoted(out);
    }
    ASSERT_TRUE(testing::run_libreoffice(work.path(), "--convert-to fodt --outdir " + quoted(work / "converted") + files));
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].file);
        const std::string bytes =
            testing::read_file_bytes(work / "converted" / ("bookmark-" + std::to_string(k) + ".fodt"));
        CXmlDocument tree;
        ASSERT_TRUE(tree.parse(bytes));
        BOOKMARK_VIEW view;
        read_bookmark(tree.root(), bytes, "target", view);
        EXPECT_TRUE(view.linked);
        ASSERT_TRUE(view.started && view.ended);
        EXPECT_NE(view.held.find(rotated(cases[k].held)), std::string::npos) << view.held;
        for (const std::string& words : cases[k].not_held)
            EXPECT_EQ(view.held.find(rotated(words)), std::string::npos) << view.held;
    }
}

}  // namespace
}  // namespace qelt
