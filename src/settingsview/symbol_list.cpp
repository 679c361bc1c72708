/*
 * Turns text into a bounded list of distinct symbols and keeps the current list behind a mutex.
 * File bytes and typed text go through the same parse_symbols, so both obey the same limits.
 * Loading and storing do their disk work outside the lock, which covers only the comparison, copy
 * or swap of the list.
 */
#include "settingsview/symbol_list.h"

#include "base/file_io.h"
#include "platform/file_descriptor.h"
#include "project/text_file.h"
#include "textcore/line_splitting.h"
#include "textcore/spacing.h"
#include "textcore/utf8.h"

#include <algorithm>

namespace qelt {
namespace {

constexpr std::string_view utf8_bom = "\xEF\xBB\xBF";

// A high surrogate takes the unit after it along, so the pair D83D DE00 counts as one; a high
// surrogate at the very end counts as one by itself.
std::size_t count_code_points(std::u16string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i, ++count)
        if (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size())
            ++i;
    return count;
}

}  // namespace

std::string_view default_symbols_text() {
    return "\u2030\n\u00B0\n\u2103\n\u2109\n\u33C4\n\u33D5\n\u339C\n\u339D\n\u339E\n\u33CE\n\u33A1\n\u338E\n\u338F";
}

std::vector<std::u16string> parse_symbols(std::string_view text) {
    std::vector<std::string_view> lines;
    split_lines(lines, text);
    std::vector<std::u16string> symbols;
    for (const std::string_view raw : lines) {
        // Counts the symbols kept so far, so blank, overlong and repeated lines do not use up the
        // limit.
        if (symbols.size() >= max_symbols)
            break;
        const std::string_view line = trim_spaces(raw);
        // The byte limit can bite before the character limit: eight 3-byte symbols take 24 bytes
        // and pass, while eight 4-byte ones take 32 and are dropped here.
        if (line.empty() || line.size() > max_symbol_bytes)
            continue;
        // Trimmed again once decoded: decoding stops at a malformed byte, which may leave blanks
        // at the end that a saved list would lose on the next load.
        const std::u16string decoded = utf8_view_to_wide(line);
        std::u16string symbol(trim_spaces_w(decoded));
        if (symbol.empty() || count_code_points(symbol) > max_symbol_chars)
            continue;
        // Keeps the first occurrence and the typed order; the linear search stays short because
        // the list is capped.
        if (std::find(symbols.begin(), symbols.end(), symbol) == symbols.end())
            symbols.push_back(std::move(symbol));
    }
    return symbols;
}

// For ° and ℃ the result is 3 + 2 + 2 + 3 = 10 bytes: mark, first symbol, line break, second
// symbol.
std::string symbols_file_bytes(const std::vector<std::u16string>& symbols) {
    if (symbols.empty())
        return {};
    std::string bytes(utf8_bom);
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        if (i > 0)
            bytes += "\r\n";
        bytes += wide_to_utf8(symbols[i]);
    }
    return bytes;
}

std::vector<std::u16string> read_symbols_bytes(std::string_view bytes) {
    return parse_symbols(decode_text_bytes(bytes));
}

void CSymbolList::load(const std::filesystem::path& folder) {
    const std::optional<std::string> bytes = read_whole_file(folder / symbols_file_name);
    // Only a missing or zero-length file brings the built-in list; a file with bytes but no usable
    // symbol gives an empty list.
    std::vector<std::u16string> symbols =
        bytes && !bytes->empty() ? read_symbols_bytes(*bytes) : parse_symbols(default_symbols_text());
    const std::lock_guard guard(lock_);
    symbols_ = std::move(symbols);
}

std::vector<std::u16string> CSymbolList::get() const {
    const std::lock_guard guard(lock_);
    return symbols_;
}

bool CSymbolList::set(std::vector<std::u16string> symbols, const std::filesystem::path& folder, std::string& error) {
    error.clear();
    // Built before the list is moved into symbols_ below, after which the parameter no longer
    // holds it.
    const std::string bytes = symbols_file_bytes(symbols);
    {
        const std::lock_guard guard(lock_);
        if (symbols == symbols_)
            return false;
        symbols_ = std::move(symbols);
    }
    error = platform::write_file_atomically(folder / symbols_file_name, bytes);
    return true;
}

// Constructed on the first call and empty until load() or set() fills it.
CSymbolList& program_symbols() {
    static CSymbolList symbols;
    return symbols;
}

}  // namespace qelt
