#include "base/zip_archive.h"

#include "base/compression.h"
#include "base/crc32.h"

#include <zlib.h>

#include <algorithm>
#include <functional>
#include <span>

namespace qelt {

namespace {

// The fields of a central directory header that reading an entry needs.
struct ENTRY_HEADER {
    std::uint16_t flags;
    std::uint16_t method;
    std::uint16_t modified_time;
    std::uint32_t crc;
    std::uint32_t compressed_size;
    std::uint32_t uncompressed_size;
};

ENTRY_HEADER read_entry_header(const std::uint8_t* central) {
    return {zip_u16(central + 8), zip_u16(central + 10), zip_u16(central + 12),
            zip_u32(central + 16), zip_u32(central + 20), zip_u32(central + 24)};
}

// The traditional zip encryption: three keys stirred by every plain byte.
class CTraditionalCipher {
public:
    explicit CTraditionalCipher(std::string_view password) {
        for (const char c : password) update(static_cast<std::uint8_t>(c));
    }

    std::uint8_t decipher(std::uint8_t byte) {
        // Unsigned 32-bit product: two 16-bit values promoted to int would overflow.
        const std::uint32_t temp = (keys_[2] | 2) & 0xFFFF;
        const auto plain = static_cast<std::uint8_t>(byte ^ static_cast<std::uint8_t>((temp * (temp ^ 1)) >> 8));
        update(plain);
        return plain;
    }

private:
    static std::uint32_t crc_step(std::uint32_t crc, std::uint8_t byte) {
        return static_cast<std::uint32_t>(get_crc_table()[(crc ^ byte) & 0xFF]) ^ (crc >> 8);
    }

    void update(std::uint8_t byte) {
        keys_[0] = crc_step(keys_[0], byte);
        keys_[1] = (keys_[1] + (keys_[0] & 0xFF)) * 134775813 + 1;
        keys_[2] = crc_step(keys_[2], static_cast<std::uint8_t>(keys_[1] >> 24));
    }

