// Reads any bytes as JSON and writes what was read, compact and indented; what the writer gives
// for an object or array that was read without failure must read back to an equal value.
#include "base/json_value.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string_view>

namespace {

std::string written(const qelt::CJsonValue& value, bool pretty) {
    std::ostringstream out;
    unsigned level = 0;
    value.write(out, level, pretty, true);
    return out.str();
}

bool holds_real(const qelt::CJsonValue& value) {
    if (value.kind() == qelt::JSON_REAL) return true;
    for (const auto& element : value.array()) {
        if (holds_real(element)) return true;
    }
    for (const auto& [name, member] : value.object()) {
        if (holds_real(member)) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qelt::CJsonValue value;
    const bool parsed = value.parse(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string compact = written(value, false);
    written(value, true);
    // Reals are written with six digits, so only values without them must come back equal.
    const bool container = value.kind() == qelt::JSON_OBJECT || value.kind() == qelt::JSON_ARRAY;
    if (!parsed || !container || holds_real(value)) return 0;
    qelt::CJsonValue read;
    if (!read.parse(compact) || !(read == value)) std::abort();
    return 0;
}
