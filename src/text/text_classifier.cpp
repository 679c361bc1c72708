/*
 * Guesses the encoding or language of a text by ranking its most frequent byte n-grams and
 * comparing that ranking with stored profiles. The profile at the smallest distance wins. Profiles
 * come from two files through load, which must succeed before anything but a byte order mark can
 * be recognised. The free functions at the end share one classifier, so loading it serves them
 * all.
 */
#include "text/text_classifier.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace qelt {

namespace {

constexpr size_t ngram_length = 5;
// Caps the work on long texts: with up to five n-grams starting at each byte, at most 40960 keys
// are collected.
constexpr size_t max_profiled_bytes = 8192;
constexpr uint32_t profile_file_header = 0x4D52474E;  // "NGRM"; readers do not interpret it

// Packs an n-gram into an integer whose unsigned order is the signed byte order of the
// n-gram: flipping the top bit of each byte maps -128..127 onto 0..255.
uint64_t ngram_key(const uint8_t* bytes) {
    // The five bytes fill the low 40 bits, the first byte highest. As 0xFF becomes 0x7F and 0x00
    // becomes 0x80, the padding byte sorts just below zero.
    uint64_t key = 0;
    for (size_t i = 0; i < ngram_length; ++i)
        key = (key << 8) | uint8_t(bytes[i] ^ 0x80);
    return key;
}

NGRAM ngram_from_key(uint64_t key) {
    NGRAM ngram;
    // Undoes ngram_key: the lowest byte of the key is the last of the n-gram, so the array is
    // filled from its end.
    for (size_t i = ngram_length; i-- > 0;) {
        ngram.bytes[i] = uint8_t((key & 0xFF) ^ 0x80);
        key >>= 8;
    }
    return ngram;
}

// Every padded n-gram of the text, n = 1..5, as a key.
std::vector<uint64_t> collect_ngram_keys(const uint8_t* text, size_t size) {
    std::vector<uint64_t> keys;
    // An upper bound, since longer n-grams have fewer starting places: five bytes give 5 + 4 + 3 +
    // 2 + 1 = 15 keys, not 25.
    keys.reserve(size * ngram_length);
    for (size_t n = 1; n <= ngram_length; ++n) {
        for (size_t start = 0; start + n <= size; ++start) {
            // Padding gives all lengths one size, so "ab" becomes 61 62 FF FF FF. Valid UTF-8 has
            // no FF byte, so in such text a short n-gram cannot be confused with a longer one.
            uint8_t padded[ngram_length] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
            std::copy_n(text + start, n, padded);
            keys.push_back(ngram_key(padded));
        }
    }
    return keys;
}

// Reads little-endian values in sequence. A failed read leaves the position where it was, and
// since the position never passes the end, the subtractions below cannot wrap.
class CByteReader {
public:
    explicit CByteReader(std::string_view bytes) : bytes_(bytes) {}

    template <typename T>
    bool read(T& value) {
        if (bytes_.size() - pos_ < sizeof(T))
            return false;
        value = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            value |= T(uint8_t(bytes_[pos_ + i])) << (8 * i);
        pos_ += sizeof(T);
        return true;
    }

    bool read_ngrams(std::vector<NGRAM>& out, size_t count) {
        // Dividing the bytes left avoids a product that could overflow, and the check comes before
        // the allocation.
        if ((bytes_.size() - pos_) / ngram_length < count)
            return false;
        out.resize(count);
        for (NGRAM& ngram : out) {
            std::copy_n(bytes_.data() + pos_, ngram_length, ngram.bytes.data());
            pos_ += ngram_length;
        }
        return true;
    }

private:
    std::string_view bytes_;
    size_t pos_ = 0;
};

template <typename T>
void append_le(std::string& out, T value) {
    // The counterpart of CByteReader::read: the u16 value 0x1234 is stored as 34 12 on any
    // machine.
    for (size_t i = 0; i < sizeof(T); ++i)
        out.push_back(char(uint8_t(value >> (8 * i))));
}

}  // namespace

