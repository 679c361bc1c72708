/*
 * Packs fixture models into a temporary folder, loads them through load_translate2_engine and
 * compares load codes, token framing, translations, options and language tables with literal
 * values or with results recorded from the reference runtime. Most tests are tables: a row names a
 * package type and a model, load() turns it into an engine, and the calls on that engine are
 * checked against the rest of the row. Outputs often start as "old", so that a test can tell a
 * text that was replaced or cleared from one left alone.
 */
#include "mt/local/translate2_engine.h"
#include "mt/local/translate2_engine_kinds.h"

#include "mt/local/fixture_packages.h"
#include "mt/local/package_bytes.h"

#include "testing/stored_zip.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>

namespace qelt::mt::local {
namespace {

using qelt::testing::expected_translation;
using qelt::testing::FIXTURE_PACKAGE;
using qelt::testing::pack_fixture_model;
using qelt::testing::TempDir;
using qelt::testing::wide_path;

using TOKENS = std::vector<std::string>;

class Translate2EngineTest : public ::testing::Test {
protected:
    // Packs the fixture, loads it and hands the engine on as the base class, which has the calls
    // the tests need beyond CTranslate2Engine. A load with another code is recorded as a failure
    // here but does not stop the test, so a caller that must not go on with a null engine asserts
    // on the result.
    std::unique_ptr<CBaseTranslate2Engine> load(const FIXTURE_PACKAGE& fixture) {
        int code = 1;
        std::unique_ptr<CTranslate2Engine> engine = load_translate2_engine(wide_path(pack_fixture_model(folder_.path(), fixture)), code);
        EXPECT_EQ(code, engine_loaded) << fixture.model;
        return std::unique_ptr<CBaseTranslate2Engine>(dynamic_cast<CBaseTranslate2Engine*>(engine.release()));
    }
    // The text the reference runtime's best hypothesis decodes to, as the engine decodes it.
    static std::string expected_text(CBaseTranslate2Engine& engine, std::string_view model, std::string_view request) {
        // The recorded tokens are turned into text by the engine under test, so this comparison is
        // about which tokens it chose. The decoding itself is checked against literal text in the
        // test of the language token frames.
        return engine.decode_output(expected_translation(model, request).best_tokens);
    }

