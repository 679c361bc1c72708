/*
 * Keeps typed values, grouped under slash-separated key paths, in a single checksummed binary
 * file. Nothing is cached: a read loads and decodes the whole file, then looks up one value. A
 * change goes through update_store, which locks, loads, applies a callback to the decoded maps and
 * writes the whole file back. The typed methods only convert to and from raw bytes around
 * read_value and write_value. LOAD_STATE links the two paths, since a missing or damaged file is
 * an error for a reader but a fresh start for a writer.
 */
#include "platform/value_store.h"

#include "platform/file_descriptor.h"
#include "platform/file_lock.h"
#include "platform/folders.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <map>

namespace qelt::platform {
namespace {

// File layout, little-endian: "QVAL", u32 version, u32 key count, then per key its path (u32 length
// + UTF-8) and u32 value count, per value its name (u32 length + UTF-8), u32 kind and data (u32
// length + bytes); last a u32 CRC-32 of every byte before it.
constexpr std::string_view store_magic = "QVAL";
constexpr std::uint32_t store_version = 1;
constexpr const char* store_file_name = "values.dat";

// The bytes are kept as they appear in the file; a dword is its four little-endian bytes.
struct STORED_VALUE {
    VALUE_KIND kind;
    std::string bytes;
};
using KEY_VALUES = std::map<std::string, STORED_VALUE, std::less<>>;
using STORE_CONTENT = std::map<std::string, KEY_VALUES, std::less<>>;

// The state decides what a writer may do. Missing starts an empty store and damaged moves the file
// aside first, while unknown_version and unreadable stop the change so that the existing file is
// not overwritten.
enum class LOAD_STATE { loaded, missing, damaged, unknown_version, unreadable };

// Content is complete only in the loaded state. After damaged it may hold the keys decoded before
// the fault was found.
struct LOADED_STORE {
    LOAD_STATE state = LOAD_STATE::missing;
    STORE_CONTENT content;
    std::string error;
};

// Lowest byte first on any machine: 0x12345678 is stored as 78 56 34 12.
void append_u32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// The size must fit in 32 bits, or the stored length would no longer match the bytes that follow.
void append_sized(std::string& out, std::string_view bytes) {
    append_u32(out, static_cast<std::uint32_t>(bytes.size()));
    out.append(bytes);
}

std::uint32_t crc_of(std::string_view bytes) {
    return static_cast<std::uint32_t>(
        ::crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Reads fields front to back; every length is checked against what remains, and a failed read
// leaves the reader failed for good.
class CByteReader {
public:
    // Holds only a view, so the bytes must outlive the reader and every view taken from it.
    explicit CByteReader(std::string_view bytes) : rest_(bytes) {}

    bool ok() const { return ok_; }
    bool at_end() const { return rest_.empty(); }

    // Gives 0 when fewer than four bytes remain, so a caller must ask ok() before believing a
    // zero. The cast through unsigned char stops a byte such as 0x80 from being sign-extended into
    // the higher bits.
    std::uint32_t u32() {
        std::string_view raw = take(4);
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < raw.size(); ++i)
            value |= static_cast<std::uint32_t>(static_cast<unsigned char>(raw[i])) << (8 * i);
        return value;
    }

    // If the length itself cannot be read, take is called with 0 but still returns nothing,
    // because ok_ is already false.
    std::string_view sized() { return take(u32()); }

    // Comparing count with what remains, rather than adding it to a position, cannot overflow even
    // for a length of 0xFFFFFFFF.
    std::string_view take(std::size_t count) {
        if (!ok_ || count > rest_.size()) {
            ok_ = false;
            return {};
        }
        std::string_view part = rest_.substr(0, count);
        rest_.remove_prefix(count);
        return part;
    }

private:
    std::string_view rest_;
    bool ok_ = true;
};

// The maps are sorted, so equal content gives equal bytes. An empty store takes 16 bytes: magic,
// version, a key count of 0 and the checksum. Any change of layout here must be matched in
// decode_store and decode_values.
std::string encode_store(const STORE_CONTENT& content) {
    std::string out(store_magic);
    append_u32(out, store_version);
    append_u32(out, static_cast<std::uint32_t>(content.size()));
    for (const auto& [key, values] : content) {
        append_sized(out, key);
        append_u32(out, static_cast<std::uint32_t>(values.size()));
        for (const auto& [name, value] : values) {
            append_sized(out, name);
            append_u32(out, static_cast<std::uint32_t>(value.kind));
            append_sized(out, value.bytes);
        }
    }
    // The checksum is computed before append_u32 adds to out, so it does not cover itself.
    append_u32(out, crc_of(out));
    return out;
}

// Relies on binary being the lowest kind, string the highest, and no gaps between them.
bool is_known_kind(std::uint32_t kind) {
    return kind >= static_cast<std::uint32_t>(VALUE_KIND::binary) && kind <= static_cast<std::uint32_t>(VALUE_KIND::string);
}

// Reads one key's values. The count comes from the file, so nothing is allocated from it; a count
// that is too large simply runs the reader out of bytes and fails.
bool decode_values(CByteReader& reader, KEY_VALUES& values) {
    std::uint32_t count = reader.u32();
    for (std::uint32_t i = 0; i < count && reader.ok(); ++i) {
        std::string_view name = reader.sized();
        std::uint32_t kind = reader.u32();
        std::string_view bytes = reader.sized();
        if (!reader.ok() || !is_known_kind(kind))
            return false;
        // read_dword depends on this check and does not test the length again.
        if (static_cast<VALUE_KIND>(kind) == VALUE_KIND::dword && bytes.size() != 4)
            return false;
        // A repeated name is refused as damage, since encode_store writes from a map and cannot
        // produce one.
        if (!values.emplace(std::string(name), STORED_VALUE{static_cast<VALUE_KIND>(kind), std::string(bytes)}).second)
            return false;
    }
    return reader.ok();
}

// The version is judged before the checksum, because another version may place its checksum
// elsewhere; such a file is reported as unknown_version and not as damaged. Content may be partly
// filled when the result is damaged.
LOAD_STATE decode_store(std::string_view bytes, STORE_CONTENT& content) {
    CByteReader header(bytes);
    if (header.take(store_magic.size()) != store_magic)
        return LOAD_STATE::damaged;
    std::uint32_t version = header.u32();
    if (!header.ok())
        return LOAD_STATE::damaged;
    if (version != store_version)
        return LOAD_STATE::unknown_version;
    // Magic, version and checksum need 4 + 4 + 4 bytes. In a 10-byte file the last four would
    // overlap the version, and the body would be too short for the substr below.
    if (bytes.size() < 12)
        return LOAD_STATE::damaged;
    std::string_view body = bytes.substr(0, bytes.size() - 4);
    if (CByteReader(bytes.substr(body.size())).u32() != crc_of(body))
        return LOAD_STATE::damaged;

    // Skips the magic and version already checked above. The body excludes the checksum, so it
    // cannot be read as a field.
    CByteReader reader(body.substr(store_magic.size() + 4));
    std::uint32_t key_count = reader.u32();
    for (std::uint32_t i = 0; i < key_count && reader.ok(); ++i) {
        std::string key(reader.sized());
        KEY_VALUES values;
        if (!decode_values(reader, values) || !content.emplace(std::move(key), std::move(values)).second)
            return LOAD_STATE::damaged;
    }
    // Bytes left over after the last key also count as damage.
    return reader.ok() && reader.at_end() ? LOAD_STATE::loaded : LOAD_STATE::damaged;
}

LOADED_STORE load_store(const std::filesystem::path& file) {
    LOADED_STORE store;
    if (file.empty()) {
        store.state = LOAD_STATE::unreadable;
        store.error = "找不到用户的设置文件夹。";
        return store;
    }
    CFileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.is_open()) {
        // Only ENOENT counts as missing. If a permission error did too, update_store would take
        // the store for empty and write over the user's values.
        store.state = errno == ENOENT ? LOAD_STATE::missing : LOAD_STATE::unreadable;
        store.error = describe_failure("无法打开设置文件", file, errno);
        return store;
    }
    std::string bytes;
    if (store.error = read_all(fd.get(), file, bytes); !store.error.empty()) {
        store.state = LOAD_STATE::unreadable;
        return store;
    }
    store.state = decode_store(bytes, store.content);
    if (store.state == LOAD_STATE::damaged)
        store.error = describe_failure("设置文件已损坏：", file, 0);
    else if (store.state == LOAD_STATE::unknown_version)
        store.error = describe_failure("设置文件的版本无法识别：", file, 0);
    return store;
}

// Keeps a damaged store under a name of its own, never replacing an earlier one.
std::string set_aside_damaged(const std::filesystem::path& file) {
    // Tries .damaged, then .damaged-1 up to .damaged-999, and gives up with an error when all are
    // taken.
    for (int n = 0; n < 1000; ++n) {
        std::filesystem::path target = file;
        target += n == 0 ? std::string(".damaged") : ".damaged-" + std::to_string(n);
        // RENAME_NOREPLACE makes the test for a free name and the rename one step, so a file that
        // appears in between is not lost.
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
            return {};
        if (errno != EEXIST)
            return describe_failure("无法移走损坏的设置文件", file, errno);
    }
    return describe_failure("无法移走损坏的设置文件", file, EEXIST);
}

// "Software\QELT\" and "/Software/QELT" name the same key "Software/QELT"; empty when no key is named.
std::string normalize_key(std::string_view key) {
    // Only the outer slashes are trimmed. Doubled slashes inside and letter case stay, so "A//B"
    // and "A/B" are different keys.
    std::string path(key);
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    std::size_t first = path.find_first_not_of('/');
    if (first == std::string::npos)
        return {};
    std::size_t last = path.find_last_not_of('/');
    return path.substr(first, last - first + 1);
}

std::string value_label(std::string_view key, std::string_view name) {
    return "“" + std::string(key) + "”中的值“" + std::string(name) + "”";
}

// Read-modify-write under the store's lock. The change returns false when it changed nothing,
// which then writes nothing.
std::string update_store(const std::filesystem::path& file, const std::function<bool(STORE_CONTENT&)>& change) {
    if (file.empty())
        return "找不到用户的设置文件夹。";
    if (std::string error = create_private_folder(file.parent_path()); !error.empty())
        return error;
    std::filesystem::path lock_file = file;
    lock_file += ".lock";
    CFileLock lock;
    if (std::string error = lock.acquire(lock_file); !error.empty())
        return error;

    // Loading must come after the lock is taken. Otherwise two writers could start from the same
    // content, and the later one would drop the other's change.
    LOADED_STORE store = load_store(file);
    switch (store.state) {
    case LOAD_STATE::loaded:
    case LOAD_STATE::missing:
        break;
    case LOAD_STATE::damaged:
        if (std::string error = set_aside_damaged(file); !error.empty())
            return error;
        // Drops the keys decoded before the damage was found, so that half a store is not saved as
        // a whole one.
        store.content.clear();
        break;
    case LOAD_STATE::unknown_version:
    case LOAD_STATE::unreadable:
        return store.error;
    }
    // When the file was damaged and the change does nothing, it has still been moved aside, and
    // the next load finds the store missing.
    if (!change(store.content))
        return {};
    return write_file_atomically(file, encode_store(store.content), 0600);
}

}  // namespace

// A set file_ wins over the default place. The result is empty when there is no config folder;
// load_store and update_store both test for that.
std::filesystem::path CValueStore::file() const {
    if (!file_.empty())
        return file_;
    std::filesystem::path folder = config_folder();
    return folder.empty() ? folder : folder / store_file_name;
}

// Takes no lock, unlike update_store, and leaves out untouched on failure. A missing file, key and
// value all give the same message.
std::string CValueStore::read_value(std::string_view key, std::string_view name, VALUE_KIND kind, std::string& out) const {
    std::string key_path = normalize_key(key);
    if (key_path.empty())
        return "设置项的路径为空。";
    LOADED_STORE store = load_store(file());
    if (store.state == LOAD_STATE::missing)
        return "找不到" + value_label(key_path, name) + "。";
    if (store.state != LOAD_STATE::loaded)
        return store.error;
    auto values = store.content.find(key_path);
    if (values == store.content.end())
        return "找不到" + value_label(key_path, name) + "。";
    auto value = values->second.find(name);
    if (value == values->second.end())
        return "找不到" + value_label(key_path, name) + "。";
    // Kinds are not converted: reading a dword as a string is an error.
    if (value->second.kind != kind)
        return value_label(key_path, name) + "的类型不符。";
    // The loaded store belongs to this call alone, so its bytes can be moved out.
    out = std::move(value->second.bytes);
    return {};
}

std::string CValueStore::write_value(std::string_view key, std::string_view name, VALUE_KIND kind, std::string_view bytes) const {
    std::string key_path = normalize_key(key);
    if (key_path.empty())
        return "设置项的路径为空。";
    // Lengths are stored as u32, so larger sizes are refused here, before the lock is taken or the
    // file read.
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max() || name.size() > std::numeric_limits<std::uint32_t>::max())
        return value_label(key_path, name) + "太大。";
    return update_store(file(), [&](STORE_CONTENT& content) {
        // Indexing creates the key and the value when they are absent. An existing value takes on
        // the new kind as well as the new bytes.
        STORED_VALUE& value = content[key_path][std::string(name)];
        value.kind = kind;
        value.bytes = bytes;
        // Reports a change even if the value is the same as before, so each write saves the file.
        return true;
    });
}

