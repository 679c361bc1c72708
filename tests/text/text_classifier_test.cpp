/*
 * Tests the n-gram classifier from the bottom up: building a ranked profile from bytes, measuring
 * the distance between two profiles, storing profiles on disk, and picking the nearest one as the
 * encoding or language of a text. The small tests use hand-made profiles, in which an n-gram's
 * position is its rank. The last fixture loads the profiles in the program's language directory
 * and measures their hit rate on sample files whose names carry the expected answers. A classifier
 * has to load two model files before it can answer from profiles; without them only byte order
 * marks are recognised.
 */
#include "text/text_classifier.h"

#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include <string>
#include <vector>

namespace qelt {
namespace {

// Pads the unused tail with 0xFF, as the profile builder and the file format do, so that results
// compare equal byte for byte. Callers must pass no more bytes than the array holds.
NGRAM ngram(std::string_view bytes) {
    NGRAM result;
    result.bytes.fill(0xFF);
    for (size_t i = 0; i < bytes.size(); ++i)
        result.bytes[i] = uint8_t(bytes[i]);
    return result;
}

// Drops the success flag: for a text that is too short the vector comes back empty, because it
// started empty.
std::vector<NGRAM> profile_of(std::string_view text) {
    std::vector<NGRAM> out;
    build_ngram_profile(out, text.data(), text.size());
    return out;
}

// The order of the grams is their rank, most frequent first, and the rank is what the distance
// works with.
TEXT_PROFILE make_profile(uint32_t id, std::vector<std::string_view> grams) {
    TEXT_PROFILE profile;
    profile.id = id;
    for (std::string_view gram : grams)
        profile.ngrams.push_back(ngram(gram));
    return profile;
}

TEST(NgramProfile, RanksByCount) {
    // Overlapping windows count: "aaaaa" holds "a" 5 times, "aa" 4, "aaa" 3, "aaaa" 2 and "aaaaa"
    // once, so the counts alone fix the order.
    EXPECT_EQ(profile_of("aaaaa"),
              (std::vector<NGRAM>{ngram("a"), ngram("aa"), ngram("aaa"), ngram("aaaa"), ngram("aaaaa")}));
}

TEST(NgramProfile, CountsExactlyTheConsecutiveSequences) {
    const std::vector<NGRAM> profile = profile_of("abcdef");
    // 6 + 5 + 4 + 3 + 2 distinct sequences, each seen once.
    ASSERT_EQ(profile.size(), 20u);
    for (std::string_view two : {"ab", "bc", "cd", "de", "ef"})
        EXPECT_NE(std::find(profile.begin(), profile.end(), ngram(two)), profile.end()) << two;
    // Neither a gap ("ac" skips the b) nor a wrap from the end to the start ("fa") may produce an
    // n-gram.
    EXPECT_EQ(std::find(profile.begin(), profile.end(), ngram("ac")), profile.end());
    EXPECT_EQ(std::find(profile.begin(), profile.end(), ngram("fa")), profile.end());
}

TEST(NgramProfile, EqualCountsOrderByNgramDescendingWithSignedBytes) {
    // Every n-gram occurs once; the high bytes sort below ASCII because bytes compare signed.
    const std::string text = "b\xC3z\x80y";
    const std::vector<NGRAM> profile = profile_of(text);
    // A five-byte text has 5 + 4 + 3 + 2 + 1 windows of one to five bytes.
    ASSERT_EQ(profile.size(), 15u);
    // Each entry must be strictly below the one before it, which also rules out duplicates.
    for (size_t i = 1; i < profile.size(); ++i)
        EXPECT_TRUE(ngram_less(profile[i], profile[i - 1])) << i;
    EXPECT_EQ(profile.front(), ngram("z"));  // padding (-1) is above 0x80 (-128)
    EXPECT_EQ(profile.back(), ngram("\x80"));
}

TEST(NgramProfile, TooShortTextHasNoProfile) {
    // Four bytes are one short of the longest n-gram. On refusal the output keeps its earlier
    // content, so a caller has to check the result and not whether the vector is empty.
    std::vector<NGRAM> out = {ngram("x")};
    EXPECT_FALSE(build_ngram_profile(out, "abcd", 4));
    EXPECT_EQ(out.size(), 1u);
}

TEST(NgramProfile, CapsAtFourHundredKeepingHigherNgramsAtTheCut) {
    // 1000 distinct bytes pairs, all seen once: far more than 400 n-grams of count 1.
    std::string text;
    // Builds 500 bytes by pairing i with 255 - i: 0x00 0xFF, 0x01 0xFE and so on. The zero byte is
    // real content, which is why lengths are passed along instead of C strings.
    for (int i = 0; i < 250; ++i)
        text += char(i) + std::string(1, char(255 - i));
    const std::vector<NGRAM> profile = profile_of(text);
    ASSERT_EQ(profile.size(), max_text_profile_size);
    // Single bytes occur twice or more; the rest of the profile is count-1 n-grams in
    // descending order, so the last one kept is above every count-1 n-gram dropped.
    std::vector<NGRAM> everything;
    // Lists the 500 + 499 + 498 + 497 + 496 windows without using the builder. Repeats do no harm,
    // because an entry is only looked up.
    for (size_t n = 1; n <= 5; ++n) {
        for (size_t i = 0; i + n <= text.size(); ++i)
            everything.push_back(ngram(std::string_view(text).substr(i, n)));
    }
    for (const NGRAM& gram : everything) {
        if (std::find(profile.begin(), profile.end(), gram) == profile.end()) {
            EXPECT_FALSE(ngram_less(profile.back(), gram));
        }
    }
}

TEST(ProfileDistance, OutOfPlaceMeasure) {
    // The sum runs over the profile's n-grams, each adding the difference between its two ranks,
    // or the profile's size when the text lacks it. For the text x, a: "a" moved from rank 0 to 1
    // and adds 1, "b" and "c" are missing and add 3 each, giving 7. "x" is not in the profile and
    // adds nothing.
    const TEXT_PROFILE profile = make_profile(1, {"a", "b", "c"});
    struct Case {
        std::vector<std::string_view> text;
        int distance;
    };
    const Case cases[] = {
        {{"a", "b", "c"}, 0},
        {{"c", "b", "a"}, 2 + 0 + 2},
        {{"x", "a"}, 1 + 3 + 3},
        {{"x", "y"}, 9},
        {{}, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        EXPECT_EQ(profile_distance(profile, make_profile(0, c.text).ngrams), c.distance);
    }
}

class ClassifierFiles : public ::testing::Test {
protected:
    // These are the two file names load() needs in its directory. A failed ASSERT leaves only this
    // helper, and the calling test carries on with its next line.
    void write_models(const std::vector<TEXT_PROFILE>& encodings, const std::vector<TEXT_PROFILE>& languages) {
        ASSERT_TRUE(write_profile_file(encodings, dir / "mixed.model"));
        ASSERT_TRUE(write_profile_file(languages, dir / "language.model"));
    }
    testing::TempDir dir;
};

TEST_F(ClassifierFiles, ProfileFileRoundTripsByteExact) {
    const std::vector<TEXT_PROFILE> profiles = {make_profile(3, {"ab", "\xFF\x01"}), make_profile(8, {})};
    ASSERT_TRUE(write_profile_file(profiles, dir / "p.model"));
    // The layout is the magic NGRM, a 16-bit profile count, then per profile a 32-bit id, a 16-bit
    // n-gram count and five bytes per n-gram, with little-endian numbers. That makes 4 + 2 + (6 +
    // 10) + 6 = 28 bytes. The explicit lengths keep the zero bytes, which would otherwise end the
    // strings.
    const std::string expected = std::string("NGRM", 4) + std::string("\x02\x00", 2) +
                                 std::string("\x03\x00\x00\x00\x02\x00", 6) + "ab\xFF\xFF\xFF" +
                                 std::string("\xFF\x01\xFF\xFF\xFF", 5) + std::string("\x08\x00\x00\x00\x00\x00", 6);
    EXPECT_EQ(testing::read_file_bytes(dir / "p.model"), expected);

    std::vector<TEXT_PROFILE> read;
    ASSERT_TRUE(read_profile_file(read, dir / "p.model"));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].id, 3u);
    EXPECT_EQ(read[0].ngrams, profiles[0].ngrams);
    EXPECT_TRUE(read[1].ngrams.empty());
}

TEST_F(ClassifierFiles, TruncatedFileKeepsCompleteProfilesAndFails) {
    ASSERT_TRUE(write_profile_file({make_profile(1, {"a"}), make_profile(2, {"b", "c"})}, dir / "p.model"));
    std::string bytes = testing::read_file_bytes(dir / "p.model");
    // Cuts into the padding of "c", the last n-gram of profile 2. That profile is then dropped
    // whole, "b" included, while profile 1 stays in the output although the read reports failure.
    bytes.pop_back();
    testing::write_file_bytes(dir / "p.model", bytes);
    std::vector<TEXT_PROFILE> read;
    EXPECT_FALSE(read_profile_file(read, dir / "p.model"));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].id, 1u);
    EXPECT_FALSE(read_profile_file(read, dir / "missing.model"));
}

