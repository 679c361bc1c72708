#pragma once
// Zip archives made in a test: stored (uncompressed) entries with their CRC, as a zip writer
// would lay them out, and archives whose entries say what the test wants them to say.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qelt::testing {

// The bytes of an archive holding the (name, content) entries in order.
std::string make_stored_zip(const std::vector<std::pair<std::string, std::string>>& entries);

// One entry as a test lays it out: the bytes as stored and what the headers declare.
struct ZIP_TEST_ENTRY {
    std::string name;
    std::string data;  // stored or raw deflate bytes
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint32_t uncompressed_size = 0;
    // When set, the entry has no bytes of its own: its headers point at those of that earlier entry.
    int shares_entry = -1;
};

std::string make_zip(const std::vector<ZIP_TEST_ENTRY>& entries);

// A deflated entry of `count` copies of `byte`, made chunk by chunk: a gigabyte takes about a
// megabyte and never lies in memory whole.
ZIP_TEST_ENTRY deflated_repeat_entry(std::string name, char byte, std::uint64_t count);
// The raw deflate stream of such an entry alone.
std::string deflated_repeat(char byte, std::uint64_t count);
// A deflated entry of the text.
ZIP_TEST_ENTRY deflated_entry(std::string name, const std::string& text);

}  // namespace qelt::testing
