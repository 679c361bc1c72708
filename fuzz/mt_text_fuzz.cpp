// Text that engines and stored settings hand the program: engine output with placeholders, the
// choice script's engine list and the stored engine settings.
#include "mt/mt_engine_settings.h"
#include "mt/term_placeholders.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    qelt::mt::MT_TAGGED_TEXT tagged;
    tagged.terms = {{0, "X"}, {1, "术语"}, {7, ""}};
    qelt::mt::restore_mt_output(tagged, text);
    auto list = qelt::mt::parse_engine_list(text);
    list.push_back({"a", "A", false, {{"k", std::string("v")}, {"QPS", std::int32_t{3}}}});
    qelt::mt::overlay_stored_settings(list, text);
    qelt::mt::write_engine_settings(list);
    return 0;
}
