/*
 * Builds StarDict archives as strings, from the innermost layer out. make_stardict_members() joins
 * the entry texts, notes where each begins and returns the .ifo, .idx, .syn and gzip members;
 * make_tar() wraps these in headers and padding; bzip2_compress() packs the result. A caller can
 * replace members between the first two steps to get a damaged archive. Numbers in the index files
 * are big-endian and those in gzip little-endian, so the two append helpers can't be swapped. A
 * failure of bzip2 is thrown as std::runtime_error.
 */
#include "dictionary/stardict_fixture.h"

#include "base/compression.h"

#include <bzlib.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace qelt::testing {

namespace {

// Overwrites as many bytes as the value has, so the header keeps its 512 bytes and the rest of a
// field stays zero.
void put_field(std::string& header, std::size_t at, std::string_view value) {
    header.replace(at, value.size(), value);
}

std::string octal(std::size_t value, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*zo", digits, value);
    return text;
}

void append_big_endian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift & 0xFF);
}

void append_little_endian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
}

void append_member(std::string& tar, std::string_view name, std::string_view data, char type, TAR_FORM form) {
    tar += make_tar_header(name, data.size(), type, form);
    tar += data;
    // Fills up to the next 512-byte block: 4 bytes of data get 508 zeros. The outer remainder
    // turns the 512 that a full block would get into 0.
    tar.append((512 - data.size() % 512) % 512, '\0');
}

}  // namespace

std::string make_tar_header(std::string_view name, std::size_t size, char type, TAR_FORM form) {
    std::string header(512, '\0');
    put_field(header, 0, name.substr(0, 100));
    put_field(header, 100, "0000644");
    put_field(header, 108, "0001750");
    put_field(header, 116, "0001750");
    // Eleven octal digits and the zero byte left from the fill make up the size field; a size of 4
    // is written 00000000004.
    put_field(header, 124, octal(size, 11));
    put_field(header, 136, "14710440000");
    header[156] = type;
    // Both marks hold a zero byte, so their length is given. The POSIX literal is split because
    // "\000" in one piece would be read as a single octal escape.
    if (form == TAR_FORM::gnu) put_field(header, 257, std::string_view("ustar  \0", 8));
    else put_field(header, 257, std::string_view("ustar\0" "00", 8));
    // The checksum counts its own field as eight spaces, so they go in before the sum and the
    // digits replace them after it. Bytes are added unsigned, since names beyond ASCII could
    // otherwise lower the sum. The largest sum, 512 * 255, still fits six octal digits.
    put_field(header, 148, "        ");
    unsigned sum = 0;
    for (const char byte : header) sum += static_cast<unsigned char>(byte);
    put_field(header, 148, octal(sum, 6));
    header[154] = '\0';
    header[155] = ' ';
    return header;
}

std::string make_tar(const std::vector<TAR_MEMBER>& members, TAR_FORM form) {
    std::string tar;
    for (const TAR_MEMBER& member : members) {
        // A name of 100 bytes still fits its field. A longer one goes first as the data of an "L"
        // record, and the member's own header then carries its first 100 bytes.
        if (member.name.size() > 100) append_member(tar, "././@LongLink", member.name + '\0', 'L', form);
        append_member(tar, member.name, member.data, '0', form);
    }
    tar.append(1024, '\0');
    return tar;
}

// A record is the headword, a zero byte and two 4-byte numbers, so the headword "a" takes 10
// bytes.
std::string make_idx(const std::vector<IDX_RECORD>& records) {
    std::string idx;
    for (const IDX_RECORD& record : records) {
        idx += record.headword;
        idx += '\0';
        append_big_endian(idx, record.offset);
        append_big_endian(idx, record.size);
    }
    return idx;
}

std::string make_syn(const std::vector<std::pair<std::string, std::uint32_t>>& synonyms) {
    std::string syn;
    for (const auto& [synonym, index] : synonyms) {
        syn += synonym;
        syn += '\0';
        append_big_endian(syn, index);
    }
    return syn;
}

// The optional fields must follow in the order extra, name, comment, header checksum, as a reader
// finds them by the flag bits. Extra data and a file name give flags 4 + 8 = 12.
std::string make_gzip(std::string_view text, const GZIP_FIELDS& fields) {
    std::string gzip("\x1f\x8b\x08", 3);
    const int flags = (fields.header_crc ? 2 : 0) | (fields.extra.empty() ? 0 : 4) |
                      (fields.file_name.empty() ? 0 : 8) | (fields.comment.empty() ? 0 : 16);
    gzip += static_cast<char>(flags);
    gzip.append("\0\0\0\0\x02\x03", 6);
    if (!fields.extra.empty()) {
        append_little_endian(gzip, static_cast<std::uint32_t>(fields.extra.size()), 2);
        gzip += fields.extra;
    }
    if (!fields.file_name.empty()) gzip += fields.file_name + '\0';
    if (!fields.comment.empty()) gzip += fields.comment + '\0';
    if (fields.header_crc) gzip.append("\x12\x34", 2);
    std::vector<std::uint8_t> deflated;
    deflate_buffer(deflated, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    gzip.append(deflated.begin(), deflated.end());
    append_little_endian(gzip, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(text.data()),
                                                                static_cast<uInt>(text.size()))), 4);
    append_little_endian(gzip, static_cast<std::uint32_t>(text.size()), 4);
    return gzip;
}

