#pragma once
// Helpers of the Word model tests: parsing XML text and compact pictures of model records, so an
// expectation reads like the document it checks.

#include "office/word/docx_model.h"
#include "office/xml_document.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

namespace qelt::testing {

// XML text with the tree parsed over it; the text lives as long as the tree.
struct PARSED_XML {
    std::string bytes;
    CXmlDocument document;

    const XML_NODE& root() const { return document.root(); }
};

// Snippets are read node by node, as the model readers take any tree: some show how a reader
// chooses among attributes given twice, which a whole part may not hold.
inline std::unique_ptr<PARSED_XML> parse_xml(std::string_view text) {
    auto parsed = std::make_unique<PARSED_XML>();
    parsed->bytes = std::string(text);
    std::size_t position = 0;
    EXPECT_TRUE(read_xml_node(parsed->document.root(), parsed->bytes, position)) << text;
    return parsed;
}

// The text of a "w:t" element, undecoded; empty for an empty one.
inline std::string element_text(const XML_NODE& node) {
    return node.children.empty() ? std::string() : std::string(node.children.front().name);
}

std::string describe(const DOCX_RUN& run);
std::string describe(const DOCX_PARAGRAPH& paragraph);
std::string describe(const DOCX_TABLE& table);
std::string describe(const DOCX_TEXT_BOX& box);
std::string describe(const DOCX_BLOCK& block);
std::string describe(const DOCX_BODY& body);

// The alternative indexes of variant items, in order: "0012".
template <class ITEMS>
std::string kinds_of(const ITEMS& items) {
    std::string kinds;
    for (const auto& item : items) kinds += std::to_string(item.index());
    return kinds;
}

template <class ITEMS>
std::string describe_all(const ITEMS& items) {
    std::string out;
    for (const auto& item : items) {
        if (!out.empty()) out += ' ';
        out += describe(item);
    }
    return out;
}

}  // namespace qelt::testing
