#pragma once
// The document preview's page protocol apart from the web view: the address of a document's page,
// which pages a panel answers, what a page asks and the positions its double-clicks send.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "project/file_format_processor.h"

namespace qelt {

// The page of plain-text documents, shared by every panel; it fetches its content by query.
inline constexpr std::string_view text_preview_page = "client://qelt/template/preview/txt.html";
inline constexpr std::string_view text_preview_folder = "client://qelt/template/preview/";

// A panel's folder under the "client" scheme, "preview/<number in hex>/".
std::string preview_prefix(std::uint32_t panel_number);
// The page of a document of the kind: the shared text page; for Word, workbooks and slides the
// generated page in the folder of the document's number under the panel's prefix, so that the
// engine never shows a picture of the panel's previous document from its cache; "about:blank"
// for any other kind.
std::string preview_page_url(FILE_FORMAT_ID kind, std::string_view prefix, std::uint32_t document_number);
// The name in the document's preview storage of a path under the panel's prefix (the path after
// "client://qelt/"); none outside the current document's folder.
std::optional<std::string_view> preview_storage_name(std::string_view path, std::string_view prefix,
                                                     std::uint32_t document_number);
// Whether a query comes from the panel's page of a document of the kind.
bool is_preview_page(FILE_FORMAT_ID kind, std::string_view frame_url, std::string_view prefix);

enum class PREVIEW_QUERY : std::uint8_t { other, content, select };
struct PREVIEW_REQUEST {
    PREVIEW_QUERY query = PREVIEW_QUERY::other;
    std::string_view position;  // after "SelectSentence "
};
// "Message:GetPreviewContent" and "Message:SelectSentence <position>"; anything else is other.
PREVIEW_REQUEST parse_preview_request(std::string_view request);

// A double-clicked place: the element's id as the processor names it, its number, and the
// character offset in it.
struct PAGE_POSITION {
    std::string element_id;
    std::uint32_t element = 0;
    std::uint32_t offset = 0;
};
// Text pages send "s_<decimal>:<decimal>", Word and slide pages "r<hex>" with an optional
// ":<decimal>", workbook pages the same with "c"; none for anything else.
std::optional<PAGE_POSITION> parse_page_position(FILE_FORMAT_ID kind, std::string_view text);

// The failure a page gets for a position that is no unit's.
inline constexpr std::string_view incorrect_position_message = "Incorrect position.";

}  // namespace qelt
