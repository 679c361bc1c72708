#include "project/text_file.h"

#include "platform/mapped_file.h"
#include "text/text_classifier.h"
#include "text/utf8.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <map>

namespace qelt {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Converts with iconv; a sequence iconv cannot decode becomes U+FFFD and the conversion goes on
// after one code unit, so nothing after a bad byte is lost.
bool convert_to_utf8(std::string& out, std::string_view bytes, const char* charset, std::size_t unit) {
    out.clear();
    iconv_t cd = iconv_open("UTF-8", charset);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;

    std::string buffer(bytes.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t in_left = bytes.size();
    std::size_t used = 0;
    while (in_left > 0) {
        char* out_ptr = buffer.data() + used;
        std::size_t out_left = buffer.size() - used;
        const std::size_t result = iconv(cd, &in, &in_left, &out_ptr, &out_left);
        used = buffer.size() - out_left;
        if (result != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // EILSEQ: an invalid sequence; EINVAL: a sequence cut off by the end of the input.
        const std::size_t skip = errno == EINVAL ? in_left : std::min(unit, in_left);
        if (buffer.size() - used < kReplacementCharacter.size()) buffer.resize(buffer.size() * 2);
        std::copy(kReplacementCharacter.begin(), kReplacementCharacter.end(), buffer.begin() + used);
        used += kReplacementCharacter.size();
        in += skip;
        in_left -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    buffer.resize(used);
    out = std::move(buffer);
    return true;
}

bool is_white_unit(char16_t unit) {
    return unit == u' ' || unit == u'\t' || unit == u'\n' || unit == u'\r';
}

// Counts, for every byte string of length n that lies inside a line without touching its first
// or last byte, the lines that hold it. Returns the number of lines counted.
std::size_t count_inner_substrings(std::map<std::string, std::size_t>& counts,
                                   const std::vector<std::string_view>& lines, std::size_t n) {
    constexpr std::size_t kMaxCountedLines = 1025;
    std::size_t counted = 0;
    std::vector<std::string_view> found;
    for (std::string_view line : lines) {
        if (line.size() < n + 2) continue;
        found.clear();
        for (std::size_t offset = 1; offset + n < line.size(); ++offset) found.push_back(line.substr(offset, n));
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        for (std::string_view candidate : found) ++counts[std::string(candidate)];
        if (++counted == kMaxCountedLines) break;
    }
    return counted;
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
    for (std::size_t n = 1;; ++n) {
        std::map<std::string, std::size_t> counts;
        const std::size_t counted = count_inner_substrings(counts, lines, n);
        if (counted < 2) break;
        // The first of the highest counts in byte order: max_element keeps the first maximum.
        const auto best = std::max_element(counts.begin(), counts.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        if (best->second <= counted / 2) break;
        if (chosen && best->second < best_count) break;
        separator = best->first;
        best_count = best->second;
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
