// Rewriting a zip package with replaced parts.

#include "office/package_writer.h"

#include "base/compression.h"
#include "base/crc32.h"
#include "office/xml_text.h"
#include "platform/file_descriptor.h"
#include "base/zip_archive.h"


#include <algorithm>
#include <array>
#include <limits>
#include <sstream>
#include <vector>

namespace qelt {
namespace {

// Zip fields are little-endian. Shifting writes the low byte first on any host: 0x1234 becomes
// 0x34, 0x12.
void put_u16(std::uint8_t* bytes, std::uint16_t value) {
    bytes[0] = static_cast<std::uint8_t>(value);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

void put_u32(std::uint8_t* bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void write_bytes(std::ostream& out, const std::uint8_t* bytes, std::size_t count) {
    out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
}

// The source archive's bytes, against which every copied range is checked.
struct SOURCE_BYTES {
    const std::uint8_t* begin = nullptr;
    const std::uint8_t* end = nullptr;

    // A pointer outside the source counts as having nothing left, so callers need only compare the
    // result with the size they want.
    std::size_t remaining(const std::uint8_t* from) const {
        return from >= begin && from <= end ? static_cast<std::size_t>(end - from) : 0;
    }
};

// The size of the data descriptor behind an untouched entry's data: 16 bytes when it starts with
// its optional signature, 12 without; 0 when the entry has none. False when it would lie past the
// end of the source.
bool data_descriptor_size(const REWRITE_ITEM& item, const SOURCE_BYTES& source, std::size_t& size) {
    size = 0;
    if ((zip_u16(item.local_header + 6) & ZIP_FLAG_DATA_DESCRIPTOR) == 0) return true;
    // The compressed size was taken from the central header, because a local header with this flag
    // may hold zeros in its size fields.
    const std::uint8_t* descriptor = item.source_data + item.compressed_size;
    const std::size_t available = source.remaining(descriptor);
    // Four bytes must be there before the signature can be read. With fewer, the size becomes 12
    // and the last comparison fails.
    if (available >= 4 && zip_u32(descriptor) == ZIP_DATA_DESCRIPTOR_SIGNATURE) {
        size = 16;
    } else {
        size = 12;
    }
    return size <= available;
}

std::size_t local_header_length(const REWRITE_ITEM& item) {
    // Offsets 26 and 28 hold the lengths of the name and the extra field: a 15-byte name without
    // extra field gives 30 + 15 = 45 bytes.
    return ZIP_LOCAL_HEADER_SIZE + zip_u16(item.local_header + 26) + zip_u16(item.local_header + 28);
}

std::size_t central_header_length(const REWRITE_ITEM& item) {
    // The central header has its own lengths at 28, 30 and 32, for name, extra field and comment;
    // its extra field may differ in length from the local one.
    return ZIP_CENTRAL_HEADER_SIZE + zip_u16(item.central_header + 28) + zip_u16(item.central_header + 30) +
           zip_u16(item.central_header + 32);
}

bool write_untouched_entry(std::ostream& out, const REWRITE_ITEM& item, const SOURCE_BYTES& source) {
    std::size_t descriptor = 0;
    // Checked before the first write, so an entry with a cut-off descriptor puts nothing into the
    // output.
    if (!data_descriptor_size(item, source, descriptor)) return false;
    write_bytes(out, item.local_header, local_header_length(item));
    write_bytes(out, item.source_data, item.compressed_size);
    write_bytes(out, item.source_data + item.compressed_size, descriptor);
    return true;
}

// Sets the flags, method, CRC-32 and sizes of a replaced entry in a copied header; `flags_at` is
// the offset of the flags (6 in a local header, 8 in a central one), the others follow it.
void set_replaced_fields(std::uint8_t* header, std::size_t flags_at, const REWRITE_ITEM& item) {
    put_u16(header + flags_at, static_cast<std::uint16_t>(zip_u16(header + flags_at) & ~ZIP_FLAG_DATA_DESCRIPTOR));
    put_u16(header + flags_at + 2, ZIP_METHOD_DEFLATED);
    put_u32(header + flags_at + 8, item.crc32);
    put_u32(header + flags_at + 12, item.compressed_size);
    put_u32(header + flags_at + 16, item.uncompressed_size);
}

// The CRC-32 and sizes are stored in the item, not just written, because write_central_header
// needs the same values after all entries are out. The limits are tested before the casts, which
// would otherwise cut a larger size down to 32 bits.
bool write_replaced_entry(std::ostream& out, REWRITE_ITEM& item) {
    const std::string& content = item.replacement;
    if (content.size() > std::numeric_limits<std::uint32_t>::max()) return false;
    std::vector<std::uint8_t> compressed;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(content.data());
    if (!deflate_buffer_in_blocks(compressed, bytes, content.size())) return false;
    if (compressed.size() > std::numeric_limits<std::uint32_t>::max()) return false;
    // The CRC-32 covers the uncompressed content, as the zip format requires.
    item.crc32 = update_crc32(0, bytes, content.size());
    item.compressed_size = static_cast<std::uint32_t>(compressed.size());
    item.uncompressed_size = static_cast<std::uint32_t>(content.size());

    std::array<std::uint8_t, ZIP_LOCAL_HEADER_SIZE> header;
    std::copy_n(item.local_header, ZIP_LOCAL_HEADER_SIZE, header.begin());
    set_replaced_fields(header.data(), 6, item);
    write_bytes(out, header.data(), header.size());
    // The name and extra field come unchanged from the source, so the lengths in the copied header
    // still fit them.
    write_bytes(out, item.local_header + ZIP_LOCAL_HEADER_SIZE, local_header_length(item) - ZIP_LOCAL_HEADER_SIZE);
    write_bytes(out, compressed.data(), compressed.size());
    return true;
}

void write_central_header(std::ostream& out, const REWRITE_ITEM& item) {
    std::array<std::uint8_t, ZIP_CENTRAL_HEADER_SIZE> header;
    std::copy_n(item.central_header, ZIP_CENTRAL_HEADER_SIZE, header.begin());
    // A null source_data marks a replaced entry. Untouched ones keep flags, method, CRC-32 and
    // sizes as the source had them.
    if (item.source_data == nullptr) set_replaced_fields(header.data(), 8, item);
    // The offset is rewritten for untouched entries too, since a replaced entry of another size
    // moves what follows it. It is known only once the local header has been written.
    put_u32(header.data() + 42, item.local_header_offset);
    write_bytes(out, header.data(), header.size());
    write_bytes(out, item.central_header + ZIP_CENTRAL_HEADER_SIZE, central_header_length(item) - ZIP_CENTRAL_HEADER_SIZE);
}

// The end record with the new directory size and offset, followed by the source's comment.
bool write_end_record(std::ostream& out, const std::uint8_t* end_record, const SOURCE_BYTES& source,
                      std::uint32_t directory_offset, std::uint32_t directory_size) {
    if (source.remaining(end_record) < ZIP_END_RECORD_SIZE) return false;
    const std::size_t comment = zip_u16(end_record + 20);
    // Written as a subtraction from what remains, so the comment is compared without forming a
    // pointer past the source.
    if (source.remaining(end_record) - ZIP_END_RECORD_SIZE < comment) return false;
    std::array<std::uint8_t, ZIP_END_RECORD_SIZE> record;
    std::copy_n(end_record, ZIP_END_RECORD_SIZE, record.begin());
    // The other fields, the entry counts among them, are copied, which fits because the rewrite
    // keeps one item for each entry of the index.
    put_u32(record.data() + 12, directory_size);
    put_u32(record.data() + 16, directory_offset);
    write_bytes(out, record.data(), record.size());
    write_bytes(out, end_record + ZIP_END_RECORD_SIZE, comment);
    return true;
}

// The output position as a 32-bit zip offset; false past 4 GiB or when the stream has failed.
bool output_offset(std::ostream& out, std::uint32_t& offset) {
    const std::streamoff position = out.tellp();
    // tellp returns -1 on a failed stream, which the test for a negative position also catches.
    if (!out || position < 0 || position > std::numeric_limits<std::uint32_t>::max()) return false;
    offset = static_cast<std::uint32_t>(position);
    return true;
}

// The plain name is tried first and wins when the map holds both forms. The pointer leads into the
// map and lasts as long as that entry.
const std::string* find_replacement(const PACKAGE_REPLACEMENTS& replacements, std::string_view name) {
    if (const auto found = replacements.find(name); found != replacements.end()) return &found->second;
    const std::string slashed = "/" + std::string(name);
    if (const auto found = replacements.find(slashed); found != replacements.end()) return &found->second;
    return nullptr;
}

void append_element(XML_NODE& run, std::string_view name) {
    XML_NODE& element = run.children.emplace_back();
    element.name = name;
}

void append_text_element(std::list<std::string>& string_store, XML_NODE& run, std::string_view text) {
    XML_NODE& element = run.children.emplace_back();
    element.name = "w:t";
    // Without this attribute Word drops blanks at the ends of a text: "a " gets it, "a b" does
    // not. `text` must not be empty, since its first and last characters are read; write_run_text
    // calls only with at least one.
    if (text.front() == ' ' || text.back() == ' ') element.attributes.push_back({"xml:space", "preserve"});
    // The node keeps a reference to this string. A list leaves its earlier strings in place as it
    // grows, so nodes made before stay valid.
    const std::string& stored = string_store.emplace_back(xml_escape(text));
    XML_NODE& child = element.children.emplace_back();
    child.kind = XML_NODE_KIND::text;
    child.name = stored;
}

}  // namespace

void plan_package_rewrite(const COoxmlPackage& package, std::list<REWRITE_ITEM>& items,
                          const PACKAGE_REPLACEMENTS& replacements) {
    items.clear();
    for (const ZIP_DIRECTORY_ENTRY& entry : package.archive.entries()) {
        REWRITE_ITEM& item = items.emplace_back();
        item.central_header = entry.central_header;
        item.local_header = entry.entry_data->local_header;
        item.source_data = entry.entry_data->data;
        // Read from the central header for the same reason as above: the local fields may be zero.
        // For a replaced entry these are still the source's values until write_replaced_entry sets
        // the new ones.
        item.crc32 = zip_u32(item.central_header + 16);
        item.compressed_size = zip_u32(item.central_header + 20);
        item.uncompressed_size = zip_u32(item.central_header + 24);
        if (const std::string* replacement = find_replacement(replacements, entry.name)) {
            // The content is copied into the item, so the plan does not depend on the map
            // afterwards.
            item.replacement = *replacement;
            item.source_data = nullptr;
        }
    }
}

bool rewrite_package(const COoxmlPackage& package, std::ostream& out, const PACKAGE_REPLACEMENTS& replacements) {
    const CZipArchive& archive = package.archive;
    if (!archive.is_open() || archive.end_record() == nullptr) return false;
    const SOURCE_BYTES source{archive.data(), archive.data() + archive.size()};
    std::list<REWRITE_ITEM> items;
    plan_package_rewrite(package, items, replacements);
    // The order is fixed by the format: the directory needs the offsets and sizes gathered in this
    // loop, and the end record needs the directory's own offset and size.
    for (REWRITE_ITEM& item : items) {
        if (!output_offset(out, item.local_header_offset)) return false;
        const bool written = item.source_data != nullptr ? write_untouched_entry(out, item, source)
                                                         : write_replaced_entry(out, item);
        if (!written || !out) return false;
    }
    std::uint32_t directory_offset = 0;
    if (!output_offset(out, directory_offset)) return false;
    for (const REWRITE_ITEM& item : items) {
        write_central_header(out, item);
        if (!out) return false;
    }
    std::uint32_t directory_end = 0;
    if (!output_offset(out, directory_end)) return false;
    // The difference is the directory's length: from 5000 to 5600 it is 600 bytes.
    if (!write_end_record(out, archive.end_record(), source, directory_offset, directory_end - directory_offset)) {
        return false;
    }
    return static_cast<bool>(out);
}

bool write_package_file(const COoxmlPackage& package, const std::filesystem::path& path,
                        const PACKAGE_REPLACEMENTS& replacements) {
    // The package is built whole in memory first, so a failed rewrite ends before the file system
    // is touched.
    std::ostringstream out;
    return rewrite_package(package, out, replacements) && platform::write_file_atomically(path, out.view()).empty();
}

// For "a<tab>b" the tab at index 1 writes "a", then "w:tab", and moves `pending` to 2; the last
// line writes "b". Two tabs in a row give two elements with no empty text between them.
void write_run_text(std::list<std::string>& string_store, XML_NODE& run, std::string_view text) {
    std::size_t pending = 0;  // start of the text not yet written
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Scanning by byte is sound in UTF-8, where the bytes of a multi-byte character are all
        // 0x80 or above and cannot look like a tab.
        const char c = text[i];
        // A vertical tab is the line break of text copied from word processors; as a control
        // byte it could not go into the part at all.
        if (c != '\t' && c != '\r' && c != '\v') continue;
        if (i > pending) append_text_element(string_store, run, text.substr(pending, i - pending));
        append_element(run, c == '\t' ? "w:tab" : "w:br");
        pending = i + 1;
    }
    if (pending < text.size()) append_text_element(string_store, run, text.substr(pending));
}

}  // namespace qelt