TEST_F(ClassifierFiles, NotLoadedStillAnswersByteOrderMarks) {
    CTextClassifier classifier;
    EXPECT_FALSE(classifier.load(dir.path()));
    struct Case {
        std::string bytes;
        int encoding;
    };
    // Both marks need at least three bytes of text: FF FE alone is unknown and becomes UTF-16LE
    // with one more byte, while EF BB BF is complete at three.
    const Case cases[] = {
        {std::string("\xFF\xFE", 2), ENCODING_UNKNOWN},
        {std::string("\xFF\xFE\x41", 3), ENCODING_UTF16LE},
        {"\xEF\xBB\xBF", ENCODING_UTF8},
        {"\xEF\xBB", ENCODING_UNKNOWN},
        {"plain text", ENCODING_UNKNOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        EXPECT_EQ(classifier.detect_text_encoding(c.bytes.data(), c.bytes.size()), c.encoding);
    }
    EXPECT_EQ(classifier.detect_language("some english text", 17), 0);
}

TEST_F(ClassifierFiles, OneMissingFileLeavesTheClassifierUnloaded) {
    // With only the encoding file present load() must fail and loaded() stay false; one half is
    // not enough.
    ASSERT_TRUE(write_profile_file({make_profile(1, {"a"})}, dir / "mixed.model"));
    CTextClassifier classifier;
    EXPECT_FALSE(classifier.load(dir.path()));
    EXPECT_FALSE(classifier.loaded());
}

TEST_F(ClassifierFiles, PicksTheClosestProfile) {
    // Profiles of equal size, as trained profiles are.
    TEXT_PROFILE english{profile_of("the cat sat on the mat and then the dog sat there"), 2};
    TEXT_PROFILE digits{profile_of("0123 4567 8901 2345 6789 0123 4567"), 9};
    // Equal lengths matter because a missing n-gram costs the profile's size: with 30 entries a
    // complete miss is 30 * 30 = 900 for both, whereas a shorter profile could win by its length
    // alone.
    english.ngrams.resize(30);
    digits.ngrams.resize(30);
    // The two files hold the profiles in opposite order, and each answer expected below is the
    // second entry of its file, so simply returning the first profile would fail.
    write_models({english, digits}, {digits, english});
    CTextClassifier classifier;
    ASSERT_TRUE(classifier.load(dir.path()));
    const std::string text = "the mat and the cat";
    EXPECT_EQ(classifier.detect_language(text.data(), text.size()), 2);
    EXPECT_EQ(classifier.detect_text_encoding("4567 0123", 9), 9);
    ASSERT_NE(classifier.find_language_profile(9), nullptr);
    EXPECT_EQ(classifier.find_language_profile(5), nullptr);
}

TEST(ClassifierScore, ShortTextScoresSquaresAndTheShortestProfileWins) {
    const std::vector<TEXT_PROFILE> profiles = {make_profile(1, {"a", "b", "c"}), make_profile(2, {"a", "b"}),
                                                make_profile(3, {"x", "y"})};
    // Four bytes are too few for a profile, so the n-grams all count as missing and a profile
    // scores its size squared: 3 * 3 = 9 for id 1, 2 * 2 = 4 for ids 2 and 3. The lowest score
    // comes first.
    const PROFILE_SCORES scores = CTextClassifier::score("abab", 4, profiles);
    ASSERT_EQ(scores.size(), 3u);
    EXPECT_EQ(scores[0].first, 4);
    EXPECT_EQ(scores[0].second->id, 2u);  // ties keep file order
    EXPECT_EQ(scores[1].second->id, 3u);
    EXPECT_EQ(scores[2].first, 9);
}

}  // namespace
}  // namespace qelt

