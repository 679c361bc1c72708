// Arbitrary bytes as the list a dictionary script hands back, read into dictionaries, and as the
// address each of them escapes with every kind of "encode_url".
#include "dictionary/online_dictionary.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// A chunk that returns the bytes as they are: a long string whose brackets the bytes do not close.
std::string script_listing(std::string_view list) {
    std::string level;
    while (list.find("]" + level + "]") != std::string_view::npos) level += '=';
    return "local list = [" + level + "[\n" + std::string(list) + "]" + level +
           "]\nfunction get_dict_list() return list end\n"
           "function get_request(address, word, language) return encode_url(address, language), word end\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (std::int32_t kind = 0; kind <= 5; ++kind) qelt::script_encode_url(bytes, kind);
    qelt::COnlineDictionaryScript script({8u << 20, 200'000, 1000});
    script.run(2, script_listing(bytes));
    for (const auto& dictionary : script.dictionaries())
        for (std::uint16_t language = 1; language <= 4; ++language) dictionary->make_request("", language, "w");
    return 0;
}
