#pragma once
// The frequent symbols of the symbol toolbar: the process-wide list, its file "symbols.txt" in the
// user data folder, the built-in list used while there is no file, and the rules by which text
// (the file, or what the user typed on the settings page) becomes a list.

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qelt {

inline constexpr const char* symbols_file_name = "symbols.txt";
inline constexpr std::size_t max_symbols = 50;
inline constexpr std::size_t max_symbol_chars = 8;
inline constexpr std::size_t max_symbol_bytes = 31;

// LF-separated UTF-8: ‰ ° ℃ ℉ ㏄ ㏕ ㎜ ㎝ ㎞ ㏎ ㎡ ㎎ ㎏.
std::string_view default_symbols_text();

// One symbol per line, trimmed of blanks; blank lines, lines of 32 bytes or more or of more than
// 8 characters, and repeats are dropped; at most the first 50 symbols are kept.
std::vector<std::u16string> parse_symbols(std::string_view text);

// What "symbols.txt" holds for a list: the UTF-8 byte-order mark and the symbols joined by CR LF
// (none after the last); nothing at all for an empty list.
std::string symbols_file_bytes(const std::vector<std::u16string>& symbols);

// The symbols a file's bytes give: any common encoding, its byte-order mark dropped.
std::vector<std::u16string> read_symbols_bytes(std::string_view bytes);

class CSymbolList {
public:
    // Reads the folder's "symbols.txt"; a missing or empty file gives the built-in list.
    void load(const std::filesystem::path& folder);
    std::vector<std::u16string> get() const;
    // Makes the list the symbols and rewrites the folder's file when they differ from it; true
    // when they differed. A failed write leaves `error` set (the list is replaced all the same,
    // so the open windows show what the user typed) and the old file whole.
    bool set(std::vector<std::u16string> symbols, const std::filesystem::path& folder, std::string& error);

private:
    mutable std::mutex lock_;
    std::vector<std::u16string> symbols_;
};

// The list of the running program: read once at start-up, then replaced only by the settings.
CSymbolList& program_symbols();

}  // namespace qelt
