#pragma once
// Reading whole text files of any common encoding into UTF-8, code-page conversion, trimming
// and the guess of the separator between the two columns of a bilingual text file.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/task_runner.h"

namespace qelt {

// The character set that stands in for the system's legacy ("ANSI") code page.
inline constexpr const char* kAnsiCharset = "GB18030";

// Converts the bytes of a whole text file to UTF-8. A byte-order mark decides the encoding and is
// dropped; without one the encoding detection decides, and when it cannot, valid UTF-8 is kept and
// anything else is read in the legacy code page.
std::string decode_text_bytes(std::string_view bytes);

// Reads a whole text file into UTF-8. Empty on success, else why it could not be read (missing,
// unreadable, a folder, empty, cut short while it was read). The bytes are copied, not mapped: a
// file that another program cuts short meanwhile is a failure, never a crash.
std::string load_text_file(std::string& out, const std::filesystem::path& path);
// The same, telling `reading` how many bytes of the file are in; a stop it asks for fails the read.
std::string load_text_file_with_progress(std::string& out, const std::filesystem::path& path,
                                         const READ_STEP& reading);

// Converts text in the given character set to UTF-8; undecodable bytes become U+FFFD. False, with
// `out` empty, when the character set is unknown.
bool multibyte_to_utf8(std::string& out, std::string_view bytes, const char* charset = kAnsiCharset);

// UTF-16 text (little- or big-endian units) to UTF-8; a trailing odd byte is ignored.
std::string utf16_bytes_to_utf8(std::string_view bytes, bool big_endian);

// The view without space, tab, line feed and carriage return at either end; a view made only of
// those gives the empty view (null data).
std::u16string_view trim_spaces_w(std::u16string_view text);

// Number of UTF-8 bytes the code points take in the historical 1- to 6-byte forms.
std::size_t utf8_length_of_utf32(std::u32string_view text);

// Guesses what separates the two columns of the lines: one whole character, or one of a few
// longer separators (" = ", " ||| ", ...); last_occurrence tells whether lines are better split at
// its last occurrence than at its first. False when no candidate occurs in more than half of the
// lines. Linear in the first 1025 lines of three bytes or more, which are the ones counted.
bool guess_field_separator(std::string& separator, bool& last_occurrence,
                           const std::vector<std::string_view>& lines);

// How much the relative position of the separator's first (or last) occurrence varies over the
// lines; lines without it are counted in missing.
double separator_position_variance(const std::vector<std::string_view>& lines, std::string_view separator,
                                   bool last_occurrence, std::size_t& missing);

}  // namespace qelt
