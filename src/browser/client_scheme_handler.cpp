/*
 * Answers a request in two steps: process_request cuts the origin off the URL and has the resource
 * table fill response_, then read_response hands those bytes out from read_offset_ onwards.
 */
#include "browser/client_scheme_handler.h"

#include "browser/scheme_resource_table.h"

#include <algorithm>
#include <cstring>

namespace qelt::browser {

std::optional<std::string_view> client_scheme_path(std::string_view url) {
    if (!url.starts_with(client_scheme_origin)) return std::nullopt;
    return url.substr(client_scheme_origin.size());
}

bool ClientSchemeHandler::process_request(std::string_view url) {
    const std::optional<std::string_view> path = client_scheme_path(url);
    if (!path) return false;
    const std::string_view mime_type = scheme_resource_table().find(response_, std::string(*path));
    // An empty MIME type means nothing was found; clearing leaves response_length() at 0.
    if (mime_type.empty()) {
        response_.clear();
        return false;
    }
    mime_type_ = mime_type;
    read_offset_ = 0;
    return true;
}

std::size_t ClientSchemeHandler::read_response(std::uint8_t* data_out, std::size_t bytes_to_read) {
    // Ten bytes read in pieces of four give 4, 4, 2, then 0.
    const std::size_t count = std::min(response_.size() - read_offset_, bytes_to_read);
    if (count == 0) return 0;
    std::memcpy(data_out, response_.data() + read_offset_, count);
    read_offset_ += count;
    return count;
}

}  // namespace qelt::browser
