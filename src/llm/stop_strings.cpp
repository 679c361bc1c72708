/*
 * Decides from the end of a growing text whether a stop string has been reached or may be
 * starting, and whether the last character is whole. Both checks only look at the text passed in
 * and keep no state between calls.
 */
#include "llm/stop_strings.h"

namespace qelt::llm {

namespace {

// The full match, or the smallest partial position, of the text's end among the stop strings.
std::optional<STOP_STRING_MATCH> match_end(std::string_view text, const std::vector<std::string>& stops,
                                           bool& full) {
    std::optional<std::size_t> partial;
    full = false;
    for (const std::string& stop : stops) {
        // An empty stop string would match any text, so it is passed over.
        if (text.ends_with(stop) && !stop.empty()) {
            full = true;
            return STOP_STRING_MATCH{text.size() - stop.size(), &stop};
        }
        // Tries the longest beginning first: for "ab<e" and the stop "<end>", lengths 4 and 3 fail
        // and 2 matches at position 2.
        for (std::size_t j = std::min(stop.size(), text.size()); j >= 1; --j) {
            if (!text.ends_with(std::string_view(stop).substr(0, j))) continue;
            const std::size_t position = text.size() - j;
            if (!partial || position < *partial) partial = position;
            break;
        }
    }
    if (!partial) return std::nullopt;
    return STOP_STRING_MATCH{*partial, nullptr};
}

}  // namespace

std::optional<STOP_STRING_MATCH> find_stop_string(std::string_view text, const std::vector<std::string>& stops) {
    for (;;) {
        if (text.empty()) return std::nullopt;
        bool full = false;
        std::optional<STOP_STRING_MATCH> found = match_end(text, stops, full);
        if (full || !text.ends_with('\n')) return found;
        text.remove_suffix(1);
    }
}

bool utf8_end_complete(std::string_view text) {
    std::size_t looked = 0;
    for (auto at = text.rbegin(); at != text.rend() && looked < 4; ++at) {
        const auto byte = static_cast<unsigned char>(*at);
        ++looked;
        // Continuation bytes are counted back to their lead byte. E4 BD ends at a three-byte lead
        // with only two bytes seen, so it is incomplete.
        if ((byte & 0xC0) == 0x80) continue;
        if ((byte & 0xE0) == 0xC0) return looked >= 2;
        if ((byte & 0xF0) == 0xE0) return looked >= 3;
        if ((byte & 0xF8) == 0xF0) return looked >= 4;
        return true;
    }
    return true;
}

}  // namespace qelt::llm
