#pragma once
// Two texts that belong together: the two columns of a line of a bilingual file, and after the
// direction has been settled the source text and its target text. A plain pair, so that the
// language detection of the two columns takes the same vectors.

#include <string>
#include <utility>

namespace qelt {

using TEXT_PAIR = std::pair<std::string, std::string>;

}  // namespace qelt