    TempDir folder_;
};

// The version is judged apart from the type: 0x0101 gives its own code, while a type outside the
// known kinds and a known type with the wrong members both give engine_not_usable.
TEST_F(Translate2EngineTest, LoadCodesTellAForeignFileFromAnUnusablePackage) {
    struct Case {
        const char* what;
        FIXTURE_PACKAGE package;
        int code;
    };
    // After the model come the type, the version, the two language lists and the names of the
    // tokenizer members to pack. Type 2 needs source.spm and target.spm, so listing one of them
    // leaves the package incomplete. The type 6 row does contain a tokenizer, but under a name
    // that this kind does not look for.
    const Case cases[] = {
        {"a type 1 package", {"nmt-float32", 1}, engine_loaded},
        {"type 7", {"nmt-float32", 7}, engine_not_usable},
        {"type 0", {"nmt-float32", 0}, engine_not_usable},
        {"version 0x0101", {"nmt-float32", 1, 0x0101}, engine_unknown_version},
        {"type 2 without target.spm", {"opus-float32", 2, 0x0100, ":en:", ":zh:", TOKENS{"source.spm"}}, engine_not_usable},
        {"type 6 with the tokenizer under another kind's name", {"t5-float32", 6, 0x0100, ":en:", ":zh:", TOKENS{"sentencepiece.bpe.model"}}, engine_not_usable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int code = 1;
        const auto engine = load_translate2_engine(wide_path(pack_fixture_model(folder_.path(), c.package)), code);
        EXPECT_EQ(code, c.code);
        // An engine is returned exactly when the code is engine_loaded, so a caller may test
        // either one.
        EXPECT_EQ(engine != nullptr, c.code == engine_loaded);
    }
}

// Separates a file that cannot be read as a package from one whose header is fine but whose
// members are not. The first gives engine_not_package and the second engine_not_usable, except
// that a member growing too large when inflated has a code of its own.
TEST_F(Translate2EngineTest, BrokenMembersAndForeignFilesGiveNoEngine) {
    const std::string tokenizer = qelt::testing::read_file_bytes(qelt::testing::test_data_dir() / "ct2/spm/tiny.model");
    qelt::testing::PACKAGE_BYTES stored_plain;
    // The bytes are those of a tokenizer that can be used, but members are expected to be deflate
    // streams, so storing them as they are must be refused.
    stored_plain.add_member("sentencepiece.bpe.model", tokenizer);
    qelt::testing::PACKAGE_BYTES bad_tokenizer;
    bad_tokenizer.add_member("sentencepiece.bpe.model", qelt::testing::deflated("not a tokenizer"));
    qelt::testing::PACKAGE_BYTES tokenizer_only;
    tokenizer_only.add_member("sentencepiece.bpe.model", qelt::testing::deflated(tokenizer));
    qelt::testing::PACKAGE_BYTES tokenizer_bomb;
    // The package holds the compressed stream, not the 4 GiB it expands to. The operand is made 64
    // bits wide before the shift because 4 << 30 is 4294967296, which does not fit a 32-bit int.
    tokenizer_bomb.add_member("sentencepiece.bpe.model", qelt::testing::deflated_repeat('\0', std::uint64_t{4} << 30));
    struct Case {
        const char* what;
        std::string bytes;
        int code;
    };
    // The cut header keeps 12 bytes: 4 of magic, 2 of type, 2 of version, 2 for the length of the
    // empty label and 2 for the length of the source languages. It thus announces the 4 characters
    // of ":en:" and ends before the first of them. The package without members has a complete
    // header with an entry count of 0, so it fails later and with the other code.
    const Case cases[] = {
        {"no magic", "PK\x03\x04 something else", engine_not_package},
        {"a header cut inside its strings", tokenizer_only.build().substr(0, 12), engine_not_package},
        {"no members", qelt::testing::PACKAGE_BYTES{}.build(), engine_not_usable},
        {"a tokenizer stored without compression", stored_plain.build(), engine_not_usable},
        {"a tokenizer that SentencePiece refuses", bad_tokenizer.build(), engine_not_usable},
        {"a tokenizer and no model", tokenizer_only.build(), engine_not_usable},
        {"a tokenizer that inflates to 4 GiB", tokenizer_bomb.build(), engine_too_large},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row overwrites the same file, so the load below must come after this write.
        qelt::testing::write_file_bytes(folder_ / "file.ctmd", c.bytes);
        int code = 1;
        EXPECT_FALSE(load_translate2_engine(wide_path(folder_ / "file.ctmd"), code));
        EXPECT_EQ(code, c.code);
    }
    // A path with no file behind it gives the same code as a file without the magic.
    int code = 1;
    EXPECT_FALSE(load_translate2_engine(wide_path(folder_ / "missing.ctmd"), code));
    EXPECT_EQ(code, engine_not_package);
}

// Each kind translates a sentence as the reference runtime did for its tokens.
TEST_F(Translate2EngineTest, EveryKindTranslatesAsTheReferenceRuntime) {
    // The request names the recorded run to compare with; the family and the weights together name
    // the model, as in "nmt" and "int8" giving "nmt-int8".
    struct Case {
        std::uint16_t type;
        const char* family;
        const char* text;
        const char* source;
        const char* target;
        const char* request;
    };
    // The last T5 row has an empty text and still has to be translated, because the prompt alone
    // is input for that kind. For the other kinds tested with an empty text there is nothing to
    // translate, which a separate test covers.
    const Case cases[] = {
        {1, "nmt", "the cat sat on the mat.", "en", "zh", "c07_sentence/beam2_engine_defaults"},
        {1, "nmt", "hello world", "zh", "en", "c06_hello/beam2_engine_defaults"},
        {2, "opus", "the cat sat on the mat.", "en", "zh", "c07_sentence/beam2_engine_defaults"},
        // The reference fails this one: decoding runs past the model's stored position table.
        {2, "opus", "good morning, how are you?", "en", "zh", "c09_sentence/beam2_engine_defaults"},
        {3, "m2m100", "cat", "en", "zh", "c04_single/beam2_engine_defaults"},
        {3, "m2m100", "hello world", "en", "de", "c15_other_target/beam2_engine_defaults"},
        {4, "mbart", "good morning, how are you?", "en", "zh", "c09_sentence/beam2_engine_defaults"},
        {4, "mbart", "hello world", "en", "de", "c15_other_target/beam2_engine_defaults"},
        {5, "nllb", "the cat sat on the mat.", "en", "zh", "c07_sentence/beam2_engine_defaults"},
        {5, "nllb", "the cat", "en", "zh", "c05_two_pieces/beam2_engine_defaults"},
        // Hypotheses holding only the forced language token.
        {3, "m2m100", "a red car stops at the corner.", "en", "zh", "c08_sentence/beam2_engine_defaults"},
        {5, "nllb", "hello world", "en", "cht", "c15_other_target/beam2_engine_defaults"},
        // The reference fails: the input is longer than the model's stored position table.
        {4, "mbart", "the quick brown fox jumps over the lazy dog.", "en", "zh", "c10_long36/beam2_engine_defaults"},
        {6, "t5", "the cat sat on the mat.", "de", "en", "c15_prompt_en/beam2_engine_defaults"},
        {6, "t5", "hello world", "en", "zh", "c16_prompt_zh/beam2_engine_defaults"},
        {6, "t5", "", "en", "en", "c03_prompt_only/beam2_engine_defaults"},
    };
    // The 16 rows run once for each of the three weight formats, which makes 48 loads. The
    // recorded result is looked up per format, so the formats need not agree with one another.
    for (const char* weights : {"float32", "int8", "float16"}) {
        for (const Case& c : cases) {
            const std::string model = std::string(c.family) + "-" + weights;
            SCOPED_TRACE(model + " " + c.request);
            const auto engine = load({model, c.type});
            ASSERT_TRUE(engine);
            TOKENS source;
            TOKENS prefix;
            // The target language comes before the source language in this call and in
            // translate(), the reverse of the order in the rows. Checking the prepared tokens
            // first tells a tokenizer difference from a difference in the model's output.
            ASSERT_TRUE(engine->prepare_input(source, prefix, c.text, c.target, c.source));
            const auto expected = expected_translation(model, c.request);
            EXPECT_EQ(source, expected.source);
            std::string output = "old";
            const MT_ERROR error = engine->translate(output, c.text, c.target, c.source);
            // Where the reference failed, the engine must fail too, with its fixed error text and
            // with the caller's output untouched.
            if (expected.failed) {
                EXPECT_EQ(error, std::string(translate_error_text));
                EXPECT_EQ(output, "old");
            } else {
                EXPECT_EQ(error, std::nullopt);
                EXPECT_EQ(output, engine->decode_output(expected.best_tokens));
            }
        }
    }
}

// For "the cat" from en to zh, m2m100 must prepare "__en__", "▁the", "▁cat", "</s>" as source and
// "__zh__" as target prefix. The source language thus travels with the input, while the target
// language is forced as the first output token.
TEST_F(Translate2EngineTest, MultilingualKindsFrameTheTextWithLanguageTokens) {
    struct Case {
        std::uint16_t type;
        const char* model;
        const char* source;
        const char* target;
        TOKENS source_frame;  // first and last token
        TOKENS prefix;
    };
    const Case cases[] = {
        {3, "m2m100-float32", "en", "zh", {"__en__", "</s>"}, {"__zh__"}},
        {4, "mbart-float32", "zh", "en", {"zh_CN", "</s>"}, {"en_XX"}},
        {5, "nllb-float32", "en", "cht", {"eng_Latn", "</s>"}, {"zho_Hant"}},
        {5, "nllb-float32", "yue", "ar", {"yue_Hant", "</s>"}, {"arb_Arab"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.source + " to " + c.target);
        const auto engine = load({c.model, c.type});
        TOKENS source;
        TOKENS prefix;
        ASSERT_TRUE(engine->prepare_input(source, prefix, "the cat", c.target, c.source));
        // Stops the test before front(), back() and the inner range below are used; with fewer
        // than two tokens that range would be invalid.
        ASSERT_GE(source.size(), 3u);
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((TOKENS{source.front(), source.back()}), c.source_frame);
        EXPECT_EQ(TOKENS(source.begin() + 1, source.end() - 1), (TOKENS{"▁the", "▁cat"}));
        EXPECT_EQ(prefix, c.prefix);
        // The forced language token is not part of the text.
        EXPECT_EQ(engine->decode_output(TOKENS{c.prefix[0]}), "");
        // With text after it, the language token must vanish without leaving a space at the front.
        EXPECT_EQ(engine->decode_output(TOKENS{c.prefix[0], "▁the", "▁cat"}), "the cat");
    }
}

// An empty or blank text and a language the kind does not offer are treated alike: prepare_input()
// returns false, and translate() reports no error and clears the output. A runtime failure differs
// in both respects, as it gives the error text and keeps the output.
TEST_F(Translate2EngineTest, NothingToTranslateGivesAnEmptyTextAndNoError) {
    struct Case {
        std::uint16_t type;
        const char* model;
        const char* text;
        const char* source;
        const char* target;
    };
    // The m2m100 rows fail on target cht and on source yue, so both sides are looked up. The T5
    // rows fail on their target: de is accepted as a source elsewhere in these tests, and EN fails
    // because codes are matched with their case.
    const Case cases[] = {
        {1, "nmt-float32", "", "en", "zh"},
        {1, "nmt-float32", "   ", "en", "zh"},
        {2, "opus-float32", "", "en", "zh"},
        {3, "m2m100-float32", "", "en", "zh"},
        {3, "m2m100-float32", "the cat", "en", "cht"},
        {3, "m2m100-float32", "the cat", "yue", "zh"},
        {4, "mbart-float32", "the cat", "ko", "zh"},
        {5, "nllb-float32", "", "en", "zh"},
        {6, "t5-float32", "the cat", "en", "de"},
        {6, "t5-float32", "the cat", "en", "EN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " '" + c.text + "' " + c.source + " to " + c.target);
        const auto engine = load({c.model, c.type});
        TOKENS source;
        TOKENS prefix;
        EXPECT_FALSE(engine->prepare_input(source, prefix, c.text, c.target, c.source));
        std::string output = "old";
        EXPECT_EQ(engine->translate(output, c.text, c.target, c.source), std::nullopt);
        EXPECT_EQ(output, "");
    }
}

TEST_F(Translate2EngineTest, RuntimeFailuresGiveTheErrorTextAndLeaveTheOutput) {
    // 70 tokens are more than the stored position table of the model holds.
    const auto engine = load({"m2m100-float32", 3});
    std::string long_text;
    // Five words a round for 14 rounds give the 70 tokens, counting one token a word.
    for (int i = 0; i < 14; ++i) long_text += "the quick brown fox jumps ";
    std::string output = "old";
    EXPECT_EQ(engine->translate(output, long_text, "zh", "en"), std::string(translate_error_text));
    EXPECT_EQ(output, "old");

    // No results at all decode to an empty text, but a default-made result among them throws, so
    // it cannot pass for an empty translation.
    EXPECT_EQ(engine->best_translation({}), "");
    EXPECT_THROW(engine->best_translation({seq2seq::TranslationResult{}}), std::exception);
}

// A setter answers true when it took the value. It refuses a name in another case, a negative
// length, a name belonging to the other value kind and beam_size, which exists among the options
// but cannot be set this way.
TEST_F(Translate2EngineTest, OptionsAreSetByTheirExactNames) {
    const auto engine = load({"nmt-float32", 1});
    // The reference stays bound to the engine's own options, so the checks below see what the
    // setters change without asking for the options again.
    const seq2seq::TranslationOptions& options = engine->translation_options();
    EXPECT_EQ(options.beam_size, 2u);
    EXPECT_EQ(options.max_input_length, 1024u);
    EXPECT_EQ(options.max_decoding_length, 256u);

    EXPECT_FALSE(engine->set_int_option("Max_input_length", 8));
    EXPECT_EQ(options.max_input_length, 1024u);
    // A refused value must also leave the earlier one in place, so the 1024 is checked again.
    EXPECT_FALSE(engine->set_int_option("max_input_length", -1));
    EXPECT_EQ(options.max_input_length, 1024u);
    EXPECT_FALSE(engine->set_int_option("beam_size", 4));
    EXPECT_FALSE(engine->set_bool_option("Replace_unknowns", true));
    EXPECT_FALSE(options.replace_unknowns);
    EXPECT_TRUE(engine->set_bool_option("replace_unknowns", true));
    EXPECT_TRUE(options.replace_unknowns);
    EXPECT_FALSE(engine->set_bool_option("max_input_length", true));

    // The options are the ones the next translations run with.
    const char* text = "the quick brown fox jumps over the lazy dog.";
    std::string output;
    EXPECT_TRUE(engine->set_int_option("max_input_length", 8));
    ASSERT_EQ(engine->translate(output, text, "zh", "en"), std::nullopt);
    EXPECT_EQ(output, expected_text(*engine, "nmt-float32", "c10_long36/beam2_maxin8"));
    // The input limit goes back to 1024 first, so that the second translation is shortened by the
    // decoding limit of 3 and not by the 8 set before.
    EXPECT_TRUE(engine->set_int_option("max_input_length", 1024));
    EXPECT_TRUE(engine->set_int_option("max_decoding_length", 3));
    ASSERT_EQ(engine->translate(output, text, "zh", "en"), std::nullopt);
    EXPECT_EQ(output, expected_text(*engine, "nmt-float32", "c10_long36/beam2_maxdec3"));
}

TEST_F(Translate2EngineTest, LanguageListsComeFromThePackageOrTheKindsTable) {
    const std::string m2m100 =
        ":ar:bg:cs:da:de:el:en:es:et:fi:fr:hu:id:it:ja:ko:lt:lv:nb:nl:pl:pt:ro:ru:sk:sl:sv:th:tr:uk:vi:zh:";
    const std::string mbart = ":ar:cs:de:en:es:et:fi:fr:id:it:ja:lt:lv:nl:pl:pt:ro:ru:sv:th:tr:uk:vi:zh:";
    const std::string nllb =
        ":ar:bg:cht:cs:da:de:el:en:es:et:fi:fr:hu:id:it:ja:ko:lt:lv:nb:nl:pl:pt:ro:ru:sk:sl:sv:th:tr:uk:vi:yue:zh:";
    struct Case {
        FIXTURE_PACKAGE package;
        std::string source;
        std::string target;
    };
    // The bilingual kinds and T5 report the package's lists as stored; the multilingual kinds
    // their tables, whatever the package says.
    const Case cases[] = {
        {{"nmt-float32", 1, 0x0100, "en:", ":zh:xx"}, "en:", ":zh:xx"},
        {{"opus-float32", 2, 0x0100, "", ":ja:"}, "", ":ja:"},
        {{"t5-float32", 6, 0x0100, ":en:zh:", ":de:ru:"}, ":en:zh:", ":de:ru:"},
        {{"m2m100-float32", 3, 0x0100, ":en:", ":zh:"}, m2m100, m2m100},
        {{"mbart-float32", 4, 0x0100, ":en:", ":zh:"}, mbart, mbart},
        {{"nllb-float32", 5, 0x0100, ":en:", ":zh:"}, nllb, nllb},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.package.model);
        const auto engine = load(c.package);
        // Both lists start as "old" to show that get_languages() replaces their contents and does
        // not append to them.
        std::string source = "old";
        std::string target = "old";
        ASSERT_TRUE(engine->get_languages(source, target));
        EXPECT_EQ(source, c.source);
        EXPECT_EQ(target, c.target);
    }
    // These counts guard the literals above against a lost or doubled entry. A list of n codes has
    // n + 1 colons, so 35, 33 and 25 stand for 34, 32 and 24 languages.
    EXPECT_EQ(std::count(nllb.begin(), nllb.end(), ':'), 35);
    EXPECT_EQ(std::count(m2m100.begin(), m2m100.end(), ':'), 33);
    EXPECT_EQ(std::count(mbart.begin(), mbart.end(), ':'), 25);
}

// The token is the code itself for nmt, a name from the kind's own table for the multilingual
// kinds, as in nb giving "__no__", and a whole prompt for T5. A code outside the kind's set, or in
// another case, gives null and not a fallback.
TEST_F(Translate2EngineTest, LanguageTokensByKind) {
    struct Case {
        std::uint16_t type;
        const char* model;
        const char* code;
        const char* token;  // null: none
    };
    const Case cases[] = {
        {1, "nmt-float32", "en", "en"},
        {1, "nmt-float32", "zh", "zh"},
        {1, "nmt-float32", "ja", nullptr},
        {2, "opus-float32", "EN", nullptr},
        {3, "m2m100-float32", "nb", "__no__"},
        {3, "m2m100-float32", "cht", nullptr},
        {4, "mbart-float32", "ko", nullptr},
        {4, "mbart-float32", "ar", "ar_AR"},
        {5, "nllb-float32", "cht", "zho_Hant"},
        {5, "nllb-float32", "lv", "lvs_Latn"},
        {5, "nllb-float32", "Zh", nullptr},
        {6, "t5-float32", "ru", "translate to ru: "},
        {6, "t5-float32", "EN", nullptr},
        {6, "t5-float32", "ja", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.code);
        const auto engine = load({c.model, c.type});
        const char* token = engine->get_language_token(c.code);
        // A token is compared by its characters, as the pointer will not be that of the literal;
        // null is checked on its own.
        if (c.token)
            EXPECT_STREQ(token, c.token);
        else
            EXPECT_EQ(token, nullptr);
    }
}

}  // namespace
}  // namespace qelt::mt::local
