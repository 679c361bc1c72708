// The readers a service's reply goes through: json_decode in both modes, and the XML functions
// with a path taken from the input.
#include "mt/script/script_api.h"
#include "script/script_state.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

// One script state serves every input: it is built on the first call and kept for the life of the
// process, so inputs don't pay for setup again.
qelt::CScriptState& state() {
    static const std::unique_ptr<qelt::CScriptState> instance = [] {
        auto created = qelt::CScriptState::create(qelt::CScriptState::LIBRARIES::sandbox,
                                                              {64u << 20, 10'000'000, 5000});
        qelt::mt::script::register_script_api(*created);
        // Without pcall, an error raised by json_decode would end read before the XML functions
        // saw the text. The last call leaves the path out.
        created->load("function read(text, path, mode)\n"
                      "  pcall(json_decode, text, mode)\n"
                      "  extract_xml_text(text, path)\n"
                      "  get_xml_object(text, path)\n"
                      "  get_xml_object(text)\n"
                      "end");
        return created;
    }();
    return *instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte is the mode, so an empty input has none, and size - 1 would wrap around.
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const auto split = input.find('\n');
    // "3a\nb" gives mode byte '3', path "a" and text "b"; with no line feed the path is empty and
    // everything after the mode byte is text.
    const std::string_view path = split == std::string_view::npos ? std::string_view() : input.substr(0, split);
    const std::string_view text = split == std::string_view::npos ? input : input.substr(split + 1);
    const qelt::SCRIPT_ARG args[] = {text, path, std::string_view(data[0] & 1 ? "empty-string" : "nil")};
    state().call("read", args);
    return 0;
}
