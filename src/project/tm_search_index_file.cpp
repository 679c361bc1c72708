#include "project/tm_search_index_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "base/worker_pool.h"
#include "platform/file_descriptor.h"
#include "platform/mapped_file.h"
#include "project/image_io.h"

namespace qelt {
namespace {

using DIGEST = std::array<std::uint8_t, 32>;

// Records per leaf of the identity's hash: leaves are hashed at once on several threads, and the
// root hash over them does not depend on how many.
constexpr std::size_t kLeafRecords = 16384;
// Bytes per piece of the checksum, summed at once on several threads and then combined.
constexpr std::size_t kChecksumPiece = std::size_t{4} << 20;
// Magic, version, record count, word ids and digest; the checksum follows and covers the rest.
constexpr std::size_t kChecksumOffset = 4 + 4 + 8 + 8 + 32;
constexpr std::size_t kHeaderSize = kChecksumOffset + 4;
// Every table starts at a multiple of this, so that lookups read it where it lies.
constexpr std::size_t kTableAlignment = 8;

struct MD_CONTEXT_DELETER {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// SHA-256 fed piece by piece; any failure of the library makes finish() give nothing.
class CSha256 {
public:
    CSha256() : context_(EVP_MD_CTX_new()) {
        ok_ = context_ != nullptr && EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) == 1;
    }
    void add(const void* data, std::size_t size) {
        ok_ = ok_ && EVP_DigestUpdate(context_.get(), data, size) == 1;
    }
    template <typename T>
    void add_value(const T& value) {
        add(&value, sizeof value);
    }
    std::optional<DIGEST> finish() {
        DIGEST digest{};
        unsigned size = 0;
        if (!ok_ || EVP_DigestFinal_ex(context_.get(), digest.data(), &size) != 1 || size != digest.size()) return {};
        return digest;
    }

private:
    std::unique_ptr<EVP_MD_CTX, MD_CONTEXT_DELETER> context_;
    bool ok_ = false;
};

// Each record's code count (32 bits) and codes, records [first, end).
std::optional<DIGEST> leaf_digest(const RECORD_CODES_FUNCTION& source_of, std::size_t first, std::size_t end) {
    CSha256 hash;
    for (std::size_t i = first; i < end; ++i) {
        const CRecordCodes codes = source_of(i);
        hash.add_value(static_cast<std::uint32_t>(codes.size()));
        hash.add(codes.bytes(), codes.size() * sizeof(WORD_CODE));
    }
    return hash.finish();
}

// Pieces of [0, count) for as many threads as the process may use, body(first, end) for each.
void run_in_parts(std::size_t count, const std::function<void(std::size_t, std::size_t)>& body) {
    const std::size_t parts = std::clamp<std::size_t>(count, 1, usable_processor_count());
    run_parts(parts, [&](std::size_t part) { body(count * part / parts, count * (part + 1) / parts); });
}

// CRC-32 of the bytes, summed in pieces at once and combined.
std::uint32_t checksum(std::string_view bytes) {
    const std::size_t pieces = (bytes.size() + kChecksumPiece - 1) / kChecksumPiece;
    std::vector<uLong> sums(pieces);
    const auto piece_size = [&](std::size_t piece) { return std::min(kChecksumPiece, bytes.size() - piece * kChecksumPiece); };
    run_in_parts(pieces, [&](std::size_t first, std::size_t end) {
        for (std::size_t piece = first; piece < end; ++piece) {
            sums[piece] = crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data() + piece * kChecksumPiece), piece_size(piece));
        }
    });
    uLong sum = crc32_z(0, nullptr, 0);
    for (std::size_t piece = 0; piece < pieces; ++piece) {
        sum = crc32_combine(sum, sums[piece], static_cast<z_off_t>(piece_size(piece)));
    }
    return static_cast<std::uint32_t>(sum);
}

