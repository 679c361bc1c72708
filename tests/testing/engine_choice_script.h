#pragma once
// A machine-translation choice script that offers `count` online engines, keys "e0", "e1", … and
// names 引擎0, 引擎1, …, every one of them chosen.

#include <string>

namespace qelt::testing {

inline std::string numbered_engine_choice(int count) {
    std::string list;
    std::string keys = "$";
    for (int engine = 0; engine < count; ++engine) {
        const std::string key = "e" + std::to_string(engine);
        if (engine > 0) list += ", ";
        list += "{\"" + key + "\": {\"name\": \"引擎" + std::to_string(engine) + "\"}}";
        keys += key + "$";
    }
    return "function get_engine_list(v) return '[" + list + "]' end\n"
           "function get_engine(flag, s, t) return '" + keys + "' end";
}

}  // namespace qelt::testing
