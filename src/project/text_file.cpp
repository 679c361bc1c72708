#include "project/text_file.h"

#include "platform/mapped_file.h"
#include "textcore/charset_conversion.h"
#include "text/text_classifier.h"
#include "textcore/utf8.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace qelt {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

bool is_white_unit(char16_t unit) {
    return unit == u' ' || unit == u'\t' || unit == u'\n' || unit == u'\r';
}

// Separators of bilingual tables are one character (a tab, a bar, an equals sign, a full-width
// colon) or one of the few longer ones people put between columns. Only these are counted, so the
// guess takes one pass over the lines and a table of fixed size whatever they hold; text that many
// lines share (a common beginning, a word every target starts with) is no separator.
constexpr std::string_view kLongSeparators[] = {" = ", " - ", " -- ", " | ", " || ", " ||| ", " : ", " :: ", " => ",
                                                " -> ", " / ", "||", "|||", "::", "=>", "->", "--", "\t\t"};
constexpr std::size_t kMaxCountedLines = 1025;
constexpr std::uint32_t kCodePoints = 0x110000;

// The number of counted lines that hold one candidate; a line adds 1 however often it holds it.
struct LINE_COUNT {
    std::uint32_t lines = 0;
    std::uint32_t last_line = 0;  // numbered from 1

    void add(std::uint32_t line) {
        if (last_line == line) return;
        last_line = line;
        ++lines;
    }
};

// A character as UTF-8 writes it: one to four bytes, no longer form than needed, no surrogate.
bool is_whole_character(const UTF8_SEQUENCE& sequence) {
    static constexpr std::uint32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    return sequence.length >= 1 && sequence.length <= 4 && sequence.code >= kShortest[sequence.length] &&
           sequence.code < kCodePoints && (sequence.code < 0xD800 || sequence.code > 0xDFFF);
}

// How many lines hold each candidate strictly inside (touching neither the first nor the last
// byte): every character, and each of the longer separators.
class CSeparatorCounts {
public:
    CSeparatorCounts() : characters_(kCodePoints), long_starts_(1 << 16) {
        for (std::string_view separator : kLongSeparators) long_starts_[pair_at(separator, 0)] = true;
    }

    void count_line(std::string_view line, std::uint32_t number) {
        const std::size_t end = line.size() - 1;
        for (std::size_t at = 1; at < end;) {
            if (long_starts_[pair_at(line, at)]) count_long_separators(line.substr(at, end - at), number);
            const UTF8_SEQUENCE sequence = decode_utf8_sequence(line.data() + at, end - at);
            if (is_whole_character(sequence)) characters_[sequence.code].add(number);
            at += sequence.length == 0 ? 1 : sequence.length;
        }
    }

    // The candidate held by the most lines; among equals the one of more characters, then the
    // first in byte order. Its count in `lines`.
    std::string best(std::size_t& lines) const {
        std::string chosen;
        std::size_t chosen_characters = 0;
        lines = 0;
        // Code point order is the byte order of their UTF-8 forms.
        for (std::uint32_t code = 0; code < kCodePoints; ++code) {
            if (characters_[code].lines <= lines) continue;
            lines = characters_[code].lines;
            chosen.clear();
            append_utf8(chosen, code);
            chosen_characters = 1;
        }
        for (std::size_t i = 0; i < std::size(kLongSeparators); ++i) {
            const std::string_view separator = kLongSeparators[i];
            const std::size_t count = long_[i].lines;
            if (count == 0 || count < lines || (count == lines && (separator.size() < chosen_characters ||
                                                     (separator.size() == chosen_characters && separator >= chosen))))
                continue;
            lines = count;
            chosen = separator;
            chosen_characters = separator.size();
        }
        return chosen;
    }

private:
    // The first two bytes of the text from `at`, as one number (a missing second byte as 0).
    static std::size_t pair_at(std::string_view text, std::size_t at) {
        const auto second = at + 1 < text.size() ? static_cast<unsigned char>(text[at + 1]) : 0u;
        return std::size_t{static_cast<unsigned char>(text[at])} << 8 | second;
    }

    void count_long_separators(std::string_view rest, std::uint32_t number) {
        for (std::size_t i = 0; i < std::size(kLongSeparators); ++i) {
            if (rest.starts_with(kLongSeparators[i])) long_[i].add(number);
        }
    }

    std::vector<LINE_COUNT> characters_;
    std::vector<bool> long_starts_;
    LINE_COUNT long_[std::size(kLongSeparators)];
};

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

std::string load_text_file(std::string& out, const std::filesystem::path& path) {
    return load_text_file_with_progress(out, path, {});
}

std::string load_text_file_with_progress(std::string& out, const std::filesystem::path& path,
                                         const READ_STEP& reading) {
    const platform::CMappedFile file(path, platform::FILE_HOLD::copied, reading);
    if (!file.is_open()) return file.error();
    out = decode_text_bytes(file.text());
    return {};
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
    CSeparatorCounts counts;
    std::uint32_t counted = 0;
    for (std::string_view line : lines) {
        if (line.size() < 3) continue;
        counts.count_line(line, ++counted);
        if (counted == kMaxCountedLines) break;
    }
    if (counted < 2) return false;
    std::size_t count = 0;
    std::string best = counts.best(count);
    if (count <= counted / 2) return false;
    separator = std::move(best);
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