template <typename T>
void append_value(std::string& out, const T& value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Zero bytes up to the next multiple of kTableAlignment.
void pad_table(std::string& out) { out.append((kTableAlignment - out.size() % kTableAlignment) % kTableAlignment, '\0'); }

// A 64-bit count, the values, then padding, so that the next table starts aligned.
template <typename T>
void append_table(std::string& out, std::span<const T> values) {
    append_value(out, static_cast<std::uint64_t>(values.size()));
    out.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
    pad_table(out);
}

bool read_identity(CImageReader& reader, TM_INDEX_IDENTITY& identity) {
    const char* digest = nullptr;
    if (!reader.read(identity.record_count) || !reader.read(identity.word_ids) ||
        !reader.take(identity.digest.size(), 1, digest))
        return false;
    std::memcpy(identity.digest.data(), digest, identity.digest.size());
    return true;
}

// Magic, version and identity, and the checksum in `sum`; false unless they are those of an index
// built for the identity.
bool read_header(CImageReader& reader, const TM_INDEX_IDENTITY& identity, std::uint32_t& sum) {
    std::uint32_t version = 0;
    TM_INDEX_IDENTITY stored;
    return reader.match(std::string_view(TM_INDEX_FILE_MAGIC, sizeof TM_INDEX_FILE_MAGIC)) && reader.read(version) &&
           version == TM_INDEX_FILE_VERSION && read_identity(reader, stored) && stored == identity && reader.read(sum);
}

// Whether the file starts with the header of an index built for the identity: a stale index is
// told from its first bytes, without reading the rest.
bool header_fits(const std::filesystem::path& file, const TM_INDEX_IDENTITY& identity) {
    // Not blocking, and regular files only: a named pipe at that name must not hold up the opening.
    const platform::CFileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (!fd.is_open() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    char header[kHeaderSize];
    if (::pread(fd.get(), header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) return false;
    std::size_t position = 0;
    CImageReader reader(header, sizeof header, position);
    std::uint32_t sum = 0;
    return read_header(reader, identity, sum);
}

bool skip_padding(CImageReader& reader) {
    const char* padding = nullptr;
    return reader.take((kTableAlignment - reader.position() % kTableAlignment) % kTableAlignment, 1, padding);
}

// A table as written by append_table, viewed where it lies: the bytes start aligned, and so does
// every table in them.
template <typename T>
bool view_table(CImageReader& reader, std::span<const T>& table) {
    static_assert(alignof(T) <= kTableAlignment);
    std::uint64_t count = 0;
    const char* data = nullptr;
    if (!reader.read(count) || !reader.can_hold(count, sizeof(T)) || !reader.take(count, sizeof(T), data) ||
        !skip_padding(reader))
        return false;
    table = {reinterpret_cast<const T*>(data), static_cast<std::size_t>(count)};
    return true;
}

}  // namespace

std::optional<TM_INDEX_IDENTITY> tm_index_identity(std::size_t record_count, std::size_t word_ids,
                                                   const RECORD_CODES_FUNCTION& source_of) {
    const std::size_t leaves = (record_count + kLeafRecords - 1) / kLeafRecords;
    std::vector<std::optional<DIGEST>> digests(leaves);
    run_in_parts(leaves, [&](std::size_t first, std::size_t end) {
        for (std::size_t leaf = first; leaf < end; ++leaf) {
            digests[leaf] = leaf_digest(source_of, leaf * kLeafRecords, std::min(record_count, (leaf + 1) * kLeafRecords));
        }
    });
    CSha256 root;
    root.add_value(static_cast<std::uint64_t>(record_count));
    root.add_value(static_cast<std::uint64_t>(word_ids));
    for (const std::optional<DIGEST>& digest : digests) {
        if (!digest) return {};
        root.add(digest->data(), digest->size());
    }
    const std::optional<DIGEST> digest = root.finish();
    if (!digest) return {};
    return TM_INDEX_IDENTITY{record_count, word_ids, *digest};
}

std::filesystem::path stored_index_path(const std::filesystem::path& image) {
    std::filesystem::path file = image;
    file += ".index";
    return file;
}

std::string stored_index_bytes(const CTMSearchIndex& index, const TM_INDEX_IDENTITY& identity) {
    std::string out;
    out.append(TM_INDEX_FILE_MAGIC, sizeof TM_INDEX_FILE_MAGIC);
    append_value(out, TM_INDEX_FILE_VERSION);
    append_value(out, identity.record_count);
    append_value(out, identity.word_ids);
    out.append(reinterpret_cast<const char*>(identity.digest.data()), identity.digest.size());
    append_value(out, std::uint32_t{0});  // the checksum, once what it covers is written
    append_value(out, static_cast<std::uint8_t>(index.has_filler_word_ ? 1 : 0));
    pad_table(out);
    append_value(out, static_cast<std::uint64_t>(index.column_count_));
    append_table(out, index.codes_);
    append_table(out, index.plain_words_);
    append_table(out, index.posting_begin_);
    append_table(out, index.postings_);
    append_table(out, index.column_of_word_);
    append_table(out, index.columns_);
    append_table(out, index.source_hashes_);
    const std::uint32_t sum = checksum(std::string_view(out).substr(kHeaderSize));
    std::memcpy(out.data() + kChecksumOffset, &sum, sizeof sum);
    return out;
}

// Reads the index out of stored bytes; the tables view the bytes, which `owner` keeps.
class CStoredIndexReader {
public:
    static std::shared_ptr<const CTMSearchIndex> read(std::string_view bytes, std::shared_ptr<const void> owner,
                                                      const TM_INDEX_IDENTITY& identity) {
        if (reinterpret_cast<std::uintptr_t>(bytes.data()) % kTableAlignment != 0) return nullptr;
        std::size_t position = 0;
        CImageReader reader(bytes.data(), bytes.size(), position);
        std::uint32_t sum = 0;
        if (!read_header(reader, identity, sum) || checksum(bytes.substr(kHeaderSize)) != sum) return nullptr;
        // Not make_shared: the constructor that leaves the tables empty is the index's own.
        std::shared_ptr<CTMSearchIndex> index(new CTMSearchIndex);
        std::uint8_t has_filler_word = 0;
        std::uint64_t column_count = 0;
        if (!reader.read(has_filler_word) || has_filler_word > 1 || !skip_padding(reader) ||
            !reader.read(column_count) || !view_table(reader, index->codes_) ||
            index->codes_.size() != identity.record_count || !view_table(reader, index->plain_words_) ||
            !view_table(reader, index->posting_begin_) || !view_table(reader, index->postings_) ||
            !view_table(reader, index->column_of_word_) || column_count > index->column_of_word_.size() ||
            !view_table(reader, index->columns_) || !view_table(reader, index->source_hashes_) ||
            reader.remaining() != 0)
            return nullptr;
        index->has_filler_word_ = has_filler_word == 1;
        index->column_count_ = static_cast<std::size_t>(column_count);
        if (!index->holds_together(identity.word_ids)) return nullptr;
        index->find_greatest_counts();
        index->stored_ = std::move(owner);
        index->stored_size_ = bytes.size();
        return index;
    }
};

std::shared_ptr<const CTMSearchIndex> read_stored_index(std::string bytes, const TM_INDEX_IDENTITY& identity) {
    auto owner = std::make_shared<const std::string>(std::move(bytes));
    return CStoredIndexReader::read(*owner, owner, identity);
}

std::shared_ptr<const CTMSearchIndex> load_stored_index(const std::filesystem::path& file,
                                                        const TM_INDEX_IDENTITY& identity) {
    if (!header_fits(file, identity)) return nullptr;
    // Copied, not mapped: a file cut short by another program while it is in use must not reach us.
    auto stored = std::make_shared<const platform::CMappedFile>(file, platform::FILE_HOLD::copied);
    if (!stored->is_open()) return nullptr;
    return CStoredIndexReader::read(stored->text(), stored, identity);
}

std::string save_stored_index(const std::filesystem::path& file, const CTMSearchIndex& index,
                              const TM_INDEX_IDENTITY& identity) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::symlink_status(file, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        return "不是普通文件：" + file.string();
    }
    try {
        return platform::write_file_atomically(file, stored_index_bytes(index, identity));
    } catch (const std::bad_alloc&) {
        return "内存不足：" + file.string();
    }
}

}  // namespace qelt
