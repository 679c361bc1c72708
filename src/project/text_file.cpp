#include "project/text_file.h"

#include "platform/mapped_file.h"
#include "textcore/charset_conversion.h"
#include "text/text_classifier.h"
#include "textcore/utf8.h"

#include <algorithm>
#include <cstdint>

namespace qelt {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

bool is_white_unit(char16_t unit) {
    return unit == u' ' || unit == u'\t' || unit == u'\n' || unit == u'\r';
}

// Separators of bilingual tables are a character or a few: a tab, " = ", " ||| ", a full-width
// colon. Lines that share much more (identical lines, a common prefix) share text, not a separator.
constexpr std::size_t kMaxSeparatorBytes = 6;
constexpr std::size_t kMaxCountedLines = 1025;

// For each byte string of one length n (packed big-endian into a number, so that numbers compare
// like the strings), the number of counted lines that hold it; an open-addressing table, as a
// pass takes hundreds of thousands of lookups.
class CSubstringCounts {
public:
    // Adds 1 for the line unless this line already counted the string.
    void add(std::uint64_t key, std::size_t line) {
        if (used_ * 2 >= slots_.size()) grow();
        SLOT& slot = find(key);
        if (slot.lines == 0) {
            slot.key = key;
            ++used_;
        } else if (slot.last_line == line) {
            return;
        }
        ++slot.lines;
        slot.last_line = line;
    }

    // The string held by the most lines, the first in byte order among equals; its count in `lines`.
    std::uint64_t best(std::size_t& lines) const {
        std::uint64_t key = 0;
        lines = 0;
        for (const SLOT& slot : slots_) {
            if (slot.lines == 0) continue;
            if (slot.lines > lines || (slot.lines == lines && slot.key < key)) {
                key = slot.key;
                lines = slot.lines;
            }
        }
        return key;
    }

private:
    struct SLOT {
        std::uint64_t key = 0;
        std::size_t lines = 0;  // 0: free
        std::size_t last_line = 0;
    };

    SLOT& find(std::uint64_t key) {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = (key * 0x9E3779B97F4A7C15u) >> 20 & mask;; i = (i + 1) & mask) {
            if (slots_[i].lines == 0 || slots_[i].key == key) return slots_[i];
        }
    }

    void grow() {
        std::vector<SLOT> old(std::max<std::size_t>(1024, slots_.size() * 2));
        old.swap(slots_);
        for (const SLOT& slot : old) {
            if (slot.lines != 0) find(slot.key) = slot;
        }
    }

    std::vector<SLOT> slots_;
    std::size_t used_ = 0;
};

// Counts, for every byte string of length n that lies inside a line without touching its first
// or last byte, the lines that hold it. Returns the number of lines counted.
std::size_t count_inner_substrings(CSubstringCounts& counts, const std::vector<std::string_view>& lines,
                                   std::size_t n) {
    const std::uint64_t mask = n == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1;
    std::size_t counted = 0;
    for (std::string_view line : lines) {
        if (line.size() < n + 2) continue;
        std::uint64_t window = 0;
        for (std::size_t i = 1; i < n; ++i) window = window << 8 | static_cast<unsigned char>(line[i]);
        for (std::size_t offset = 1; offset + n < line.size(); ++offset) {
            window = (window << 8 | static_cast<unsigned char>(line[offset + n - 1])) & mask;
            counts.add(window, counted);
        }
        if (++counted == kMaxCountedLines) break;
    }
    return counted;
}

std::string unpack_substring(std::uint64_t key, std::size_t n) {
    std::string text(n, '\0');
    for (std::size_t i = n; i-- > 0; key >>= 8) text[i] = static_cast<char>(key & 0xFF);
    return text;
}

}  // namespace