std::string CValueStore::read_binary(std::string_view key, std::string_view name, std::vector<std::uint8_t>& out) const {
    std::string bytes;
    if (std::string error = read_value(key, name, VALUE_KIND::binary, bytes); !error.empty())
        return error;
    out.assign(bytes.begin(), bytes.end());
    return {};
}

std::string CValueStore::read_dword(std::string_view key, std::string_view name, std::uint32_t& out) const {
    std::string bytes;
    if (std::string error = read_value(key, name, VALUE_KIND::dword, bytes); !error.empty())
        return error;
    out = CByteReader(bytes).u32();
    return {};
}

std::string CValueStore::read_string(std::string_view key, std::string_view name, std::string& out) const {
    return read_value(key, name, VALUE_KIND::string, out);
}

std::string CValueStore::write_binary(std::string_view key, std::string_view name, std::span<const std::uint8_t> bytes) const {
    // The explicit size keeps zero bytes inside the data, which a plain C string would end at.
    return write_value(key, name, VALUE_KIND::binary, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

std::string CValueStore::write_dword(std::string_view key, std::string_view name, std::uint32_t value) const {
    std::string bytes;
    append_u32(bytes, value);
    return write_value(key, name, VALUE_KIND::dword, bytes);
}

std::string CValueStore::write_string(std::string_view key, std::string_view name, std::string_view value) const {
    return write_value(key, name, VALUE_KIND::string, value);
}

// Removing what is not there succeeds: the callback returns false, and update_store then returns
// an empty error without writing.
std::string CValueStore::remove_value(std::string_view key, std::string_view name) const {
    std::string key_path = normalize_key(key);
    if (key_path.empty())
        return "设置项的路径为空。";
    return update_store(file(), [&](STORE_CONTENT& content) {
        auto values = content.find(key_path);
        if (values == content.end())
            return false;
        auto value = values->second.find(name);
        if (value == values->second.end())
            return false;
        values->second.erase(value);
        // A key goes with its last value, so no empty keys pile up in the file. Erasing the value
        // leaves the outer iterator valid.
        if (values->second.empty())
            content.erase(values);
        return true;
    });
}

}  // namespace qelt::platform
