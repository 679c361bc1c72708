/*
 * Builds small Word documents in memory for tests and runs them through the format processor. Text
 * becomes runs through run_xml, runs become a paragraph through paragraph_xml, and make_docx puts
 * that body, with any headers and footnotes, into a zipped package whose parts refer to one
 * another. open_docx writes such bytes to a temporary folder and opens them, after which
 * unit_texts and saved_state read back what the processor holds. Strings are pasted into the XML
 * unescaped, so callers must pass well-formed markup.
 */
#include "formats/docx_test_documents.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "testing/stored_zip.h"

namespace qelt::testing {

// Breaks after a full stop or a carriage return. With blanks skipped, "A. B." gives the starts 0
// and 3 and returns 2. An empty text has no sentence, while any other has at least the one at 0.
size_t CFullStopSplitter::split_sentences(std::vector<size_t>& starts, std::string_view text,
                                          bool /*break_at_line_breaks*/) const {
    starts.clear();
    if (text.empty())
        return 0;
    starts.push_back(0);
    // The last character is left out because a break after it would open an empty sentence.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '.' && text[i] != '\r')
            continue;
        // Blanks after the break stay with the sentence before it; without skip_blanks_ they begin
        // the next one.
        std::size_t start = i + 1;
        while (skip_blanks_ && start < text.size() && text[start] == ' ')
            ++start;
        // Blanks can run to the end of the text, and then no further sentence starts.
        if (start < text.size())
            starts.push_back(start);
        // The loop's own increment brings i to start, so the skipped blanks are not looked at
        // again.
        i = start - 1;
    }
    return starts.size();
}

// Callers share this one object, so a setting changed through the reference stays changed for
// later users in the same process.
CFullStopSplitter& full_stop_splitter() {
    static CFullStopSplitter splitter;
    return splitter;
}

std::string run_xml(std::string_view text, std::string_view properties) {
    std::string xml = "<w:r>";
    if (!properties.empty())
        xml += "<w:rPr>" + std::string(properties) + "</w:rPr>";
    // Without xml:space="preserve" a reader may drop blanks at the ends of the text.
    return xml + "<w:t xml:space=\"preserve\">" + std::string(text) + "</w:t></w:r>";
}

std::string paragraph_xml(const std::vector<std::string>& runs, std::string_view properties) {
    std::string xml = "<w:p>";
    // The properties element has to be the first child of the paragraph, ahead of its runs.
    if (!properties.empty())
        xml += "<w:pPr>" + std::string(properties) + "</w:pPr>";
    for (const std::string& run : runs)
        xml += run;
    return xml + "</w:p>";
}

namespace {

// Starts with a blank, so it can be appended straight to an element's name.
constexpr char kNamespaces[] =
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// The target is relative to the folder of the part that owns the relationship: "word/document.xml"
// from the package root, but "header1.xml" from the main document.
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

// Each optional part needs three things that must agree: a content type, a relationship from the
// main document and a zip entry. The first header, for instance, is header1.xml in all three and
// rIdH1 where the body refers to it.
std::string make_docx(const DOCX_PARTS& parts) {
    std::string types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>";
    std::string main_relationships;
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
    types += "</Types>";
    std::string body = parts.body;
    // Every header but the last closes a section of its own after the body, so that each is some
    // section's default; a section needs a paragraph besides its break.
    for (std::size_t i = 0; i < parts.headers.size(); ++i) {
        const std::string reference =
            "<w:headerReference w:type=\"default\" r:id=\"rIdH" + std::to_string(i + 1) + "\"/>";
        if (i + 1 < parts.headers.size())
            body += "<w:p><w:pPr><w:sectPr>" + reference + "</w:sectPr></w:pPr></w:p><w:p/>";
        else
            section += reference;
    }
    // Header references come before the other section properties, as the schema orders them. This
    // closing section stands directly in the body and governs whatever follows the last break, so
    // it carries the last header.
    section += parts.section_properties + "</w:sectPr>";
    entries.insert(entries.begin(),
                   {{"[Content_Types].xml", types},
                    {"_rels/.rels", relationships(relationship("rId1", "officeDocument", "word/document.xml"))},
                    {"word/document.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document" +
                                              std::string(kNamespaces) + "><w:body>" + body + section +
                                              "</w:body></w:document>"}});
    // A document without headers and footnotes refers to no other part and gets no relationships
    // entry.
    if (!main_relationships.empty())
        entries.emplace_back("word/_rels/document.xml.rels", relationships(main_relationships));
    return make_stored_zip(entries);
}

// The processor is returned even when opening fails, so callers look at the error first. The file
// name is fixed: a second call with the same folder overwrites the first document.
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
    // The position after saving serves as the length, which holds as long as the save leaves the
    // stream at the end of its output.
    std::string bytes(static_cast<std::size_t>(std::ftell(stream)), '\0');
    // Going back to the start is also what the C library requires between writing to a stream and
    // reading from it.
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

}  // namespace qelt::testing
