#pragma once
// Query answers too long to hand over as a script. The toolkit's call that runs a script in the
// page costs the window thread about a third of a microsecond a byte (seconds for a page of
// megabytes), while a file of the client scheme is handed over at once: such an answer is kept
// under an address of its own, which the page's bridge then reads.

#include <cstddef>
#include <string>
#include <string_view>

namespace qelt::browser {

// Answers longer than this go by address.
inline constexpr std::size_t large_answer_bytes = 64 * 1024;
// The folder of the kept answers under the client scheme.
inline constexpr std::string_view large_answer_folder = "bridge/answers/";

// Keeps the text and returns its full address ("client://qelt/bridge/answers/<key>"). The key
// cannot be guessed; the text is served once and then forgotten, and only the latest few texts
// are kept (a page that went away never reads its answer).
std::string keep_large_answer(std::string text);

}  // namespace qelt::browser