bool ngram_less(const NGRAM& a, const NGRAM& b) {
    // The same order that settles equal counts in build_ngram_profile, where the higher n-gram
    // comes first.
    return ngram_key(a.bytes.data()) < ngram_key(b.bytes.data());
}

std::string_view encoding_iconv_name(int encoding) {
    switch (encoding) {
    case ENCODING_UTF8: return "UTF-8";
    case ENCODING_UTF16LE: return "UTF-16LE";
    case ENCODING_ANSI: return "GB18030";
    case ENCODING_BIG5: return "BIG5";
    case ENCODING_SHIFT_JIS: return "SHIFT_JIS";
    case ENCODING_EUC_KR: return "EUC-KR";
    case ENCODING_WINDOWS_1251: return "CP1251";
    case ENCODING_WINDOWS_1252: return "CP1252";
    // An encoding without a name here gives an empty view, which the caller has to check for.
    default: return {};
    }
}

bool build_ngram_profile(std::vector<NGRAM>& out, const char* text, size_t size) {
    // A text shorter than the longest n-gram gets no profile, and out keeps what it held.
    if (size < ngram_length)
        return false;
    std::vector<uint64_t> keys = collect_ngram_keys(reinterpret_cast<const uint8_t*>(text), size);
    // Sorting brings equal keys together, so the loop below counts each n-gram as the length of
    // its run.
    std::sort(keys.begin(), keys.end());

    std::vector<std::pair<size_t, uint64_t>> counted;  // (count, key)
    for (size_t i = 0; i < keys.size();) {
        size_t run = i + 1;
        while (run < keys.size() && keys[run] == keys[i])
            ++run;
        counted.emplace_back(run - i, keys[i]);
        i = run;
    }
    // Highest count first; among equal counts the higher n-gram first.
    const size_t kept = std::min(counted.size(), max_text_profile_size);
    // The keys in counted are distinct, so no two entries tie and the ranking is the same on each
    // run. Just the kept part needs sorting.
    std::partial_sort(counted.begin(), counted.begin() + kept, counted.end(),
                      [](const auto& a, const auto& b) { return a > b; });
    out.clear();
    out.reserve(kept);
    for (size_t i = 0; i < kept; ++i)
        out.push_back(ngram_from_key(counted[i].second));
    return true;
}

int profile_distance(const TEXT_PROFILE& profile, const std::vector<NGRAM>& text_profile) {
    const int size = int(profile.ngrams.size());
    int distance = 0;
    for (int i = 0; i < size; ++i) {
        const auto found = std::find(text_profile.begin(), text_profile.end(), profile.ngrams[i]);
        // Each n-gram costs the difference between its two ranks, or the profile's size if the
        // text lacks it. For profile A, B, C and text B, A that is 1 + 1 + 3 = 5. N-grams found in
        // the text alone cost nothing.
        distance += found == text_profile.end() ? size : std::abs(i - int(found - text_profile.begin()));
    }
    return distance;
}

bool read_profile_file(std::vector<TEXT_PROFILE>& profiles, const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        return false;
    const std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    CByteReader reader(bytes);
    uint32_t header = 0;
    uint16_t count = 0;
    if (!reader.read(header) || !reader.read(count))
        return false;
    // The old list is replaced once the header and count have been read. Damage further on returns
    // false but leaves the profiles read so far.
    profiles.clear();
    profiles.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
        TEXT_PROFILE profile;
        uint16_t ngram_count = 0;
        if (!reader.read(profile.id) || !reader.read(ngram_count) || !reader.read_ngrams(profile.ngrams, ngram_count))
            return false;
        profiles.push_back(std::move(profile));
    }
    return true;
}

