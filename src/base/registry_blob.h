#pragma once
// Named texts kept compressed in the current user's value store under "Software\QELT\", and the
// day of the last new-version check.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qelt {

// The key under which the program keeps its own values.
inline constexpr std::string_view program_value_key = "Software/QELT";

// The stored form of a blob: the raw deflate stream of the text, its first 32-bit word
// (little-endian) combined by exclusive-or with a constant of the program. False when the
// compressed text is shorter than four bytes (a text of zero or one byte).
bool encode_registry_blob(std::string_view text, std::vector<std::uint8_t>& stored);
// The text of a stored blob; false unless it is at least four bytes and a complete stream.
bool decode_registry_blob(const std::vector<std::uint8_t>& stored, std::string& text);

// Reads the named blob, whatever its size; `text` is replaced only on success.
bool read_registry_blob(std::string_view name, std::string& text);
// Writes the text as the named blob; the error text (the store's file and the system's reason
// when it cannot be stored) is empty on success, and on failure the store is left as it was.
std::string write_registry_blob(std::string_view text, std::string_view name);

// The day number of the last check ("LastCheck"): the Julian day number of a local date.
// 0 when it was never stored or is not a 32-bit value.
std::uint32_t read_last_check_day();
bool write_last_check_day(std::uint32_t day);

}  // namespace qelt