    std::uint32_t keys_[3] = {0x12345678, 0x23456789, 0x34567890};
};

// Deciphers the entry's bytes after their 12-byte header; false when the header's last byte does
// not match the entry, which is how a wrong password shows.
bool decipher_entry(std::string_view password, const ENTRY_HEADER& header, const std::uint8_t* data,
                    std::vector<std::uint8_t>& plain) {
    if (header.compressed_size < ZIP_ENCRYPTION_HEADER_SIZE) return false;
    CTraditionalCipher cipher(password);
    std::uint8_t check = 0;
    for (std::size_t i = 0; i < ZIP_ENCRYPTION_HEADER_SIZE; ++i) check = cipher.decipher(data[i]);
    const auto expected = static_cast<std::uint8_t>(
        header.flags & ZIP_FLAG_DATA_DESCRIPTOR ? header.modified_time >> 8 : header.crc >> 24);
    if (check != expected) return false;
    plain.resize(header.compressed_size - ZIP_ENCRYPTION_HEADER_SIZE);
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = cipher.decipher(data[ZIP_ENCRYPTION_HEADER_SIZE + i]);
    return true;
}

// Inflates a deflated entry a piece at a time into a small buffer, for its CRC-32 and length only.
bool deflated_content_matches(const std::uint8_t* data, std::size_t size, const ENTRY_HEADER& header) {
    CRawInflater inflater;
    std::span<const std::uint8_t> input(data, size);
    std::vector<std::uint8_t> buffer(std::size_t{64} << 10);
    std::uint64_t length = 0;
    std::uint32_t crc = 0;
    for (;;) {
        std::span<std::uint8_t> output(buffer);
        const int status = inflater.inflate_some(input, output);
        const std::size_t made = buffer.size() - output.size();
        length += made;
        if (length > header.uncompressed_size) return false;
        crc = update_crc32(crc, buffer.data(), made);
        if (status == inflate_stream_end) break;
        // Without input left and without output made, the stream was cut short.
        if (status != inflate_ok || (made == 0 && input.empty())) return false;
    }
    return length == header.uncompressed_size && crc == header.crc;
}

bool name_less(const ZIP_DIRECTORY_ENTRY& entry, std::string_view name) {
    return std::string_view(entry.name) < name;
}

}  // namespace

void CZipArchive::note_fault(ZIP_FAULT fault, std::string_view entry_name) const {
    const std::lock_guard lock(faulty_entry_mutex_);
    if (fault_.load() != ZIP_FAULT::none) return;
    faulty_entry_ = entry_name;
    fault_.store(fault);
}

void CZipArchive::mark_damaged(std::string_view entry_name) const {
    if (entry_name.starts_with('/')) entry_name.remove_prefix(1);
    note_fault(ZIP_FAULT::damaged, entry_name);
}

void CZipArchive::mark_too_large(std::string_view entry_name) const {
    if (entry_name.starts_with('/')) entry_name.remove_prefix(1);
    note_fault(ZIP_FAULT::too_large, entry_name);
}

std::string CZipArchive::faulty_entry() const {
    const std::lock_guard lock(faulty_entry_mutex_);
    return faulty_entry_;
}

// Reserves room for an entry's bytes; once the budget is spent, nothing more is read.
bool CZipArchive::take_from_budget(std::uint64_t bytes) const {
    if (budget_.take(bytes)) return true;
    note_fault(ZIP_FAULT::too_large);
    return false;
}

// Two entries whose headers or data share bytes: no zip writer makes them, but a small file can
// list one well-compressed stream many times over to unpack to far more than its size.
bool CZipArchive::entries_overlap() const {
    std::vector<std::pair<const std::uint8_t*, const std::uint8_t*>> ranges;
    ranges.reserve(entries_.size());
    for (const ZIP_DIRECTORY_ENTRY& entry : entries_) {
        const std::uint8_t* end = entry.entry_data->data + zip_u32(entry.central_header + 20);
        ranges.emplace_back(entry.entry_data->local_header, end);
    }
    std::sort(ranges.begin(), ranges.end());
    for (std::size_t i = 1; i < ranges.size(); ++i) {
        if (ranges[i].first < ranges[i - 1].second) return true;
    }
    return false;
}

bool CZipArchive::read_central_directory() {
    if (size_ <= ZIP_END_RECORD_SIZE) return false;
    const std::size_t last = size_ - ZIP_END_RECORD_SIZE;
    if (last < 4) return false;
    // The first signature from the end wins, even inside the archive comment.
    std::size_t record = last;
    while (zip_u32(data_ + record) != ZIP_END_RECORD_SIGNATURE) {
        if (record == 4) return false;
        --record;
    }
    end_record_ = data_ + record;
    const std::uint64_t directory_size = zip_u32(end_record_ + 12);
    const std::uint64_t directory_offset = zip_u32(end_record_ + 16);
    const std::uint64_t directory_end = std::min<std::uint64_t>(size_, directory_offset + directory_size);

    std::uint64_t header = directory_offset;
    while (header + ZIP_CENTRAL_HEADER_SIZE < directory_end) {
        const std::uint8_t* central = data_ + header;
        if (zip_u32(central) != ZIP_CENTRAL_HEADER_SIGNATURE) break;
        const std::uint64_t next =
            header + ZIP_CENTRAL_HEADER_SIZE + zip_u16(central + 28) + zip_u16(central + 30) + zip_u16(central + 32);
        if (next > size_) {
            note_fault(ZIP_FAULT::damaged);
            return false;
        }
        index_entry(static_cast<std::size_t>(header));
        header = next;
    }
    if (entries_.empty() || entries_overlap()) {
        note_fault(ZIP_FAULT::damaged);
        return false;
    }
    return true;
}

// Adds the entry of the central header at `header` when its local header and data lie inside
// the archive; others are left out silently, and the rest of the archive stays usable.
void CZipArchive::index_entry(std::size_t header) {
    const std::uint8_t* central = data_ + header;
    const std::string_view name(reinterpret_cast<const char*>(central + ZIP_CENTRAL_HEADER_SIZE), zip_u16(central + 28));
    const std::uint64_t local = zip_u32(central + 42);
    if (local + ZIP_LOCAL_HEADER_SIZE > size_) {
        note_fault(ZIP_FAULT::damaged, name);
        return;
    }
    const std::uint8_t* local_header = data_ + local;
    const std::uint64_t data_start = local + ZIP_LOCAL_HEADER_SIZE + zip_u16(local_header + 26) + zip_u16(local_header + 28);
    if (data_start + zip_u32(central + 20) > size_) {
        // All ones is how larger entries (zip64) mark their sizes: more than this reader takes.
        const bool zip64 = zip_u32(central + 20) == 0xFFFFFFFF || zip_u32(central + 24) == 0xFFFFFFFF;
        note_fault(zip64 ? ZIP_FAULT::too_large : ZIP_FAULT::damaged, name);
        return;
    }

    const ZIP_ENTRY_DATA& entry_data = entry_data_list_.emplace_back(ZIP_ENTRY_DATA{local_header, data_ + data_start});
    entries_.push_back({std::string(name), central, &entry_data});
}

void CZipArchive::close() {
    password.clear();
    entries_.clear();
    entry_data_list_.clear();
    end_record_ = nullptr;
    open_state_ = 0;
    file_.close();
    data_ = nullptr;
    size_ = 0;
    budget_.reset(0, zip_inflate_limits);
    tree_budget_.reset(0, zip_tree_limits);
    read_whole_.reset();
    const std::lock_guard lock(faulty_entry_mutex_);
    faulty_entry_.clear();
    fault_ = ZIP_FAULT::none;
}

bool CZipArchive::open_bytes() {
    budget_.reset(size_, zip_inflate_limits);
    tree_budget_.reset(size_, zip_tree_limits);
    if (data_ == nullptr || !read_central_directory()) return false;
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const ZIP_DIRECTORY_ENTRY& a, const ZIP_DIRECTORY_ENTRY& b) { return a.name < b.name; });
    read_whole_ = std::make_unique<std::atomic<bool>[]>(entries_.size());
    open_state_ = 1;
    return true;
}

