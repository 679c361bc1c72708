/*
 * Builds the addresses of preview pages and takes apart what those pages send back. A panel's
 * prefix and a document's folder form the page address, and the same two pieces are stripped again
 * to find a name in the preview storage. A page's request is first sorted by its text; the
 * position carried by a select request is then parsed by the document's kind.
 */
#include "editor/preview_page_rules.h"

#include <charconv>

#include "browser/client_scheme_handler.h"
#include "preview/number_text.h"

namespace qelt {

namespace {

constexpr std::string_view content_request = "Message:GetPreviewContent";
constexpr std::string_view select_request = "Message:SelectSentence ";

bool is_office_kind(FILE_FORMAT_ID kind) {
    return kind == FILE_FORMAT_DOCX || kind == FILE_FORMAT_XLSX || kind == FILE_FORMAT_PPTX;
}

std::string document_folder(std::uint32_t document_number) {
    std::string folder;
    append_hex(folder, document_number);
    return folder + "/";
}

// The whole text as a number of the base; none when it is empty, holds anything else, or does
// not fit.
std::optional<std::uint32_t> whole_number(std::string_view text, int base) {
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, base);
    // The stop check refuses trailing text, so "12x" is no number, nor is "0x1f" in base 16, where
    // parsing stops at the x. 4294967296 fails as out of range.
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

std::optional<PAGE_POSITION> text_position(std::string_view text) {
    if (!text.starts_with("s_"))
        return std::nullopt;
    // For "s_12:5" the colon is at 4, giving element 12, offset 5 and the id "s_12". A colon at 2
    // means the element number is missing.
    const std::size_t colon = text.find(':', 2);
    if (colon == std::string_view::npos || colon == 2)
        return std::nullopt;
    const auto element = whole_number(text.substr(2, colon - 2), 10);
    const auto offset = whole_number(text.substr(colon + 1), 10);
    if (!element || !offset)
        return std::nullopt;
    return PAGE_POSITION{std::string(text.substr(0, colon)), *element, *offset};
}

std::optional<PAGE_POSITION> office_position(std::string_view text, char letter) {
    if (text.empty() || text.front() != letter)
        return std::nullopt;
    const std::size_t colon = text.find(':', 1);
    // "r1f:7" gives the id "r1f", element 31 and offset 7; "r1f" alone gives offset 0. In "r:7"
    // the colon is at 1, so the whole text is taken as the id and fails as a hex number.
    const bool with_offset = colon != std::string_view::npos && colon >= 2;
    const std::string_view id = with_offset ? text.substr(0, colon) : text;
    const auto element = whole_number(id.substr(1), 16);
    const auto offset = with_offset ? whole_number(text.substr(colon + 1), 10) : std::optional<std::uint32_t>(0);
    if (!element || !offset)
        return std::nullopt;
    return PAGE_POSITION{std::string(id), *element, *offset};
}

}  // namespace

std::string preview_prefix(std::uint32_t panel_number) {
    std::string prefix = "preview/";
    append_hex(prefix, panel_number);
    return prefix + "/";
}

std::string preview_page_url(FILE_FORMAT_ID kind, std::string_view prefix, std::uint32_t document_number) {
    if (kind == FILE_FORMAT_TEXT)
        return std::string(text_preview_page);
    if (!is_office_kind(kind))
        return "about:blank";
    return std::string(browser::client_scheme_origin) + std::string(prefix) + document_folder(document_number) +
           "index.html";
}

// The result is a view into the given path and lives no longer than its text. Both stripped pieces
// end in a slash, so a number cannot match a longer one that begins with the same digits.
std::optional<std::string_view> preview_storage_name(std::string_view path, std::string_view prefix,
                                                     std::uint32_t document_number) {
    if (!path.starts_with(prefix))
        return std::nullopt;
    path.remove_prefix(prefix.size());
    const std::string folder = document_folder(document_number);
    if (!path.starts_with(folder))
        return std::nullopt;
    return path.substr(folder.size());
}

bool is_preview_page(FILE_FORMAT_ID kind, std::string_view frame_url, std::string_view prefix) {
    if (kind == FILE_FORMAT_TEXT)
        return frame_url.starts_with(text_preview_folder);
    // An empty prefix is refused because every address starts with an empty string, which would
    // let any page of the scheme pass.
    if (!is_office_kind(kind) || prefix.empty())
        return false;
    const std::string_view origin = browser::client_scheme_origin;
    return frame_url.starts_with(origin) && frame_url.substr(origin.size()).starts_with(prefix);
}

PREVIEW_REQUEST parse_preview_request(std::string_view request) {
    if (request == content_request)
        return {PREVIEW_QUERY::content, {}};
    // The constant ends in a space, so the request without one is other. With nothing after the
    // space the position is empty, and parse_page_position then gives none.
    if (request.starts_with(select_request))
        return {PREVIEW_QUERY::select, request.substr(select_request.size())};
    return {};
}

std::optional<PAGE_POSITION> parse_page_position(FILE_FORMAT_ID kind, std::string_view text) {
    switch (kind) {
    case FILE_FORMAT_TEXT:
        return text_position(text);
    case FILE_FORMAT_DOCX:
    case FILE_FORMAT_PPTX:
        return office_position(text, 'r');
    case FILE_FORMAT_XLSX:
        return office_position(text, 'c');
    default:
        return std::nullopt;
    }
}

}  // namespace qelt
