/*
 * Checks a generated preview page against tools and interfaces outside the code that wrote it:
 * xmllint for the HTML, rsvg-convert for the drawings, the processor for the unit ids and the
 * preview storage for the pictures. Each check finds its places by plain text search, so it relies
 * on how the page is written, such as single quotes around attributes. Failures are reported
 * through GoogleTest, with the offending line, id or drawing in the message.
 */
#include "formats/preview_page_checks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "office/xml_document.h"
#include "office/xml_text.h"
#include "testing/painted_pixels.h"
#include "testing/temp_dir.h"

namespace qelt::testing {

namespace {

// The drawing as a document of its own: the namespace and a canvas large enough for what a
// shape draws around its box, the drawing's own content moved into it.
std::string standalone_drawing(const std::string& drawing) {
    // Cuts between the end of the opening tag and the last closing tag, so the drawing's own size
    // and attributes are dropped. In "<svg width='9'><rect/></svg>" content is 15 and end is 22,
    // which leaves "<rect/>". The shift by 500 keeps parts at negative coordinates on the canvas.
    const std::size_t content = drawing.find('>') + 1;
    const std::size_t end = drawing.rfind("</svg>");
    return "<svg xmlns='http://www.w3.org/2000/svg' width='2000' height='2000'><g transform='translate(500 500)'>" +
           drawing.substr(content, end - content) + "</g></svg>\n";
}

}  // namespace

// Runs the command through the shell and closes the pipe on return. The exit status is not passed
// on, and a pipe that cannot be opened gives an empty text, so callers must look for output they
// expect.
std::string command_output(const std::string& command) {
    std::string output;
    const std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), &pclose);
    if (!pipe) return output;
    char buffer[4096];
    for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        output.append(buffer, read);
    return output;
}

// Drops just these four ASCII characters; no-break and ideographic spaces stay and still count in
// a comparison.
std::string without_white_space(std::string_view text) {
    std::string out;
    for (const char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') out += c;
    return out;
}

void expect_html_parses(const std::filesystem::path& folder, const std::string& page,
                        const std::set<std::string, std::less<>>& unknown_tags) {
    write_file_bytes(folder / "page.html", page);
    // xmllint writes its findings to standard error, and command_output reads standard output
    // alone, hence the redirection.
    const std::string lint = command_output("xmllint --html --noout '" + (folder / "page.html").string() + "' 2>&1");
    // The same message passes through the loop below, so unknown_tags has to contain "section" as
    // well.
    EXPECT_NE(lint.find("Tag section invalid"), std::string::npos) << lint;
    for (std::size_t start = 0; start < lint.size();) {
        std::size_t end = lint.find('\n', start);
        if (end == std::string::npos) end = lint.size();
        const std::string line = lint.substr(start, end - start);
        start = end + 1;
        const std::size_t error = line.find("error : ");
        // Lines without this mark, such as the quoted source and the caret under it, are not
        // findings.
        if (error == std::string::npos) continue;
        const std::string message = line.substr(error + 8);
        // "Tag " and " invalid" are 4 and 8 characters long, 12 together. "Tag section invalid"
        // has 19, so 7 are taken from position 4: "section".
        const bool unknown_tag = message.starts_with("Tag ") && message.ends_with(" invalid") &&
                                 unknown_tags.contains(message.substr(4, message.size() - 12));
        EXPECT_TRUE(unknown_tag) << line;
    }
}

// A unit's range is one or more positions joined by "~", each an element id with an optional ":"
// and offset. "a:3~b" is read as id a at offset 3, then id b at offset 0. Units without a range
// are passed over.
void expect_unit_elements(const CFileFormatProcessor& processor, std::size_t unit_count, const std::string& page) {
    for (int unit = 0; unit < static_cast<int>(unit_count); ++unit) {
        const std::string range = processor.get_unit_element_id(unit);
        if (range.empty()) continue;
        SCOPED_TRACE(range);
        for (std::size_t start = 0; start < range.size();) {
            std::size_t end = range.find('~', start);
            if (end == std::string::npos) end = range.size();
            const std::string position = range.substr(start, end - start);
            const std::string id = position.substr(0, position.find(':'));
            // The closing quote keeps s_1 from matching s_10, and the leading space keeps out
            // attributes whose names merely end in id.
            const std::string attribute = " id='" + id + "'";
            const std::size_t first = page.find(attribute);
            EXPECT_NE(first, std::string::npos);
            EXPECT_EQ(page.find(attribute, first + 1), std::string::npos);
            if (start == 0) {
                const std::size_t colon = position.find(':');
                const std::size_t offset = colon == std::string::npos ? 0 : std::stoul(position.substr(colon + 1));
                EXPECT_EQ(processor.find_unit_at(id, offset), unit);
            }
            start = end + 1;
        }
    }
}

void expect_pictures_served(CPreviewFileSystem& storage, const std::string& page) {
    for (std::size_t image = page.find("<img src='"); image != std::string::npos;
         image = page.find("<img src='", image + 1)) {
        // The mark searched for is 10 characters long. The address stands escaped in the page, so
        // it is unescaped before the storage is asked for it.
        const std::size_t start = image + 10;
        const std::string source = xml_unescape(page.substr(start, page.find('\'', start) - start), true);
        std::vector<std::uint8_t> picture;
        const char* type = storage.read_file(picture, source, 0);
        // Ends the check here, because the next line reads the type as a string.
        ASSERT_NE(type, nullptr) << source;
        EXPECT_TRUE(std::string_view(type).starts_with("image/")) << source;
        EXPECT_FALSE(picture.empty());
    }
}

void expect_storage_serves(CPreviewFileSystem& storage, std::span<const SERVED_FILE> files) {
    // The list is gone through as a whole in each round, so the second request for a file comes
    // after all the others were asked for once.
    for (int round = 0; round < 2; ++round) {
        for (const SERVED_FILE& file : files) {
            SCOPED_TRACE(std::string(file.name) + " round " + std::to_string(round));
            std::vector<std::uint8_t> data;
            const char* type = storage.read_file(data, file.name, 0);
            // For a refused file the expected beginning is not looked at, so it may be null too.
            if (file.type == nullptr) {
                EXPECT_EQ(type, nullptr);
                continue;
            }
            ASSERT_NE(type, nullptr);
            EXPECT_STREQ(type, file.type);
            EXPECT_TRUE(std::string(data.begin(), data.end()).starts_with(file.starts_with));
        }
    }
}

void expect_drawings_paint(const std::filesystem::path& folder, const std::string& page) {
    int number = 0;
    for (std::size_t start = page.find("<svg"); start != std::string::npos; start = page.find("<svg", start + 1)) {
        // Takes the first closing tag, so a drawing must not contain another svg element.
        const std::size_t end = page.find("</svg>", start);
        ASSERT_NE(end, std::string::npos);
        const std::string drawing = page.substr(start, end + 6 - start);
        SCOPED_TRACE(drawing);
        CXmlDocument document;
        EXPECT_TRUE(document.parse(drawing));
        const auto svg = folder / ("drawing" + std::to_string(number) + ".svg");
        const auto png = folder / ("drawing" + std::to_string(number) + ".png");
        // Each drawing gets file names of its own, so a picture left by an earlier one cannot pass
        // for the result of a failed conversion.
        ++number;
        write_file_bytes(svg, standalone_drawing(drawing));
        const std::string command = "rsvg-convert -o '" + png.string() + "' '" + svg.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        EXPECT_GT(painted_pixels(png), 0);
    }
}

}  // namespace qelt::testing