bool write_profile_file(const std::vector<TEXT_PROFILE>& profiles, const std::filesystem::path& file) {
    // Counts are stored in 16 bits, so a larger list is refused rather than cut short; the same
    // holds for the n-grams of a profile.
    if (profiles.size() > UINT16_MAX)
        return false;
    std::string bytes;
    append_le(bytes, profile_file_header);
    append_le(bytes, uint16_t(profiles.size()));
    for (const TEXT_PROFILE& profile : profiles) {
        if (profile.ngrams.size() > UINT16_MAX)
            return false;
        append_le(bytes, profile.id);
        append_le(bytes, uint16_t(profile.ngrams.size()));
        for (const NGRAM& ngram : profile.ngrams)
            bytes.append(reinterpret_cast<const char*>(ngram.bytes.data()), ngram.bytes.size());
    }
    std::filesystem::path temporary = file;
    temporary += ".tmp";
    {
        // The new content goes to a temporary file first, so a failed write leaves the existing
        // file as it was. The inner scope closes the stream before the rename, which Windows would
        // refuse for a file still open this way.
        std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
        if (!stream.write(bytes.data(), std::streamsize(bytes.size())) || !stream.flush())
            return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, file, error);
    return !error;
}

bool CTextClassifier::load(const std::filesystem::path& language_folder) {
    const bool encodings = read_profile_file(encoding_profiles_, language_folder / "mixed.model");
    const bool languages = read_profile_file(language_profiles_, language_folder / "language.model");
    // Both files are read even if the first fails, and one failure turns profile matching off for
    // encodings and languages alike.
    loaded_ = encodings && languages;
    return loaded_;
}

PROFILE_SCORES CTextClassifier::score(const char* text, size_t size, const std::vector<TEXT_PROFILE>& profiles) {
    std::vector<NGRAM> text_profile;
    // A text under five bytes leaves the profile empty, so each stored profile gets its size
    // squared as distance.
    build_ngram_profile(text_profile, text, size);
    PROFILE_SCORES scores;
    scores.reserve(profiles.size());
    for (const TEXT_PROFILE& profile : profiles)
        scores.emplace_back(profile_distance(profile, text_profile), &profile);
    // A stable sort lets the profile that comes first in the file win a tie. The scores point into
    // profiles and are valid until that list changes.
    std::stable_sort(scores.begin(), scores.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return scores;
}

int CTextClassifier::detect_text_encoding(const char* data, size_t size) const {
    // The byte order marks are checked before loaded_, so they are recognised without any
    // profiles. The size check covers the three bytes read.
    if (size > 2) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(data);
        if (bytes[0] == 0xFF && bytes[1] == 0xFE)
            return ENCODING_UTF16LE;
        if (bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
            return ENCODING_UTF8;
    }
    if (!loaded_)
        return ENCODING_UNKNOWN;
    const PROFILE_SCORES scores = score(data, std::min(size, max_profiled_bytes), encoding_profiles_);
    return scores.empty() ? ENCODING_UNKNOWN : int(scores.front().second->id);
}

uint16_t CTextClassifier::detect_language(const char* text, size_t size) const {
    // Without loaded profiles the answer is 0, the same as for an empty profile list.
    if (!loaded_)
        return 0;
    const PROFILE_SCORES scores = score(text, std::min(size, max_profiled_bytes), language_profiles_);
    return scores.empty() ? 0 : uint16_t(scores.front().second->id);
}

const TEXT_PROFILE* CTextClassifier::find_language_profile(uint16_t language) const {
    for (const TEXT_PROFILE& profile : language_profiles_) {
        if (profile.id == language)
            return &profile;
    }
    return nullptr;
}

CTextClassifier& text_classifier() {
    // Created on first use, which C++ guarantees to happen once even if several threads arrive
    // together. That guarantee does not extend to calling load while another thread is detecting.
    static CTextClassifier classifier;
    return classifier;
}

int detect_text_encoding(const char* data, size_t size) {
    return text_classifier().detect_text_encoding(data, size);
}

uint16_t detect_language(const char* text, size_t size) {
    return text_classifier().detect_language(text, size);
}

}  // namespace qelt