std::string decode_text_bytes(std::string_view bytes) {
    std::string text;
    if (bytes.size() > 2 && bytes.starts_with(kUtf8Bom)) return std::string(bytes.substr(kUtf8Bom.size()));
    if (bytes.starts_with(kUtf16LeBom)) return utf16_bytes_to_utf8(bytes.substr(kUtf16LeBom.size()), false);
    if (bytes.starts_with(kUtf16BeBom)) return utf16_bytes_to_utf8(bytes.substr(kUtf16BeBom.size()), true);
    switch (const int encoding = detect_text_encoding(bytes.data(), bytes.size())) {
    case ENCODING_UTF8:
        return std::string(bytes);
    case ENCODING_UTF16LE:
        return utf16_bytes_to_utf8(bytes, false);
    case ENCODING_UNKNOWN:
        if (is_valid_utf8(bytes)) return std::string(bytes);
        multibyte_to_utf8(text, bytes);
        return text;
    default:
        // The legacy code pages the detection knows; any other answer keeps the bytes.
        const std::string charset(encoding_iconv_name(encoding));
        if (charset.empty()) return std::string(bytes);
        multibyte_to_utf8(text, bytes, charset.c_str());
        return text;
    }
}

bool read_text_file(std::string& out, const std::filesystem::path& path) {
    const platform::CMappedFile file(path);
    if (!file.is_open()) return false;
    out = decode_text_bytes(file.text());
    return true;
}

bool multibyte_to_utf8(std::string& out, std::string_view bytes, const char* charset) {
    return convert_to_utf8(out, bytes, charset, 1);
}

std::string utf16_bytes_to_utf8(std::string_view bytes, bool big_endian) {
    std::string text;
    convert_to_utf8(text, bytes.substr(0, bytes.size() & ~std::size_t{1}), big_endian ? "UTF-16BE" : "UTF-16LE", 2);
    return text;
}

std::u16string_view trim_spaces_w(std::u16string_view text) {
    std::size_t front = 0;
    while (front < text.size() && is_white_unit(text[front])) ++front;
    if (front == text.size()) return text.empty() ? text : std::u16string_view{};
    std::size_t back = text.size();
    while (is_white_unit(text[back - 1])) --back;
    return text.substr(front, back - front);
}

std::size_t utf8_length_of_utf32(std::u32string_view text) {
    static constexpr char32_t kThresholds[] = {0x80, 0x800, 0x10000, 0x200000, 0x4000000};
    std::size_t length = 0;
    for (char32_t code : text) {
        if (code >= 0x80000000) continue;
        length += 1 + std::count_if(std::begin(kThresholds), std::end(kThresholds),
                                    [code](char32_t threshold) { return code >= threshold; });
    }
    return length;
}

bool guess_field_separator(std::string& separator, bool& last_occurrence,
                           const std::vector<std::string_view>& lines) {
    bool chosen = false;
    std::size_t best_count = 0;
    for (std::size_t n = 1; n <= kMaxSeparatorBytes; ++n) {
        CSubstringCounts counts;
        const std::size_t counted = count_inner_substrings(counts, lines, n);
        if (counted < 2) break;
        std::size_t count = 0;
        const std::uint64_t best = counts.best(count);
        if (count <= counted / 2) break;
        if (chosen && count < best_count) break;
        separator = unpack_substring(best, n);
        best_count = count;
        chosen = true;
    }
    if (!chosen) return false;
    std::size_t missing = 0;
    const double first = separator_position_variance(lines, separator, false, missing);
    const double last = separator_position_variance(lines, separator, true, missing);
    last_occurrence = last < first;
    return true;
}

double separator_position_variance(const std::vector<std::string_view>& lines, std::string_view separator,
                                   bool last_occurrence, std::size_t& missing) {
    struct Occurrence {
        double offset;
        double length;
    };
    std::vector<Occurrence> occurrences;
    double length_sum = 0;
    double offset_sum = 0;
    for (std::string_view line : lines) {
        const std::size_t offset = line.size() < separator.size() ? std::string_view::npos
                                   : last_occurrence            ? line.rfind(separator)
                                                                : line.find(separator);
        if (offset == std::string_view::npos) {
            ++missing;
            continue;
        }
        length_sum += static_cast<double>(line.size());
        offset_sum += static_cast<double>(offset);
        occurrences.push_back({static_cast<double>(offset), static_cast<double>(line.size())});
    }
    if (length_sum == 0) return 1.0;
    const double mean = offset_sum / length_sum;
    double variance = 0;
    for (const Occurrence& o : occurrences) {
        // A line of length 0 holds only an empty separator; it adds nothing measurable.
        if (o.length == 0) continue;
        const double d = o.offset / o.length - mean;
        variance += d * d;
    }
    return variance;
}

}  // namespace qelt
