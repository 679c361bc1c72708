/*
 * Detects which language each side of a set of text pairs is in, and uses the answer to put split
 * lines in the project's order. split_bilingual_lines cuts lines into pairs and asks
 * sides_need_swap once for the whole set, which runs language detection when no order is given.
 * separate_bilingual_text goes line by line instead: it scores each line for both languages, by
 * n-gram distance or by script_share, and sort_lines routes it.
 */
#include "text/bilingual_detection.h"

#include "textcore/character_tables.h"
#include "textcore/line_splitting.h"
#include "textcore/spacing.h"
#include "textcore/utf8.h"

#include <algorithm>

namespace qelt {

namespace {

// Both sides have to pass this size before joining stops, so a long side keeps growing while the
// other is still short.
constexpr size_t joined_side_limit = 9999;
// How many lines are split between two steps.
constexpr size_t lines_per_step = 4096;

template <typename Text>
LANGUAGE_PAIR detect_joined_sides(const CTextClassifier& classifier, const std::vector<std::pair<Text, Text>>& pairs) {
    std::string first, second;
    for (const auto& [left, right] : pairs) {
        first.append(left).push_back('\n');
        second.append(right).push_back('\n');
        if (first.size() > joined_side_limit && second.size() > joined_side_limit)
            break;
    }
    return {classifier.detect_language(first.data(), first.size()),
            classifier.detect_language(second.data(), second.size())};
}

// Bounds the cost of profiling a long line; the cut counts bytes, so it may fall inside a UTF-8
// sequence.
constexpr size_t profiled_line_bytes = 1000;

// The scripts a language is written in; empty for languages told apart by profiles only.
std::span<const uint8_t> language_scripts(uint16_t language) {
    // Static storage is needed because the returned span only points at these arrays. Language 4
    // lists kana without Han, so Han characters lower its share: a line of two Han and three kana
    // characters scores 0.4 for language 1 and 0.6 for language 4.
    static constexpr uint8_t han[] = {SCRIPT_HAN};
    static constexpr uint8_t latin[] = {SCRIPT_LATIN};
    static constexpr uint8_t kana[] = {SCRIPT_HIRAGANA, SCRIPT_KATAKANA};
    static constexpr uint8_t hangul[] = {SCRIPT_HANGUL};
    switch (language) {
    case 1: return han;
    case 2: return latin;
    case 4: return kana;
    case 5: return hangul;
    default: return {};
    }
}

// Appends each line to the output its score picks: second when first_score(line) compared with
// second_score(line) says so, the previous line's output on a tie.
template <typename Score, typename PicksSecond>
void sort_lines(std::string& first_out, std::string& second_out, const std::vector<std::string_view>& lines,
                Score score, PicksSecond picks_second) {
    // Ties before the first decided line go to the first output.
    bool second = false;
    for (std::string_view line : lines) {
        const auto [first_score, second_score] = score(line);
        if (first_score != second_score)
            second = picks_second(first_score, second_score);
        std::string& out = second ? second_out : first_out;
        if (!out.empty())
            out.push_back('\n');
        out.append(line);
    }
}


}  // namespace

bool sides_need_swap(const std::vector<std::pair<std::string_view, std::string_view>>& pairs, int order,
                     LANGUAGE_PAIR project_languages, const CTextClassifier& classifier) {
    if (order != 0)
        return order < 0;
    const auto [left, right] = detect_language_pair(classifier, pairs);
    const auto [source, target] = project_languages;
    // A left side already in the source language rules out a swap. With source 2 and target 1,
    // detected (1, 2) and (1, 5) swap, while (2, 1) and (4, 5) stay.
    return left != source && (right == source || left == target);
}

LANGUAGE_PAIR detect_language_pair(const CTextClassifier& classifier,
                                   const std::vector<std::pair<std::string, std::string>>& pairs) {
    return detect_joined_sides(classifier, pairs);
}

LANGUAGE_PAIR detect_language_pair(const CTextClassifier& classifier,
                                   const std::vector<std::pair<std::string_view, std::string_view>>& pairs) {
    return detect_joined_sides(classifier, pairs);
}

LANGUAGE_PAIR detect_language_pair(const std::vector<std::pair<std::string, std::string>>& pairs) {
    return detect_joined_sides(text_classifier(), pairs);
}

LANGUAGE_PAIR detect_language_pair(const std::vector<std::pair<std::string_view, std::string_view>>& pairs) {
    return detect_joined_sides(text_classifier(), pairs);
}

bool separate_bilingual_text(std::string& first_out, std::string& second_out, uint16_t first_language,
                             uint16_t second_language, std::string_view text, const CTextClassifier& classifier) {
    // The text must not view either output, since both are emptied before it is read.
    first_out.clear();
    second_out.clear();
    std::vector<std::string_view> lines;
    if (split_trimmed_lines(lines, text, true) == 0)
        return false;

    const TEXT_PROFILE* first_profile = classifier.find_language_profile(first_language);
    const TEXT_PROFILE* second_profile = classifier.find_language_profile(second_language);
    if (first_profile && second_profile) {
        const auto distances = [&](std::string_view line) {
            std::vector<NGRAM> profile;
            build_ngram_profile(profile, line.data(), std::min(line.size(), profiled_line_bytes));
            return std::pair(profile_distance(*first_profile, profile), profile_distance(*second_profile, profile));
        };
        // The smaller distance is the better fit, the reverse of the share comparison further
        // down.
        sort_lines(first_out, second_out, lines, distances, [](int d1, int d2) { return d1 >= d2; });
        return true;
    }

    const std::span<const uint8_t> first_scripts = language_scripts(first_language);
    const std::span<const uint8_t> second_scripts = language_scripts(second_language);
    if (first_scripts.empty() || second_scripts.empty())
        return false;
    const auto shares = [&](std::string_view line) {
        return std::pair(script_share(line, first_scripts), script_share(line, second_scripts));
    };
    sort_lines(first_out, second_out, lines, shares, [](float s1, float s2) { return s1 <= s2; });
    return true;
}

size_t utf8_to_utf32(std::u32string& out, const char* data, size_t size) {
    out.clear();
    for (size_t pos = 0; pos < size;) {
        const UTF8_SEQUENCE sequence = decode_utf8_sequence(data + pos, size - pos);
        // A length of 0 would leave pos where it is, so the loop has to end here.
        if (sequence.length == 0)
            break;
        out.push_back(char32_t(sequence.code));
        pos += sequence.length;
    }
    return out.size();
}

float script_share(std::string_view text, std::span<const uint8_t> scripts) {
    std::u32string codes;
    utf8_to_utf32(codes, text.data(), text.size());
    size_t common = 0, matching = 0;
    for (char32_t code : codes) {
        // Codes past the table match no script but stay in the divisor below, so they lower the
        // share.
        if (code >= SCRIPT_TABLE_SIZE)
            continue;
        const SCRIPT_ID script = script_table[code];
        if (script == SCRIPT_COMMON)
            ++common;
        else if (std::find(scripts.begin(), scripts.end(), script) != scripts.end())
            ++matching;
    }
    if (codes.size() == common)
        return 1.0f;
    // Common codes do not dilute the share: two Latin and two Cyrillic letters around a space give
    // 2 / (5 - 1) = 0.5 for Latin.
    return float(matching) / float(codes.size() - common);
}

size_t split_bilingual_lines(std::vector<std::pair<std::string_view, std::string_view>>& pairs,
                             const std::vector<std::string_view>& lines, const std::string& separator,
                             bool from_end, int order, LANGUAGE_PAIR project_languages,
                             const CTextClassifier& classifier, const READ_STEP& splitting) {
    // The pairs hold views, so the text behind the lines must outlive them.
    pairs.clear();
    if (separator.empty())
        return 0;
    size_t done = 0;
    for (std::string_view line : lines) {
        // Lines are counted only when a callback is set. With 10,000 lines it is called at 4096
        // and 8192, then after the loop with 10,000.
        if (splitting && ++done % lines_per_step == 0 && !splitting(done, lines.size())) {
            pairs.clear();
            return 0;
        }
        // With the separator "=", the line "a = b = c" gives "a" and "b = c" from the front, but
        // "a = b" and "c" from the end.
        const size_t at = from_end ? line.rfind(separator) : line.find(separator);
        if (at == std::string_view::npos)
            continue;
        const std::string_view left = trim_spaces(line.substr(0, at));
        const std::string_view right = trim_spaces(line.substr(at + separator.size()));
        if (!left.empty() && !right.empty())
            pairs.emplace_back(left, right);
    }
    // The result of this last call is not used, so a stop request here no longer drops the pairs.
    if (splitting && !lines.empty())
        splitting(lines.size(), lines.size());
    // One decision covers all pairs, so a single line in the opposite order is not turned on its
    // own.
    if (!pairs.empty() && sides_need_swap(pairs, order, project_languages, classifier)) {
        for (auto& [left, right] : pairs)
            std::swap(left, right);
    }
    return pairs.size();
}

}  // namespace qelt
