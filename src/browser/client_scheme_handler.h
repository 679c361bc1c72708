#pragma once
// One request of the "client" scheme: the path is looked up in the scheme resource table once,
// then the response is read in pieces of the size the web view asks for.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qelt::browser {

// Every page of the program lives under this origin.
inline constexpr std::string_view client_scheme_origin = "client://qelt/";

// The path of a URL under client_scheme_origin (a query stays part of it); none for any other URL.
std::optional<std::string_view> client_scheme_path(std::string_view url);

class ClientSchemeHandler {
public:
    // Looks the URL up; false when it is not under the program's origin or nothing has its path.
    bool process_request(std::string_view url);

    // The response headers: status 200, the MIME type and the length of the found bytes.
    int status() const { return 200; }
    const std::string& mime_type() const { return mime_type_; }
    std::size_t response_length() const { return response_.size(); }

    // Copies the next bytes, at most `bytes_to_read`, and returns how many; 0 at the end.
    std::size_t read_response(std::uint8_t* data_out, std::size_t bytes_to_read);

private:
    std::vector<std::uint8_t> response_;
    std::string mime_type_;
    std::size_t read_offset_ = 0;
};

}  // namespace qelt::browser
