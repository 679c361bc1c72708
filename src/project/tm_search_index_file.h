#pragma once
// A memory image's search index kept in a file beside the image, so that opening a large memory
// finds its index ready instead of building it. The file names what it was built from; one that
// belongs to other records, is damaged or does not hold together is refused, and the memory
// builds its index again.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "project/tm_search_index.h"

namespace qelt {

inline constexpr char TM_INDEX_FILE_MAGIC[4] = {'Q', 'T', 'S', 'I'};
inline constexpr std::uint32_t TM_INDEX_FILE_VERSION = 2;

// What an index is built from: the number of records, the size of the source word table and a
// SHA-256 over every record's source codes. Equal identities give equal indexes; an image edited
// in place, even to the same size, has another.
struct TM_INDEX_IDENTITY {
    std::uint64_t record_count = 0;
    std::uint64_t word_ids = 0;
    std::array<std::uint8_t, 32> digest{};

    bool operator==(const TM_INDEX_IDENTITY&) const = default;
};

// The identity of a memory's records; nothing when the hash cannot be computed. Hashed in parts
// on threads of their own; the identity is the same for any number of them.
std::optional<TM_INDEX_IDENTITY> tm_index_identity(std::size_t record_count, std::size_t word_ids,
                                                   const RECORD_CODES_FUNCTION& source_of);

// Where the index of the image is kept: beside it, its name with ".index" added.
std::filesystem::path stored_index_path(const std::filesystem::path& image);

// The bytes of the stored index: magic, version, identity, a CRC-32 of what follows, the filler
// flag and the number of columns, then the tables, each a 64-bit count and the values, padded so
// that every table starts at a multiple of 8 bytes.
std::string stored_index_bytes(const CTMSearchIndex& index, const TM_INDEX_IDENTITY& identity);
// The index in the bytes when they are whole, hold together and were built for this identity;
// null otherwise. The index keeps the bytes and reads its tables where they lie.
std::shared_ptr<const CTMSearchIndex> read_stored_index(std::string bytes, const TM_INDEX_IDENTITY& identity);

// The index in the file, as read_stored_index (the index keeps a copy of the file's bytes); null
// also when there is no readable file.
std::shared_ptr<const CTMSearchIndex> load_stored_index(const std::filesystem::path& file,
                                                        const TM_INDEX_IDENTITY& identity);
// Replaces the file with the index through a temporary file and a rename; the error text, empty
// on success. Something other than a regular file at that name (a link someone left there) is
// left alone and nothing is written.
std::string save_stored_index(const std::filesystem::path& file, const CTMSearchIndex& index,
                              const TM_INDEX_IDENTITY& identity);

}  // namespace qelt
