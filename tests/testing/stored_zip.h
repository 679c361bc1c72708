#pragma once
// Zip archives made in a test: stored (uncompressed) entries with their CRC, as a zip writer
// would lay them out.

#include <string>
#include <utility>
#include <vector>

namespace qelt::testing {

// The bytes of an archive holding the (name, content) entries in order.
std::string make_stored_zip(const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace qelt::testing
