/*
 * Builds zip archives in memory from a list of entries, either plain or with raw deflate data. The
 * entry makers compress the bytes and compute the CRC and declared size first; make_zip then only
 * lays out what each entry says and checks nothing against the data. It writes local headers with
 * their data while gathering the central directory in a second string, which goes after the last
 * entry and is followed by the end record.
 */
#include "testing/stored_zip.h"

#include <algorithm>
#include <cstdint>

#include <zlib.h>

namespace qelt::testing {

namespace {

// Writes the low bytes of the value, least significant first, as zip fields need: 0x04034b50 in 4
// bytes becomes 50 4B 03 04. Higher bytes are dropped.
void put(std::string& out, std::uint32_t value, int bytes) {
    for (int k = 0; k < bytes; ++k)
        out.push_back(static_cast<char>((value >> (8 * k)) & 0xFF));
}

// Raw deflate of the bytes, with a full flush when more is to follow, so that each chunk's output
// stands alone and may be repeated.
std::string deflate_chunk(const std::string& bytes, bool last) {
    z_stream stream{};
    // Negative window bits give raw deflate without the zlib header and trailer, the form a zip
    // entry holds.
    deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // The whole input goes through a single deflate call, so the buffer must hold all of the
    // output; the 16 spare bytes leave room for the flush marker.
    std::string out(deflateBound(&stream, bytes.size()) + 16, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, last ? Z_FINISH : Z_FULL_FLUSH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::uint32_t crc_of(const std::string& bytes) {
    return static_cast<std::uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

}  // namespace

ZIP_TEST_ENTRY deflated_repeat_entry(std::string name, char byte, std::uint64_t count) {
    // For a count of 2.5 MiB the loop appends the same flushed 1 MiB chunk twice and leaves 0.5
    // MiB for the rest.
    constexpr std::uint64_t kChunk = 1 << 20;
    const std::string chunk(static_cast<std::size_t>(std::min(count, kChunk)), byte);
    const std::string flushed = deflate_chunk(chunk, false);
    const std::uint32_t chunk_crc = crc_of(chunk);
    ZIP_TEST_ENTRY entry{std::move(name), {}, 8, 0, static_cast<std::uint32_t>(count)};
    std::uint64_t left = count;
    for (; left >= kChunk; left -= kChunk) {
        entry.data += flushed;
        // Joins the CRCs from their lengths, without reading the bytes again; the starting 0 is
        // the CRC of no bytes.
        entry.crc = static_cast<std::uint32_t>(crc32_combine(entry.crc, chunk_crc, static_cast<z_off_t>(kChunk)));
    }
    const std::string rest(static_cast<std::size_t>(left), byte);
    // Needed even when nothing is left, since only this chunk carries the final block that ends
    // the stream.
    entry.data += deflate_chunk(rest, true);
    entry.crc = static_cast<std::uint32_t>(crc32_combine(entry.crc, crc_of(rest), static_cast<z_off_t>(left)));
    return entry;
}

std::string deflated_repeat(char byte, std::uint64_t count) { return deflated_repeat_entry({}, byte, count).data; }

ZIP_TEST_ENTRY deflated_entry(std::string name, const std::string& text) {
    return {std::move(name), deflate_chunk(text, true), 8, crc_of(text), static_cast<std::uint32_t>(text.size())};
}

std::string make_zip(const std::vector<ZIP_TEST_ENTRY>& entries) {
    std::string archive;
    std::string directory;
    std::vector<std::uint32_t> offsets;
    for (const ZIP_TEST_ENTRY& entry : entries) {
        const ZIP_TEST_ENTRY& stored = entry.shares_entry < 0 ? entry : entries[entry.shares_entry];
        // These 26 bytes, from the version needed to the extra field length, are the same in local
        // and central headers, so they are built once.
        std::string fields;
        put(fields, 20, 2);
        put(fields, 0, 2);
        put(fields, stored.method, 2);
        put(fields, 0, 4);
        put(fields, stored.crc, 4);
        put(fields, static_cast<std::uint32_t>(stored.data.size()), 4);
        put(fields, stored.uncompressed_size, 4);
        put(fields, static_cast<std::uint32_t>(stored.name.size()), 2);
        put(fields, 0, 2);
        if (entry.shares_entry < 0) {
            offsets.push_back(static_cast<std::uint32_t>(archive.size()));
            put(archive, 0x04034b50, 4);
            archive += fields + entry.name + entry.data;
        } else {
            // Offsets run parallel to the entries, so the shared entry must come earlier in the
            // list.
            offsets.push_back(offsets[entry.shares_entry]);
        }
        put(directory, 0x02014b50, 4);
        put(directory, 20, 2);
        // The central header names the entry; the local header it points to may name another.
        fields.replace(fields.size() - 4, 2, std::string{static_cast<char>(entry.name.size() & 0xFF),
                                                         static_cast<char>(entry.name.size() >> 8)});
        directory += fields;
        put(directory, 0, 2);  // comment
        put(directory, 0, 2);  // disk
        put(directory, 0, 2);  // internal attributes
        put(directory, 0, 4);  // external attributes
        put(directory, offsets.back(), 4);
        directory += entry.name;
    }
    // Taken before the directory is appended, because the end record must point at its start.
    const auto directory_offset = static_cast<std::uint32_t>(archive.size());
    archive += directory;
    put(archive, 0x06054b50, 4);
    put(archive, 0, 2);
    put(archive, 0, 2);
    put(archive, static_cast<std::uint32_t>(entries.size()), 2);
    put(archive, static_cast<std::uint32_t>(entries.size()), 2);
    put(archive, static_cast<std::uint32_t>(directory.size()), 4);
    put(archive, directory_offset, 4);
    put(archive, 0, 2);
    return archive;
}

std::string make_stored_zip(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<ZIP_TEST_ENTRY> stored;
    for (const auto& [name, content] : entries)
        stored.push_back({name, content, 0, crc_of(content), static_cast<std::uint32_t>(content.size())});
    return make_zip(stored);
}

}  // namespace qelt::testing
