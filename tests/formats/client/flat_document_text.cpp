/*
 * Turns a flat OpenDocument file into plain text, with its bold and italic parts set apart. The
 * constructor parses the bytes and walks the whole tree to collect the names of the bold and
 * italic styles. Reading a paragraph later only looks span styles up in those sets, so they must
 * be filled first. Text is appended to the caller's SHOWN_TEXT, so several paragraphs can gather
 * in one result.
 */
#include "formats/client/flat_document_text.h"

#include <gtest/gtest.h>

#include "office/xml_text.h"
#include "office/xml_writer.h"
#include "testing/temp_dir.h"

namespace qelt::testing {

CFlatDocumentText::CFlatDocumentText(const std::filesystem::path& converted) : bytes_(read_file_bytes(converted)) {
    EXPECT_TRUE(tree_.parse(bytes_)) << converted;
    read_text_styles(tree_.root());
}

void CFlatDocumentText::read_text_styles(const XML_NODE& node) {
    if (node.name == "style:style") {
        const XML_ATTRIBUTE* name = find_xml_attribute(node, "style:name");
        const XML_NODE* properties = find_xml_child(node, "style:text-properties");
        if (name != nullptr && properties != nullptr) {
            const XML_ATTRIBUTE* weight = find_xml_attribute(*properties, "fo:font-weight");
            const XML_ATTRIBUTE* style = find_xml_attribute(*properties, "fo:font-style");
            if (weight != nullptr && weight->value == "bold")
                bold_styles_.insert(std::string(name->value));
            if (style != nullptr && style->value == "italic")
                italic_styles_.insert(std::string(name->value));
        }
    }
    for (const XML_NODE& child : node.children)
        read_text_styles(child);
}

void CFlatDocumentText::read_inline(const XML_NODE& node, SHOWN_TEXT& shown, bool in_bold, bool in_italic) const {
    for (const XML_NODE& child : node.children) {
        std::string piece;
        if (child.kind != XML_NODE_KIND::element) {
            // The node's characters are looked up in bytes_, so the file's bytes have to stay with
            // the object for later reads.
            piece = decode_xml_string(text_with_surrounding_blanks(child.name, bytes_), true);
        } else if (child.name == "text:s") {
            const XML_ATTRIBUTE* count = find_xml_attribute(child, "text:c");
            // Stands for a run of spaces: a text:c of 3 gives three, and a missing or unreadable
            // count gives one.
            piece = std::string(static_cast<std::size_t>(count != nullptr ? parse_int32(count->value).value_or(1) : 1),
                                ' ');
        } else if (child.name == "text:line-break") {
            piece = "\n";
        } else if (child.name == "text:tab") {
            piece = "\t";
        } else if (child.name == "text:span") {
            const XML_ATTRIBUTE* style = find_xml_attribute(child, "text:style-name");
            const std::string name = style != nullptr ? std::string(style->value) : "";
            // Nested spans add up: an italic span inside a bold one puts its text in both
            // shown.bold and shown.italic.
            read_inline(child, shown, in_bold || bold_styles_.contains(name), in_italic || italic_styles_.contains(name));
            continue;
        } else {
            // Other elements, such as links, add no text themselves and pass on the formatting
            // around them.
            read_inline(child, shown, in_bold, in_italic);
            continue;
        }
        shown.text += piece;
        if (in_bold)
            shown.bold += piece;
        if (in_italic)
            shown.italic += piece;
    }
}

}  // namespace qelt::testing
