/*
 * Builds word-processing documents in memory for the tests, opens them, and turns what a processor
 * gives back into strings that are easy to compare. Fragments from run_xml and paragraph_xml go
 * into a DOCX_PARTS, make_docx wraps them as a stored zip, and open_docx writes the bytes to a
 * file and opens it. coded_text and set_coded_target work in opposite directions between a text
 * with its codes and one string with the codes in braces. The XML builders insert their arguments
 * as they are, so a caller must escape markup characters in text.
 */
#include "formats/word/docx_test_documents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "testing/stored_zip.h"

namespace qelt::testing {

// Sentence starts are byte offsets, the first being 0 for a text that isn't empty. With blanks
// skipped, "One. Two." gives 0 and 5; without, 0 and 4. A full stop at the very end starts
// nothing, as the loop stops one byte short of it.
size_t CFullStopSplitter::split_sentences(std::vector<size_t>& starts, std::string_view text,
                                          bool /*break_at_line_breaks*/) const {
    starts.clear();
    if (text.empty())
        return 0;
    starts.push_back(0);
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '.' && text[i] != '\r')
            continue;
        std::size_t start = i + 1;
        while (skip_blanks_ && start < text.size() && text[start] == ' ')
            ++start;
        if (start < text.size())
            starts.push_back(start);
        // The loop's increment brings i back to start, so the first byte of the next sentence is
        // examined as well.
        i = start - 1;
    }
    return starts.size();
}

CFullStopSplitter& full_stop_splitter() {
    static CFullStopSplitter splitter;
    return splitter;
}

std::string run_xml(std::string_view text, std::string_view properties) {
    std::string xml = "<w:r>";
    if (!properties.empty())
        xml += "<w:rPr>" + std::string(properties) + "</w:rPr>";
    // Without xml:space an XML consumer may drop the blanks at the ends of the text, on which
    // tests with a sentence spread over several runs depend.
    return xml + "<w:t xml:space=\"preserve\">" + std::string(text) + "</w:t></w:r>";
}

// The strings in runs may hold other elements as well, such as bookmarks, fields or links; they
// are joined in order after the properties, which have to come first in a paragraph.
std::string paragraph_xml(const std::vector<std::string>& runs, std::string_view properties) {
    std::string xml = "<w:p>";
    if (!properties.empty())
        xml += "<w:pPr>" + std::string(properties) + "</w:pPr>";
    for (const std::string& run : runs)
        xml += run;
    return xml + "</w:p>";
}

namespace {

// The prefixes of the main namespaces and of those that drawings, pictures, shapes and
// alternate content use, as a word processor declares them.
constexpr char kNamespaces[] =
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\""
    " xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\""
    " xmlns:v=\"urn:schemas-microsoft-com:vml\""
    " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"";

std::string relationship(std::string_view id, std::string_view kind, std::string_view target) {
    return "<Relationship Id=\"" + std::string(id) +
           "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + std::string(kind) +
           "\" Target=\"" + std::string(target) + "\"/>";
}

std::string relationships(std::string_view items) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
           std::string(items) + "</Relationships>";
}

}  // namespace

std::string hyperlink_xml(std::string_view id, const std::vector<std::string>& runs) {
    std::string xml = "<w:hyperlink r:id=\"" + std::string(id) + "\" w:history=\"1\">";
    for (const std::string& run : runs)
        xml += run;
    return xml + "</w:hyperlink>";
}

std::string hyperlink_relationship(std::string_view id, std::string_view address) {
    return "<Relationship Id=\"" + std::string(id) +
           "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" Target=\"" +
           std::string(address) + "\" TargetMode=\"External\"/>";
}

