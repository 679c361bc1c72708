#pragma once
// The table behind the "client" scheme: URL-prefix handlers that web views register while their
// windows exist, and the built-in page archive for every other path. One table per process.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qelt::browser {

class CSchemeResourceTable {
public:
    // Fills the bytes for the path and returns the MIME type, which must be a text that outlives
    // the call (a constant); empty when it has nothing for the path. Runs with the table's lock
    // held: it must be quick and must not call back into the table.
    using PrefixHandler =
        std::function<std::string_view(std::vector<std::uint8_t>& out, const std::string& path)>;

    // The first handler of a prefix stays; a second one for the same prefix is dropped.
    void add_prefix_handler(std::string prefix, PrefixHandler handler);
    void remove_prefix_handler(std::string_view prefix);

    // The handler of the first registered prefix (in byte order) that begins the path answers;
    // when none does, or that handler has nothing, the built-in archive answers. Returns the
    // MIME type with the bytes in `out`, or empty when the path is found nowhere.
    std::string_view find(std::vector<std::uint8_t>& out, const std::string& path);

private:
    std::mutex lock_;
    std::map<std::string, PrefixHandler, std::less<>> prefix_handlers_;
};

// The process-wide table.
CSchemeResourceTable& scheme_resource_table();

}  // namespace qelt::browser
