#pragma once
// Large Word documents for the benchmarks, generated in memory: pages of formatted paragraphs with
// fields and bookmarks, numbered lists and tables, in sections with their own headers and footers.

#include <string>

#include "deflated_package.h"

namespace qelt {

// A whole "w:document" part of `pages` pages, one section per 50 pages; section s refers to the
// header "rIdH<s>" and the footer "rIdF<s>" of its main part relationships.
std::string make_word_document_xml(int pages);

// A .docx package holding make_word_document_xml(pages) with its headers, footers and numbering.
bench::GENERATED_PACKAGE make_large_docx(int pages);

}  // namespace qelt