// An optional part needs a content type, a relationship and a zip entry, so the three lists grow
// together; an empty string leaves out the footnotes, styles, numbering or theme. The content
// types and the body are complete only after the loops, which is why the fixed entries are put in
// near the end.
std::string make_docx(const DOCX_PARTS& parts) {
    std::string types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>";
    // The caller's relationships come first and must not use the ids given out below: rIdF, rIdS,
    // rIdN, rIdT, and rIdH or rIdR with a number.
    std::string main_relationships = parts.relationships;
    std::string section = "<w:sectPr>";
    std::vector<std::pair<std::string, std::string>> entries;
    for (std::size_t i = 0; i < parts.headers.size(); ++i) {
        const std::string name = "header" + std::to_string(i + 1) + ".xml";
        const std::string id = "rIdH" + std::to_string(i + 1);
        types += "<Override PartName=\"/word/" + name +
                 "\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>";
        main_relationships += relationship(id, "header", name);
        entries.emplace_back("word/" + name, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:hdr" +
                                                 std::string(kNamespaces) + ">" + parts.headers[i] + "</w:hdr>");
    }
    if (!parts.footnotes.empty()) {
        types += "<Override PartName=\"/word/footnotes.xml\" "
                 "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml\"/>";
        main_relationships += relationship("rIdF", "footnotes", "footnotes.xml");
        entries.emplace_back("word/footnotes.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<w:footnotes" +
                                                       std::string(kNamespaces) + ">" + parts.footnotes +
                                                       "</w:footnotes>");
    }
    const auto add_related_part = [&](const std::string& content, std::string_view kind, const std::string& name,
                                      std::string_view root, std::string_view namespaces, const std::string& id) {
        types += "<Override PartName=\"/word/" + name +
                 "\" ContentType=\"application/vnd.openxmlformats-officedocument." + std::string(kind) + "+xml\"/>";
        // The relationship type is what follows the last dot: wordprocessingml.footer gives
        // footer. The kind "theme" has no dot, so rfind returns npos, adding 1 wraps to 0, and the
        // whole word is used.
        main_relationships += relationship(id, kind.substr(kind.rfind('.') + 1), name);
        entries.emplace_back("word/" + name, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + std::string(root) +
                                                 std::string(namespaces) + ">" + content + "</" + std::string(root) +
                                                 ">");
    };
    if (!parts.styles.empty())
        add_related_part(parts.styles, "wordprocessingml.styles", "styles.xml", "w:styles", kNamespaces, "rIdS");
    if (!parts.numbering.empty())
        add_related_part(parts.numbering, "wordprocessingml.numbering", "numbering.xml", "w:numbering", kNamespaces,
                         "rIdN");
    if (!parts.theme.empty())
        add_related_part(parts.theme, "theme", "theme/theme1.xml", "a:theme",
                         " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"", "rIdT");
    for (std::size_t i = 0; i < parts.footers.size(); ++i) {
        const std::string id = "rIdR" + std::to_string(i + 1);
        add_related_part(parts.footers[i], "wordprocessingml.footer", "footer" + std::to_string(i + 1) + ".xml",
                         "w:ftr", kNamespaces, id);
        section += "<w:footerReference w:type=\"default\" r:id=\"" + id + "\"/>";
    }
    for (const auto& [name, bytes] : parts.media)
        entries.emplace_back(name, bytes);
    types += "</Types>";
    std::string body = parts.body;
    // Every default header but the last closes a section of its own after the body, so that each
    // is some section's default; a section needs a paragraph besides its break. Headers of other
    // kinds belong to the last section.
    std::size_t last_default = parts.headers.size();
    // header_kinds may be shorter than headers; a header without an entry counts as default.
    const auto kind_of = [&](std::size_t i) {
        return i < parts.header_kinds.size() ? parts.header_kinds[i] : std::string("default");
    };
    for (std::size_t i = 0; i < parts.headers.size(); ++i)
        if (kind_of(i) == "default")
            last_default = i;
    for (std::size_t i = 0; i < parts.headers.size(); ++i) {
        const std::string reference =
            "<w:headerReference w:type=\"" + kind_of(i) + "\" r:id=\"rIdH" + std::to_string(i + 1) + "\"/>";
        // With two default headers the first closes a section of its own in the body and the
        // second goes to the final section.
        if (kind_of(i) == "default" && i != last_default)
            body += "<w:p><w:pPr><w:sectPr>" + reference + "</w:sectPr></w:pPr></w:p><w:p/>";
        else
            section += reference;
    }
    // The references were added before this, as the schema wants them ahead of the other section
    // properties.
    section += parts.section_properties + "</w:sectPr>";
    entries.insert(entries.begin(),
                   {{"[Content_Types].xml", types},
                    {"_rels/.rels", relationships(relationship("rId1", "officeDocument", "word/document.xml"))},
                    {"word/document.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document" +
                                              std::string(kNamespaces) + "><w:body>" + body + section +
                                              "</w:body></w:document>"}});
    if (!main_relationships.empty())
        entries.emplace_back("word/_rels/document.xml.rels", relationships(main_relationships));
    return make_stored_zip(entries);
}

// The file name is fixed, so a second call with the same folder replaces the first document. The
// processor is returned even when opening failed; error then holds the message.
std::unique_ptr<CDocxFormatProcessor> open_docx(const TempDir& folder, std::string_view bytes, std::string& error,
                                                std::uint32_t options, CLanguageSupport* language) {
    const std::filesystem::path path = folder / "document.docx";
    write_file_bytes(path, bytes);
    auto processor = std::make_unique<CDocxFormatProcessor>(language);
    error = processor->open_file(path, options);
    return processor;
}

std::string saved_state(CFileFormatProcessor& processor) {
    std::FILE* stream = std::tmpfile();
    EXPECT_TRUE(processor.save_state(stream));
    // The stream started empty, so the position after save_state is the length of the state.
    std::string bytes(static_cast<std::size_t>(std::ftell(stream)), '\0');
    std::rewind(stream);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), stream), bytes.size());
    std::fclose(stream);
    return bytes;
}

