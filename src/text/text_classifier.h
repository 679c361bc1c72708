#pragma once
// Guessing the encoding of bytes and the language of text from byte n-gram profiles.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qelt {

// One to five consecutive bytes, padded at the end with 0xFF.
struct NGRAM {
    std::array<uint8_t, 5> bytes{};
    friend bool operator==(const NGRAM&, const NGRAM&) = default;
};

// Order between n-grams, byte by byte with each byte taken as signed.
bool ngram_less(const NGRAM& a, const NGRAM& b);

// N-grams in rank order, rank 0 the most frequent; the id is an encoding number or a language id.
struct TEXT_PROFILE {
    std::vector<NGRAM> ngrams;
    uint32_t id = 0;
};

// What detect_text_encoding answers. 0-3 are what every caller knows; the others name the
// legacy code pages the encoding profiles are trained on.
enum TEXT_ENCODING : int {
    ENCODING_UNKNOWN = 0,
    ENCODING_UTF8 = 1,
    ENCODING_UTF16LE = 2,
    ENCODING_ANSI = 3,  // GB18030, standing in for the Chinese system code page
    ENCODING_BIG5 = 4,
    ENCODING_SHIFT_JIS = 5,
    ENCODING_EUC_KR = 6,
    ENCODING_WINDOWS_1251 = 7,
    ENCODING_WINDOWS_1252 = 8,
};

// The iconv name of an encoding number, empty for unknown numbers.
std::string_view encoding_iconv_name(int encoding);

inline constexpr size_t max_text_profile_size = 400;

// The 400 most frequent n-grams of the bytes (n = 1..5), equal counts by n-gram order
// descending. False, with out untouched, below 5 bytes.
bool build_ngram_profile(std::vector<NGRAM>& out, const char* text, size_t size);

// Out-of-place distance: |i - j| for an n-gram at rank i in the profile and j in the text
// profile, the profile's size for one missing from the text profile.
int profile_distance(const TEXT_PROFILE& profile, const std::vector<NGRAM>& text_profile);

// Reads and writes one profile file; reading stops at the first short field with false,
// keeping the profiles completed before it.
bool read_profile_file(std::vector<TEXT_PROFILE>& profiles, const std::filesystem::path& file);
bool write_profile_file(const std::vector<TEXT_PROFILE>& profiles, const std::filesystem::path& file);

using PROFILE_SCORES = std::vector<std::pair<int, const TEXT_PROFILE*>>;

class CTextClassifier {
public:
    // Reads "mixed.model" (encodings) and "language.model" (languages) from the folder; the
    // classifier counts as loaded only when both were read completely.
    bool load(const std::filesystem::path& language_folder);
    bool loaded() const { return loaded_; }

    // Distances of the text from every profile of the set, best first; ties keep file order.
    static PROFILE_SCORES score(const char* text, size_t size, const std::vector<TEXT_PROFILE>& profiles);

    int detect_text_encoding(const char* data, size_t size) const;
    uint16_t detect_language(const char* text, size_t size) const;

    const std::vector<TEXT_PROFILE>& encoding_profiles() const { return encoding_profiles_; }
    const std::vector<TEXT_PROFILE>& language_profiles() const { return language_profiles_; }
    // The profile of a language, null when the language set has none.
    const TEXT_PROFILE* find_language_profile(uint16_t language) const;

private:
    std::vector<TEXT_PROFILE> encoding_profiles_;
    std::vector<TEXT_PROFILE> language_profiles_;
    bool loaded_ = false;
};

// The one classifier of the process; empty until the start-up list loads it.
CTextClassifier& text_classifier();

int detect_text_encoding(const char* data, size_t size);
uint16_t detect_language(const char* text, size_t size);

}  // namespace qelt
