/*
 * Serializes a model package in memory as magic, header fields, entry table and data area, in that
 * order and without checking that the entries match the data. A test fills the fields or calls
 * add_member() for each member, then takes the bytes from build().
 */
#include "mt/local/package_bytes.h"

#include "base/binary_io.h"
#include "base/compression.h"

namespace qelt::testing {

namespace {

void append_short_string(std::string& out, std::string_view text) {
    append_u16(out, static_cast<std::uint16_t>(text.size()));
    out.append(text);
}

}  // namespace

void PACKAGE_BYTES::add_member(std::string name, std::string_view bytes) {
    // The offset is read before the append, so it marks where the new bytes will start: after a
    // first member of 10 bytes, the second gets offset 10.
    entries.push_back({std::move(name), data.size(), bytes.size()});
    data.append(bytes);
}

std::string PACKAGE_BYTES::build() const {
    std::string out = "CTMD";
    append_u16(out, type);
    append_u16(out, version);
    append_short_string(out, label);
    append_short_string(out, source_languages);
    append_short_string(out, target_languages);
    append_u16(out, static_cast<std::uint16_t>(entries.size()));
    for (const PACKAGE_ENTRY& entry : entries) {
        append_short_string(out, entry.name);
        append_u64(out, entry.offset);
        append_u64(out, entry.size);
    }
    return out + data;
}

std::string deflated(std::string_view text) {
    std::vector<std::uint8_t> out;
    deflate_raw_ok(out, std::vector<std::uint8_t>(text.begin(), text.end()));
    return std::string(out.begin(), out.end());
}

}  // namespace qelt::testing
