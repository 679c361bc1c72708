#pragma once
// Flat OpenDocument files that LibreOffice converted an export to, read as a user sees their
// text: paragraphs with their spaces, line breaks and tabs, and which of their pieces stand in a
// bold or italic automatic text style.

#include <filesystem>
#include <set>
#include <string>

#include "office/xml_document.h"

namespace qelt::testing {

// Text read from paragraphs, and the pieces of it that are bold or italic.
struct SHOWN_TEXT {
    std::string text;
    std::string bold;
    std::string italic;
};

class CFlatDocumentText {
public:
    explicit CFlatDocumentText(const std::filesystem::path& converted);
    CFlatDocumentText(const CFlatDocumentText&) = delete;
    CFlatDocumentText& operator=(const CFlatDocumentText&) = delete;

    const XML_NODE& root() const { return tree_.root(); }

    // Appends the text of a paragraph ("text:p" or "text:h") to `shown`.
    void read_paragraph(const XML_NODE& paragraph, SHOWN_TEXT& shown) const { read_inline(paragraph, shown, false, false); }

private:
    void read_text_styles(const XML_NODE& node);
    void read_inline(const XML_NODE& node, SHOWN_TEXT& shown, bool in_bold, bool in_italic) const;

    std::string bytes_;
    CXmlDocument tree_;
    std::set<std::string> bold_styles_;
    std::set<std::string> italic_styles_;
};

}  // namespace qelt::testing