namespace qelt {
namespace {

struct HELD_OUT_SAMPLE {
    std::string name;
    int encoding = 0;
    // Has to stay an unsigned short, because sscanf stores into it through %hu.
    uint16_t language = 0;
    std::string bytes;
};

// Samples are named e<encoding>_l<language>_<source>_<n>.txt by the profile trainer.
std::vector<HELD_OUT_SAMPLE> read_held_out_samples() {
    std::vector<HELD_OUT_SAMPLE> samples;
    for (const auto& entry : std::filesystem::directory_iterator(QELT_DETECTION_SAMPLES)) {
        HELD_OUT_SAMPLE sample;
        sample.name = entry.path().filename().string();
        // Both numbers must parse, otherwise the file is passed over without an error. A name
        // starting with e3_l9_ gives encoding 3 and language 9.
        if (std::sscanf(sample.name.c_str(), "e%d_l%hu_", &sample.encoding, &sample.language) != 2)
            continue;
        sample.bytes = testing::read_file_bytes(entry.path());
        samples.push_back(std::move(sample));
    }
    return samples;
}

class ShippedProfiles : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the bodies can count on loaded
    // profiles and at least one sample.
    void SetUp() override {
        ASSERT_TRUE(classifier.load(testing::bin_dir() / "language"));
        samples = read_held_out_samples();
        ASSERT_FALSE(samples.empty());
    }

