#pragma once
// Read access to zip archives (language models, Office packages, the program's own resources):
// the central directory indexed by name over the archive's bytes, and entries read on request.
// Nothing is decompressed or copied until an entry is read.

#include "base/inflate_budget.h"
#include "platform/mapped_file.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qelt {

// Record sizes, signatures, methods and flags of the zip format, shared by the reader and the
// package writer.
inline constexpr std::uint32_t ZIP_END_RECORD_SIGNATURE = 0x06054b50;
inline constexpr std::uint32_t ZIP_CENTRAL_HEADER_SIGNATURE = 0x02014b50;
inline constexpr std::uint32_t ZIP_DATA_DESCRIPTOR_SIGNATURE = 0x08074b50;
inline constexpr std::size_t ZIP_END_RECORD_SIZE = 22;
inline constexpr std::size_t ZIP_CENTRAL_HEADER_SIZE = 46;
inline constexpr std::size_t ZIP_LOCAL_HEADER_SIZE = 30;
inline constexpr std::size_t ZIP_ENCRYPTION_HEADER_SIZE = 12;
inline constexpr std::uint16_t ZIP_METHOD_STORED = 0;
inline constexpr std::uint16_t ZIP_METHOD_DEFLATED = 8;
inline constexpr std::uint16_t ZIP_FLAG_ENCRYPTED = 1;
inline constexpr std::uint16_t ZIP_FLAG_DATA_DESCRIPTOR = 8;

// The little-endian fields of zip records, read from their first byte.
inline std::uint16_t zip_u16(const std::uint8_t* field) {
    return static_cast<std::uint16_t>(field[0] | field[1] << 8);
}

inline std::uint32_t zip_u32(const std::uint8_t* field) {
    return std::uint32_t{field[0]} | std::uint32_t{field[1]} << 8 | std::uint32_t{field[2]} << 16 |
           std::uint32_t{field[3]} << 24;
}

// Where one entry's bytes lie in the archive.
struct ZIP_ENTRY_DATA {
    const std::uint8_t* local_header = nullptr;
    const std::uint8_t* data = nullptr;  // the stored, possibly compressed and enciphered bytes
};

struct ZIP_DIRECTORY_ENTRY {
    std::string name;  // as stored in the central directory, not decoded
    const std::uint8_t* central_header = nullptr;
    const ZIP_ENTRY_DATA* entry_data = nullptr;
};

// Entries declaring a larger uncompressed size are not read.
inline constexpr std::size_t zip_entry_size_limit = std::size_t{1} << 30;

// What reading the entries of one archive may unpack, all entries together. Office documents
// unpack to 3 to 20 times their size, and a 500-page document to about 60 MB.
inline constexpr INFLATE_LIMITS zip_inflate_limits{100, std::uint64_t{16} << 20, std::uint64_t{1} << 30};

// What the trees that readers parse from one archive's parts may take, all parts together: so
// many times the archive's size, with a floor and a cap. The budget above bounds the bytes a
// package unpacks to, not what a parser builds of them: a part of empty elements takes tens of
// times its bytes as nodes. Trees take about ten times their part's bytes, and parts pack to a
// tenth or a twentieth; a generated 500-page document (0.1 MB packed) takes 60 MB in all, a
// workbook of 100,000 rows (9 MB packed) 460 MB.
inline constexpr INFLATE_LIMITS zip_tree_limits{200, std::uint64_t{512} << 20, std::uint64_t{8} << 30};

// Why an archive or one of its entries could not be read, as far as it tells about the file: its
// bytes are broken, or it unpacks to more than is allowed. Methods and passwords that the reader
// does not handle are no fault of the file.
enum class ZIP_FAULT { none, damaged, too_large };

class CZipArchive {
public:
    CZipArchive() = default;
    ~CZipArchive() { close(); }
    CZipArchive(const CZipArchive&) = delete;
    CZipArchive& operator=(const CZipArchive&) = delete;

    // Indexes the directory of the archive's bytes; false when they hold no usable directory.
    // Requires the bytes to be set (see open_zip_archive).
    bool read_central_directory();
    // Forgets the password and the index and unmaps the file. Pointers from the index are invalid
    // afterwards. Harmless on an archive that never opened, and when called twice.
    void close();

