#pragma once
// Two texts that belong together: the two columns of a line of a bilingual file, and after the
// direction has been settled the source text and its target text.

#include <string>

namespace qelt {

struct TEXT_PAIR {
    std::string first;
    std::string second;

    bool operator==(const TEXT_PAIR&) const = default;
};

}  // namespace qelt