bool open_zip_archive(CZipArchive& archive, const std::filesystem::path& file) {
    archive.close();
    if (!archive.file_.open(file).empty()) return false;
    archive.data_ = archive.file_.data();
    archive.size_ = archive.file_.size();
    return archive.open_bytes();
}

bool open_zip_archive(CZipArchive& archive, const std::uint8_t* data, std::size_t size) {
    archive.close();
    archive.data_ = data;
    archive.size_ = data == nullptr ? 0 : size;
    return archive.open_bytes();
}

const ZIP_DIRECTORY_ENTRY* find_zip_entry(const CZipArchive& archive, std::string_view name) {
    const auto& entries = archive.entries();
    const auto found = std::lower_bound(entries.begin(), entries.end(), name, name_less);
    if (found == entries.end() || found->name != name) return nullptr;
    return &*found;
}

bool CZipArchive::read_entry(std::vector<std::uint8_t>& out, const ZIP_DIRECTORY_ENTRY& entry) const {
    out.clear();
    if (entry.entry_data == nullptr || entry.central_header == nullptr) return false;
    const ENTRY_HEADER header = read_entry_header(entry.central_header);
    if (header.method != ZIP_METHOD_STORED && header.method != ZIP_METHOD_DEFLATED) return false;
    if (header.uncompressed_size > zip_entry_size_limit) {
        note_fault(ZIP_FAULT::too_large, entry.name);
        return false;
    }

    const std::uint8_t* stored = entry.entry_data->data;
    std::size_t stored_size = header.compressed_size;
    std::vector<std::uint8_t> plain;
    if (header.flags & ZIP_FLAG_ENCRYPTED) {
        if (!decipher_entry(password, header, stored, plain)) return false;
        stored = plain.data();
        stored_size = plain.size();
    }
    // A stored entry's declared size is not held against it, so documents that other programs
    // open despite that slip open here too; a deflated entry must inflate to exactly its declared
    // size, and every entry must match its CRC-32, which is what shows a damaged byte.
    bool complete = true;
    if (header.method == ZIP_METHOD_STORED) {
        if (!take_from_budget(stored_size)) return false;
        out.assign(stored, stored + stored_size);
    } else {
        if (!take_from_budget(header.uncompressed_size)) return false;
        complete = inflate_raw(out, stored, stored_size, header.uncompressed_size) == inflate_ok &&
                   out.size() == header.uncompressed_size;
    }
    if (!complete || update_crc32(0, out.data(), out.size()) != header.crc) {
        note_fault(ZIP_FAULT::damaged, entry.name);
        out.clear();
        return false;
    }
    note_read_whole(entry);
    return true;
}