    // Share of correct answers per expected class, printed so the figures can be quoted.
    template <typename Detect>
    std::map<std::string, double> accuracy(const char* what, Detect detect) {
        std::map<std::string, std::pair<int, int>> tally;  // class -> (right, all)
        for (const HELD_OUT_SAMPLE& sample : samples) {
            // The callback returns the pair (expected, answer); a negative expected value takes
            // the sample out of the tally.
            const auto [expected, answer] = detect(sample);
            if (expected < 0)
                continue;
            // A new key starts at 0 right of 0, and its sample is counted at once, so the division
            // below never has a zero divisor.
            auto& [right, all] = tally[std::string(what) + " " + std::to_string(expected)];
            right += answer == expected;
            ++all;
            if (answer != expected)
                std::printf("  %s: %s detected as %d\n", what, sample.name.c_str(), answer);
        }
        std::map<std::string, double> shares;
        for (const auto& [name, counts] : tally) {
            // The cast avoids integer division, which would turn 18 of 20 into 0 instead of 0.9.
            shares[name] = double(counts.first) / counts.second;
            std::printf("%s: %d/%d\n", name.c_str(), counts.first, counts.second);
        }
        return shares;
    }

    CTextClassifier classifier;
    std::vector<HELD_OUT_SAMPLE> samples;
};

TEST_F(ShippedProfiles, TellEncodingsApartOnHeldOutText) {
    const auto shares = accuracy("encoding", [&](const HELD_OUT_SAMPLE& sample) {
        return std::pair(sample.encoding, classifier.detect_text_encoding(sample.bytes.data(), sample.bytes.size()));
    });
    // Eight classes must turn up, so a class whose samples went missing fails here instead of
    // going unmeasured. Each then has to reach 0.9 by itself; a good average cannot cover for a
    // weak class.
    EXPECT_EQ(shares.size(), 8u);
    for (const auto& [name, share] : shares)
        EXPECT_GE(share, 0.9) << name;
}

TEST_F(ShippedProfiles, TellLanguagesApartOnHeldOutText) {
    const auto shares = accuracy("language", [&](const HELD_OUT_SAMPLE& sample) {
        // Samples in another encoding or with language 0 get -1 and are left out. The detector
        // still runs on them, since its result is computed before the tally looks at the marker.
        const bool utf8_language = sample.encoding == ENCODING_UTF8 && sample.language != 0;
        return std::pair(utf8_language ? int(sample.language) : -1,
                         int(classifier.detect_language(sample.bytes.data(), sample.bytes.size())));
    });
    EXPECT_EQ(shares.size(), 8u);
    for (const auto& [name, share] : shares)
        EXPECT_GE(share, 0.9) << name;
}

}  // namespace
}  // namespace qelt
