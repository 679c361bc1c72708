/*
 * Stores texts as lightly masked deflate data in the user's value store, and a day number beside
 * them as a plain value. Writing compresses, masks the first four bytes and stores; reading undoes
 * this in reverse order. The encode and decode steps do not touch the store.
 */
#include "base/registry_blob.h"

#include "base/compression.h"
#include "platform/value_store.h"

namespace qelt {

namespace {

// Keeps the stored settings from being read as plain deflate data at a glance; it protects
// nothing (the password is protected on its own).
constexpr std::uint32_t scrambling_constant = 0x6C5A93E1;

constexpr std::string_view last_check_name = "LastCheck";

// Exclusive-or is its own inverse, so the same call masks and unmasks. Shifting takes the
// constant's low byte first (0xE1, 0x93, 0x5A, 0x6C) whatever the machine's byte order. Callers
// must first check that four bytes exist.
void scramble_first_word(std::vector<std::uint8_t>& bytes) {
    for (int i = 0; i < 4; ++i) bytes[i] ^= static_cast<std::uint8_t>(scrambling_constant >> (8 * i));
}

}  // namespace

bool encode_registry_blob(std::string_view text, std::vector<std::uint8_t>& stored) {
    std::vector<std::uint8_t> compressed;
    if (!deflate_buffer(compressed, reinterpret_cast<const std::uint8_t*>(text.data()), text.size())) return false;
    if (compressed.size() < 4) return false;
    scramble_first_word(compressed);
    stored = std::move(compressed);
    return true;
}

bool decode_registry_blob(const std::vector<std::uint8_t>& stored, std::string& text) {
    if (stored.size() < 4) return false;
    std::vector<std::uint8_t> compressed = stored;
    scramble_first_word(compressed);
    std::vector<std::uint8_t> inflated;
    if (inflate_raw(inflated, compressed.data(), compressed.size()) != inflate_ok) return false;
    text.assign(inflated.begin(), inflated.end());
    return true;
}

bool read_registry_blob(std::string_view name, std::string& text) {
    std::vector<std::uint8_t> stored;
    // The store reports by error text, so a non-empty string means failure.
    if (!platform::CValueStore().read_binary(program_value_key, name, stored).empty()) return false;
    return decode_registry_blob(stored, text);
}

std::string write_registry_blob(std::string_view text, std::string_view name) {
    std::vector<std::uint8_t> stored;
    if (!encode_registry_blob(text, stored)) return "无法压缩要保存的值“" + std::string(name) + "”。";
    return platform::CValueStore().write_binary(program_value_key, name, stored);
}

std::uint32_t read_last_check_day() {
    std::uint32_t day = 0;
    // A failed read looks the same as a stored 0.
    if (!platform::CValueStore().read_dword(program_value_key, last_check_name, day).empty()) return 0;
    return day;
}

bool write_last_check_day(std::uint32_t day) {
    return platform::CValueStore().write_dword(program_value_key, last_check_name, day).empty();
}

}  // namespace qelt
