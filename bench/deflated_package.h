#pragma once
// Office packages for the benchmarks: parts zipped with every entry deflated, as Office writes them.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace qelt::bench {

struct GENERATED_PACKAGE {
    std::string bytes;              // the package file
    std::size_t unpacked_size = 0;  // the parts' bytes added up
};

// The (name, content) parts as a package, in their order.
GENERATED_PACKAGE make_deflated_package(const std::vector<std::pair<std::string, std::string>>& parts);

}  // namespace qelt::bench