std::vector<std::string> unit_texts(const CDocxFormatProcessor& processor) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < processor.units.size(); ++i)
        texts.push_back(processor.get_unit_text(static_cast<int>(i)));
    return texts;
}

std::string coded_unit_text(const CFileFormatProcessor& processor, int unit) {
    std::vector<TAG_CODE> codes;
    processor.get_unit_tags(codes, unit);
    return coded_text(processor.get_unit_text(unit), codes);
}

std::string coded_text(std::string_view text, const std::vector<TAG_CODE>& codes) {
    std::string out;
    std::size_t written = 0;
    for (const TAG_CODE code : codes) {
        // Offsets count bytes of the text and are capped at its length. The text "Keep these."
        // with codes at 5 and 10 becomes "Keep {m:1}these{m:2}.", the full stop being added after
        // the loop.
        const std::size_t offset = std::min<std::size_t>(tag_offset(code), text.size());
        // A code placed before text already written adds no text, so nothing is repeated when the
        // codes aren't in order of offset.
        out.append(text, written, offset - std::min(offset, written));
        written = std::max(written, offset);
        out += "{" + tag_code_to_text(code) + "}";
    }
    return out + std::string(text.substr(std::min(written, text.size())));
}

void set_coded_target(CTranslationRecord& record, std::string_view coded) {
    record.target.clear();
    record.target_tags.clear();
    while (!coded.empty()) {
        const std::size_t open = coded.find('{');
        // Without an opening brace close is npos too, so the one test below covers both cases, and
        // an unclosed brace stays as plain text.
        const std::size_t close = open == std::string_view::npos ? open : coded.find('}', open);
        if (close == std::string_view::npos) {
            record.target += coded;
            break;
        }
        record.target += coded.substr(0, open);
        const TAG_CODE code = parse_tag_code(coded.substr(open + 1, close - open - 1));
        // A zero code means that the braces held nothing parse_tag_code could read. ASSERT then
        // leaves this function at once, with the record filled up to that point.
        ASSERT_NE(code, 0u) << coded.substr(open);
        // The offset is the target's length so far: "a {b}c{/b}" gives the text "a c" with codes
        // at 2 and 3.
        record.target_tags.push_back(tag_with_offset(code, static_cast<std::uint32_t>(record.target.size())));
        coded.remove_prefix(close + 1);
    }
}

// Needs unzip and xmllint on the path, and a POSIX shell for the quoting and redirection. Output
// is thrown away, so just the exit status counts.
void expect_sound_package(const std::filesystem::path& package) {
    const std::string quiet = " >/dev/null 2>&1";
    EXPECT_EQ(std::system(("unzip -tq '" + package.string() + "'" + quiet).c_str()), 0);
    TempDir unpacked;
    ASSERT_EQ(std::system(("unzip -q '" + package.string() + "' -d '" + unpacked.path().string() + "'" + quiet).c_str()),
              0);
    // Counted so that an archive without XML parts fails instead of passing for want of anything
    // to check.
    std::size_t parts = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(unpacked.path())) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".xml" && extension != ".rels")
            continue;
        SCOPED_TRACE(entry.path().string());
        EXPECT_EQ(std::system(("xmllint --noout '" + entry.path().string() + "'" + quiet).c_str()), 0);
        ++parts;
    }
    EXPECT_GT(parts, 0u);
}

}  // namespace qelt::testing