std::string bzip2_compress(std::string_view bytes) {
    // bzip2 asks for one percent more than the input plus 600 bytes, for data that doesn't
    // compress. length goes in as the room and comes back as the size used.
    std::string out(bytes.size() + bytes.size() / 100 + 600, '\0');
    auto length = static_cast<unsigned>(out.size());
    if (BZ2_bzBuffToBuffCompress(out.data(), &length, const_cast<char*>(bytes.data()),
                                 static_cast<unsigned>(bytes.size()), 9, 0, 0) != BZ_OK)
        throw std::runtime_error("bzip2 compression failed");
    out.resize(length);
    return out;
}

std::string bzip2_compress_repeated(std::string_view head, char byte, std::uint64_t count) {
    bz_stream stream{};
    if (BZ2_bzCompressInit(&stream, 9, 0, 0) != BZ_OK) throw std::runtime_error("bzip2 compression failed");
    std::string out;
    char room[64 * 1024];
    // Feeds one piece and empties the 64 KiB buffer until bzip2 has taken the input or, when
    // finishing, until it reports the end of the stream. Negative results are errors; the others
    // are states.
    const auto drain = [&](int action, char* input, std::size_t size) {
        stream.next_in = input;
        stream.avail_in = static_cast<unsigned>(size);
        int status = BZ_RUN_OK;
        do {
            stream.next_out = room;
            stream.avail_out = sizeof room;
            status = BZ2_bzCompress(&stream, action);
            if (status < 0) throw std::runtime_error("bzip2 compression failed");
            out.append(room, sizeof room - stream.avail_out);
        } while (action == BZ_FINISH ? status != BZ_STREAM_END : stream.avail_in != 0);
    };
    std::string head_copy(head);
    drain(BZ_RUN, head_copy.data(), head_copy.size());
    std::string chunk(1 << 20, byte);
    for (std::uint64_t left = count; left > 0;) {
        const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk.size()));
        drain(BZ_RUN, chunk.data(), piece);
        left -= piece;
    }
    drain(BZ_FINISH, nullptr, 0);
    BZ2_bzCompressEnd(&stream);
    return out;
}

std::vector<TAR_MEMBER> make_stardict_members(const STARDICT_CONTENT& content, std::string_view folder,
                                              std::string_view stem) {
    std::string text;
    std::vector<IDX_RECORD> records;
    for (const auto& [headword, entry] : content.entries) {
        // The record is made before the text is added, so its offset is the length so far: the
        // texts "b" and "de" get offsets 0 and 1.
        records.push_back({headword, static_cast<std::uint32_t>(text.size()), static_cast<std::uint32_t>(entry.size())});
        text += entry;
    }
    const std::string base = std::string(folder) + "/" + std::string(stem) + ".";
    std::string ifo = "StarDict's dict ifo file\nversion=2.4.2\nbookname=Test book\nwordcount=" +
                      std::to_string(records.size()) + "\nsametypesequence=" + content.type + "\n";
    if (!content.synonyms.empty()) ifo += "synwordcount=" + std::to_string(content.synonyms.size()) + "\n";
    std::vector<TAR_MEMBER> members = {{base + "ifo", ifo}, {base + "idx", make_idx(records)}};
    if (!content.synonyms.empty()) members.push_back({base + "syn", make_syn(content.synonyms)});
    members.push_back({base + "dict.dz", make_gzip(text, {.extra = "RA", .file_name = std::string(stem) + ".dict"})});
    return members;
}

std::string large_stardict_archive() {
    constexpr std::size_t words = 30000;
    STARDICT_CONTENT content;
    // A fixed seed gives the same archive on each run. The letter comes from the top eight bits,
    // as the low bits of such a generator repeat in short cycles.
    std::uint32_t state = 12345;
    for (std::size_t word = 0; word < words; ++word) {
        std::string text;
        for (int letter = 0; letter < 60; ++letter) {
            state = state * 1664525u + 1013904223u;
            text += static_cast<char>('a' + (state >> 24) % 26);
        }
        // Adding 100000 keeps the numbers six digits long, so the words come in sorted order,
        // w100000 to w129999.
        content.entries.emplace_back("w" + std::to_string(100000 + word), std::move(text));
    }
    return bzip2_compress(make_tar(make_stardict_members(content)));
}

}  // namespace qelt::testing
