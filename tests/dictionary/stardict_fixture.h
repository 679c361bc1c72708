#pragma once
// StarDict archives built byte by byte: tar members (GNU or POSIX headers, long names), index
// records, gzip members with optional header fields, and bzip2 compression.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qelt::testing {

struct TAR_MEMBER {
    std::string name;
    std::string data;
};

enum class TAR_FORM { gnu, posix };

// Members, each name longer than 100 bytes carried by a GNU long-name record, then the two
// zero blocks that end an archive.
std::string make_tar(const std::vector<TAR_MEMBER>& members, TAR_FORM form = TAR_FORM::gnu);
// One 512-byte header with a correct checksum.
std::string make_tar_header(std::string_view name, std::size_t size, char type, TAR_FORM form);

struct IDX_RECORD {
    std::string headword;
    std::uint32_t offset;
    std::uint32_t size;
};
std::string make_idx(const std::vector<IDX_RECORD>& records);
std::string make_syn(const std::vector<std::pair<std::string, std::uint32_t>>& synonyms);

struct GZIP_FIELDS {
    std::string extra{};      // FEXTRA when not empty
    std::string file_name{};  // FNAME when not empty
    std::string comment{};    // FCOMMENT when not empty
    bool header_crc = false;
};
std::string make_gzip(std::string_view text, const GZIP_FIELDS& fields = {});
std::string bzip2_compress(std::string_view bytes);
// The bzip2 stream of `head` followed by `count` copies of `byte`, compressed as it is made: a
// stream of gigabytes costs the test no more memory than a block.
std::string bzip2_compress_repeated(std::string_view head, char byte, std::uint64_t count);

// A dictionary of the given type whose entries are the texts in order, headwords as given;
// the .idx holds them in the order given.
struct STARDICT_CONTENT {
    std::string type = "m";
    std::vector<std::pair<std::string, std::string>> entries;  // headword, entry text
    std::vector<std::pair<std::string, std::uint32_t>> synonyms;
};
// The members "<folder>/<stem>.ifo", ".idx", ".syn" (when there are synonyms) and ".dict.dz".
std::vector<TAR_MEMBER> make_stardict_members(const STARDICT_CONTENT& content, std::string_view folder = "dict",
                                              std::string_view stem = "test");

// The bzip2 archive of a dictionary whose texts are letters that barely compress, over several
// bzip2 blocks (each is read whole before it gives anything): a test can stop its reading in the
// middle of the file.
std::string large_stardict_archive();

}  // namespace qelt::testing
