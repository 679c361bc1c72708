#pragma once
// Model packages assembled field by field, for tests that need a package exactly as written here:
// entries may point anywhere and the data area holds whatever the test puts in it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qelt::testing {

struct PACKAGE_ENTRY {
    std::string name;
    std::uint64_t offset = 0;  // from the start of the data area
    std::uint64_t size = 0;
};

struct PACKAGE_BYTES {
    std::uint16_t type = 1;
    std::uint16_t version = 0x0100;
    std::string label;
    std::string source_languages = ":en:";
    std::string target_languages = ":zh:";
    std::vector<PACKAGE_ENTRY> entries;
    std::string data;

    // Adds an entry for `bytes` placed at the end of the data area.
    void add_member(std::string name, std::string_view bytes);
    std::string build() const;
};

// One raw deflate stream of the text, at the level packages use.
std::string deflated(std::string_view text);

}  // namespace qelt::testing
