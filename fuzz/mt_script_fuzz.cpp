// Arbitrary text as an engine script: it loads or not, and its "translate" ends within the limits.
#include "mt/script/online_engine.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto engine = qelt::mt::COnlineTranslationEngine::create(text, {8u << 20, 200'000, 1000});
    if (!engine) return 0;
    std::string result;
    engine->translate(result, "fuzz", "en", "zh");
    std::vector<std::string> results;
    engine->batch_translate(results, {"a", "b"}, "en", "zh");
    return 0;
}
