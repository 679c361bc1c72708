// Splits arbitrary text into sentences with every splitter, with and without breaks at line
// breaks, and checks that the starts are ascending offsets inside the text that begin at 0.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "text/cjk_sentence_splitter.h"
#include "text/european_sentence_splitter.h"

namespace {

void check(const std::vector<size_t>& starts, std::string_view text) {
    if (starts.empty())
        return;
    if (starts[0] != 0)
        std::abort();
    for (size_t k = 1; k < starts.size(); ++k) {
        if (starts[k] <= starts[k - 1] || starts[k] >= text.size())
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const qelt::ABBREVIATION_SET abbreviations = {"Mr", "e.g", "т.е"};
    std::vector<size_t> starts;
    for (const bool breaks : {false, true}) {
        for (const qelt::EUROPEAN_SPLIT_STYLE style :
             {qelt::EUROPEAN_SPLIT_STYLE{}, qelt::EUROPEAN_SPLIT_STYLE{true, false},
              qelt::EUROPEAN_SPLIT_STYLE{false, true}}) {
            qelt::split_european_sentences(starts, text, breaks, abbreviations, style);
            check(starts, text);
        }
        for (const qelt::CJK_LANGUAGE language :
             {qelt::CJK_LANGUAGE::chinese, qelt::CJK_LANGUAGE::japanese, qelt::CJK_LANGUAGE::korean}) {
            qelt::split_cjk_sentences(starts, text, breaks, language);
            check(starts, text);
        }
    }
    return 0;
}
