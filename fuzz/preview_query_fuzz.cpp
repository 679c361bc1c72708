// The preview pane answers what its pages ask (any script in a page can ask anything): the frame
// URL and the request text are outside input, and so is the position a double-click sends.
// Every kind of page reads them without failing, and a position that parses names an element of
// the kind's form that parses again to the same number.
#include "editor/preview_page_rules.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const qelt::FILE_FORMAT_ID kind = data[0] % 6;
    // The rest: the frame URL, a line feed, the request.
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t line_end = std::min(input.find('\n'), input.size());
    const std::string_view frame_url = input.substr(0, line_end);
    const std::string_view request_text = input.substr(std::min(line_end + 1, input.size()));

    qelt::is_preview_page(kind, frame_url, "preview/1f/");
    const qelt::PREVIEW_REQUEST request = qelt::parse_preview_request(request_text);
    if (request.query != qelt::PREVIEW_QUERY::select) return 0;
    const auto position = qelt::parse_page_position(kind, request.position);
    if (!position) return 0;
    if (!request.position.starts_with(position->element_id)) std::abort();
    if (kind != qelt::FILE_FORMAT_TEXT) {
        const auto again = qelt::parse_page_position(kind, position->element_id);
        if (!again || again->element != position->element || again->offset != 0) std::abort();
    }
    return 0;
}