std::optional<std::size_t> CZipArchive::index_of(const ZIP_DIRECTORY_ENTRY& entry) const {
    const std::less<const ZIP_DIRECTORY_ENTRY*> before;
    const ZIP_DIRECTORY_ENTRY* first = entries_.data();
    if (read_whole_ == nullptr || before(&entry, first) || !before(&entry, first + entries_.size())) return std::nullopt;
    return static_cast<std::size_t>(&entry - first);
}

void CZipArchive::note_read_whole(const ZIP_DIRECTORY_ENTRY& entry) const {
    if (const std::optional<std::size_t> index = index_of(entry)) read_whole_[*index].store(true);
}

bool CZipArchive::was_read_whole(const ZIP_DIRECTORY_ENTRY& entry) const {
    const std::optional<std::size_t> index = index_of(entry);
    return index && read_whole_[*index].load();
}

// The content of one entry, checked without being kept; true when it is sound or cannot be read
// for a reason that is no fault of the file.
bool CZipArchive::check_entry(const ZIP_DIRECTORY_ENTRY& entry) const {
    const ENTRY_HEADER header = read_entry_header(entry.central_header);
    if (header.method != ZIP_METHOD_STORED && header.method != ZIP_METHOD_DEFLATED) return true;
    // Enciphered entries are read whole: they need a copy of their bytes anyway.
    if (header.flags & ZIP_FLAG_ENCRYPTED) {
        std::vector<std::uint8_t> content;
        return read_entry(content, entry) || fault() == ZIP_FAULT::none;
    }
    const std::uint8_t* data = entry.entry_data->data;
    bool sound = false;
    if (header.method == ZIP_METHOD_STORED) {
        sound = update_crc32(0, data, header.compressed_size) == header.crc;
    } else {
        if (header.uncompressed_size > zip_entry_size_limit) {
            note_fault(ZIP_FAULT::too_large, entry.name);
            return false;
        }
        // Nothing is kept, yet the time it takes grows with the declared size: the budget holds.
        if (!take_from_budget(header.uncompressed_size)) return false;
        sound = deflated_content_matches(data, header.compressed_size, header);
    }
    if (!sound) note_fault(ZIP_FAULT::damaged, entry.name);
    return sound;
}

bool CZipArchive::check_unread_entries() const {
    for (std::size_t i = 0; i < entries_.size() && fault() == ZIP_FAULT::none; ++i) {
        if (was_read_whole(entries_[i])) continue;
        if (check_entry(entries_[i])) note_read_whole(entries_[i]);
    }
    return fault() == ZIP_FAULT::none;
}

bool CZipArchive::read_entry_by_name(std::vector<std::uint8_t>& out, std::string_view name) const {
    out.clear();
    if (name.starts_with('/')) name.remove_prefix(1);
    const ZIP_DIRECTORY_ENTRY* entry = find_zip_entry(*this, name);
    return entry != nullptr && read_entry(out, *entry);
}

}  // namespace qelt
