/*
 * Checks how vocabulary files turn into token lists with ids, first for a single list read from a
 * stream and then for the set of files in a model. Errors come back as text, with an empty string
 * for success, so the tests compare the returned message instead of catching exceptions. Reading a
 * model's vocabularies yields a source and a target pointer, and both point to the same object
 * when one shared file serves the two sides.
 */
#include "mt/local/seq2seq/vocabulary.h"

#include "mt/local/seq2seq/files_model_reader.h"
#include "seq2seq_models/model_writer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace qelt::seq2seq {
namespace {

using VOCABULARY_TOKENS = std::vector<std::string>;

// Reads the tokens back by id from 0 up to size(), so an unknown token added by the reader shows
// up in the comparison too.
VOCABULARY_TOKENS tokens_of(const CVocabulary& vocabulary) {
    VOCABULARY_TOKENS tokens;
    for (std::size_t id = 0; id < vocabulary.size(); ++id)
        tokens.push_back(vocabulary.token(id));
    return tokens;
}

TEST(Seq2SeqVocabulary, JsonAndLegacyListsGiveIdsAndTheUnknownTokenIsAppendedWhenMissing) {
    struct Case {
        const char* name;
        std::string bytes;
        bool one_per_line;
        VOCABULARY_TOKENS tokens;
        std::size_t unknown;
    };
    // A list that lacks the unknown token gets it at the end, so the given ids do not shift: two
    // tokens put it at id 2, and an empty list at id 0.
    const Case cases[] = {
        {"json with unk", R"(["<s>","<unk>","▁the"])", false, {"<s>", "<unk>", "▁the"}, 1},
        {"json without unk", R"(["<s>","▁the"])", false, {"<s>", "▁the", "<unk>"}, 2},
        {"lines with unk", "<unk>\n<s>\n▁the\n", true, {"<unk>", "<s>", "▁the"}, 0},
        {"lines without unk, no last newline", "<s>\n▁the", true, {"<s>", "▁the", "<unk>"}, 2},
        {"empty json list", "[]", false, {"<unk>"}, 0},
        {"a duplicate keeps its first id", R"(["a","<unk>","a"])", false, {"a", "<unk>", "a"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.bytes);
        CVocabulary vocabulary;
        ASSERT_EQ(vocabulary.read(in, c.one_per_line, "<unk>"), "");
        EXPECT_EQ(tokens_of(vocabulary), c.tokens);
        EXPECT_EQ(vocabulary.unknown_id(), c.unknown);
        // For the list a, <unk>, a this also shows that lookup by text gives the first position, 0
        // and not 2, although both positions still return the token.
        EXPECT_EQ(vocabulary.id(c.tokens.front()), 0u);
        // Looking up an absent token gives the unknown id, so a caller gets a valid id for any
        // text.
        EXPECT_EQ(vocabulary.id("never seen"), c.unknown);
    }
}

TEST(Seq2SeqVocabulary, JsonThatIsNoListOfStringsIsRefused) {
    // Covers valid JSON of the wrong shape, a wrong element type, a truncated list and empty
    // input. They share one message, so the caller cannot tell bad syntax from bad content.
    for (const std::string bytes : {R"({"a":1})", R"(["a",1])", R"(["a")", "", "\"a\""}) {
        SCOPED_TRACE(bytes);
        std::istringstream in(bytes);
        CVocabulary vocabulary;
        EXPECT_EQ(vocabulary.read(in, false, "<unk>"), "vocabulary is not a list of tokens");
    }
}

TEST(Seq2SeqVocabulary, SharedOrSeparateFilesInEitherForm) {
    // The two lists differ in content and length, so a case that offers both files shows which one
    // was read.
    const VOCABULARY_TOKENS source = {"<unk>", "a", "b"};
    const VOCABULARY_TOKENS target = {"<unk>", "x", "y", "z"};
    struct Case {
        const char* name;
        writer::ModelFiles files;
        std::string error;
        VOCABULARY_TOKENS source;
        VOCABULARY_TOKENS target;
    };
    // The order of choice is shared JSON, shared lines, then separate files, whose two sides may
    // have different forms. Messages about a damaged file begin with the side it belongs to.
    const Case cases[] = {
        {"shared json", {{"shared_vocabulary.json", writer::vocabulary_json(source)}}, "", source, source},
        {"shared lines", {{"shared_vocabulary.txt", writer::vocabulary_lines(source)}}, "", source, source},
        {"json before lines",
         {{"shared_vocabulary.json", writer::vocabulary_json(source)},
          {"shared_vocabulary.txt", writer::vocabulary_lines(target)}},
         "",
         source,
         source},
        {"shared before separate",
         {{"shared_vocabulary.txt", writer::vocabulary_lines(source)},
          {"target_vocabulary.json", writer::vocabulary_json(target)}},
         "",
         source,
         source},
        {"separate json",
         {{"source_vocabulary.json", writer::vocabulary_json(source)},
          {"target_vocabulary.json", writer::vocabulary_json(target)}},
         "",
         source,
         target},
        {"separate, one of each form",
         {{"source_vocabulary.txt", writer::vocabulary_lines(source)},
          {"target_vocabulary.json", writer::vocabulary_json(target)}},
         "",
         source,
         target},
        {"no vocabulary", {}, "the model has no vocabulary", {}, {}},
        {"target only", {{"target_vocabulary.json", writer::vocabulary_json(target)}},
         "the model has no source vocabulary", {}, {}},
        {"damaged shared", {{"shared_vocabulary.json", "[1]"}}, "shared vocabulary: vocabulary is not a list of tokens",
         {}, {}},
        {"damaged source",
         {{"source_vocabulary.json", "{"}, {"target_vocabulary.json", writer::vocabulary_json(target)}},
         "source vocabulary: vocabulary is not a list of tokens", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFilesModelReader reader("model", c.files);
        MODEL_VOCABULARIES vocabularies;
        ASSERT_EQ(read_vocabularies(reader, "<unk>", vocabularies), c.error);
        // After an error the pointers are not examined, since nothing is promised about them.
        if (!c.error.empty())
            continue;
        EXPECT_EQ(tokens_of(*vocabularies.source), c.source);
        EXPECT_EQ(tokens_of(*vocabularies.target), c.target);
        // The left side compares pointers and the right side compares contents. This works because
        // the separate cases use different lists; a case with two separate but equal files would
        // expect one shared object.
        EXPECT_EQ(vocabularies.source == vocabularies.target, c.source == c.target);
    }
}

}  // namespace
}  // namespace qelt::seq2seq