    // The whole uncompressed content of one entry of this archive's index, into `out` (emptied
    // first): stored bytes as they are, deflated ones inflated, enciphered ones (traditional
    // encryption) deciphered with `password` first. False for any other compression method, a
    // wrong password (the check byte does not match), deflated data that does not inflate to
    // exactly the declared size, content whose CRC-32 is not the declared one, a declared size
    // above zip_entry_size_limit, or one that the rest of the archive's inflate budget cannot
    // hold; inflating stops as soon as it passes the declared size. A stored entry's declared
    // uncompressed size is not compared: its stored bytes are its content.
    bool read_entry(std::vector<std::uint8_t>& out, const ZIP_DIRECTORY_ENTRY& entry) const;
    // Reads the entry of that exact name; one leading "/" of the name is ignored.
    bool read_entry_by_name(std::vector<std::uint8_t>& out, std::string_view name) const;

    // Whether the entry (one of this archive's index) was read whole and sound, or checked.
    bool was_read_whole(const ZIP_DIRECTORY_ENTRY& entry) const;

    // Checks the content of every entry of the index that was not read whole since the archive
    // was opened, as read_entry would, without keeping it: an entry that would not read for a
    // fault of the file is noted as the archive's fault. Entries the reader cannot read for want
    // of a method or password are passed over. False once the archive has a fault.
    bool check_unread_entries() const;

    // The first fault found since the archive was opened, by opening it, by reading or checking
    // its entries, or by a reader that found an entry's content broken (mark_damaged).
    ZIP_FAULT fault() const { return fault_.load(); }
    // The name of the entry that the first fault was found in; empty when it lies in the
    // directory, when the entries together pass the unpacking budget, or when there is none.
    std::string faulty_entry() const;
    // Notes that the named entry's content is broken (one leading "/" of the name is ignored).
    void mark_damaged(std::string_view entry_name) const;
    // Notes that the named part's parsed tree would pass the tree budget.
    void mark_too_large(std::string_view entry_name) const;
    // The budget of the trees parsed from this archive's parts (zip_tree_limits).
    CInflateBudget& tree_budget() const { return tree_budget_; }

    bool is_open() const { return open_state_ == 1; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    const std::uint8_t* end_record() const { return end_record_; }
    // Sorted by name in byte order once the archive is open; equal names stay side by side.
    const std::vector<ZIP_DIRECTORY_ENTRY>& entries() const { return entries_; }

    std::string password;

private:
    friend bool open_zip_archive(CZipArchive& archive, const std::filesystem::path& file);
    friend bool open_zip_archive(CZipArchive& archive, const std::uint8_t* data, std::size_t size);
    bool open_bytes();
    void index_entry(std::size_t header);
    bool entries_overlap() const;
    void note_fault(ZIP_FAULT fault, std::string_view entry_name = {}) const;
    bool take_from_budget(std::uint64_t bytes) const;
    bool check_entry(const ZIP_DIRECTORY_ENTRY& entry) const;
    void note_read_whole(const ZIP_DIRECTORY_ENTRY& entry) const;
    // The position of the entry in the index; none for an entry of another archive.
    std::optional<std::size_t> index_of(const ZIP_DIRECTORY_ENTRY& entry) const;

    platform::CMappedFile file_;
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    int open_state_ = 0;
    const std::uint8_t* end_record_ = nullptr;
    std::list<ZIP_ENTRY_DATA> entry_data_list_;
    std::vector<ZIP_DIRECTORY_ENTRY> entries_;
    // Reading entries changes nothing a reader sees but these.
    mutable CInflateBudget budget_;
    mutable CInflateBudget tree_budget_;
    mutable std::atomic<ZIP_FAULT> fault_{ZIP_FAULT::none};
    mutable std::mutex faulty_entry_mutex_;
    mutable std::string faulty_entry_;
    // One flag per entry of the index, set once the entry has been read whole and sound.
    mutable std::unique_ptr<std::atomic<bool>[]> read_whole_;
};

// Opens the archive in a file (mapped read-only), or over bytes the caller keeps alive for as
// long as the archive is used. True when the archive is usable. An archive whose end record is
// found but whose directory is broken, or whose entries share bytes, is refused as damaged.
bool open_zip_archive(CZipArchive& archive, const std::filesystem::path& file);
bool open_zip_archive(CZipArchive& archive, const std::uint8_t* data, std::size_t size);

// The first entry of exactly that name (compared byte by byte, case-sensitive); null when none.
const ZIP_DIRECTORY_ENTRY* find_zip_entry(const CZipArchive& archive, std::string_view name);

}  // namespace qelt
