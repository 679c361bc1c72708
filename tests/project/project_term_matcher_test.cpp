/*
 * Checks how the matcher finds dictionary entries in a text, what each match costs and which
 * matches form the cheapest cover. Most tests fill a dictionary, list it in a matcher, call match
 * and compare the results, flattened to strings, with expected lists. A configurable test language
 * supplies word forms, lexicon relations or morphological analyses, so each route to a base form
 * can be tried alone; the last test uses the shipped Japanese and Korean support. Spans count
 * tokens from 0 with both ends included, and separators count as tokens.
 */
#include "project/project_term_matcher.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "project/project_test_support.h"
#include "testing/gate.h"
#include "text/japanese_support.h"
#include "text/language_support.h"
#include "text/morphology_dictionary.h"

namespace qelt {
namespace {

// A match on an entry with this flag costs half: 50 instead of 100 as written, 90 instead of 180
// through another form.
constexpr std::uint16_t kTerm = DICTIONARY_TERM_FLAG;

// Analyses by written word.
class TestMorphology final : public CMorphologyDictionary {
public:
    std::map<std::string, std::vector<MORPHOLOGY_RESULT>> analyses;

    // Replaces whatever the caller had in results; a word without an analysis gives an empty
    // vector and 0.
    size_t analyze_word(std::vector<MORPHOLOGY_RESULT>& results, const char* word) const override {
        const auto found = analyses.find(word);
        results = found == analyses.end() ? std::vector<MORPHOLOGY_RESULT>{} : found->second;
        return results.size();
    }
};

// A language whose word forms, lexicon and morphology the test sets. A lexicon relation's kind
// is the word class it reports.
class TestLanguage final : public CLanguageSupport {
public:
    // Maps a written word to its forms, each with a kind. A listed word has just the forms given
    // here, so the word itself must be in the set if it should still match as written. An unlisted
    // word has itself as its single form, with kind 0.
    std::map<std::string, std::set<std::pair<std::string, int>>> forms;
    CJapaneseLexicon lexicon;
    bool with_lexicon = false;
    TestMorphology morphology;
    bool with_morphology = false;

    size_t split_sentences(std::vector<size_t>& starts, std::string_view, bool) const override {
        starts.assign(1, 0);
        return 1;
    }
    void get_word_forms_with_kinds(std::set<std::pair<std::string, int>>& out, std::string_view word) const override {
        const auto found = forms.find(std::string(word));
        out = found == forms.end() ? std::set<std::pair<std::string, int>>{{std::string(word), 0}} : found->second;
    }
    // The lexicon is handed over as an untyped pointer, and null stands for a language without
    // one.
    const void* get_lexicon() const override { return with_lexicon ? &lexicon : nullptr; }
    // The cast holds only for pointers to LEXICON_RELATION, which is what this lexicon's list of
    // relations contains.
    size_t get_lexicon_entry_classes(std::vector<std::uint32_t>& classes, const void* entry) const override {
        classes.assign(1, static_cast<const LEXICON_RELATION*>(entry)->kind);
        return 1;
    }
    const CMorphologyDictionary* get_morphology_dictionary() const override {
        return with_morphology ? &morphology : nullptr;
    }

    // A lexicon word per character of the text, and the phrase of those words.
    LEXICON_CODE phrase_of(const std::vector<std::string>& characters) {
        std::vector<std::uint32_t> ids;
        for (const std::string& character : characters) ids.push_back(lexicon.vocabulary.get_word_id(character, true));
        // One character is coded by its vocabulary id alone. Two or more become a phrase, coded as
        // its index in phrase_list with LEXICON_PHRASE_BIT set: the first phrase gets index 0, the
        // next new one index 1.
        if (ids.size() == 1) return ids.front();
        // A repeated phrase keeps its first index, because emplace then returns the existing
        // entry. phrase_list stores pointers to the keys of the map, so those keys must stay in
        // place while the lexicon is in use.
        const auto [entry, added] = lexicon.phrases.emplace(ids, static_cast<std::uint32_t>(lexicon.phrase_list.size()));
        if (added) lexicon.phrase_list.push_back(&entry->first);
        return LEXICON_PHRASE_BIT | entry->second;
    }
    // Records that form is an inflection of base. The base is a single vocabulary word however
    // many characters it has, and it is added if it is new.
    void relate(LEXICON_CODE form, const std::string& base, std::uint32_t word_class) {
        lexicon.relations.push_back({form, lexicon.vocabulary.get_word_id(base, true), word_class});
        // Sorting after each insertion keeps the relations of one form next to each other, in the
        // order they were added.
        std::stable_sort(lexicon.relations.begin(), lexicon.relations.end(),
                         [](const auto& a, const auto& b) { return a.from_code < b.from_code; });
    }
};

// A part_of_speech of 0 puts no limit on the word class, and flags of 0 make an ordinary word at
// full cost.
struct ENTRY_SPEC {
    std::string source;
    std::string translation;
    std::uint16_t flags = 0;
    std::uint16_t part_of_speech = 0;
};

// Entries are named by their translations, which the tests keep unique.
void add_entries(CDynamicDictionaryDatabase& dictionary, const std::vector<ENTRY_SPEC>& specs) {
    for (const ENTRY_SPEC& spec : specs) {
        WORD_ID_STRING ids;
        // ASSERT_TRUE returns from this void function only, so after a failed encode the test goes
        // on with a dictionary that lacks this and the later specs.
        ASSERT_TRUE(dictionary.encode(ids, spec.source)) << spec.source;
        dictionary.entries.emplace_back(spec.flags, spec.part_of_speech, ids, spec.translation, "");
    }
    // Sorts the whole dictionary, including entries from earlier calls; entries with the same key
    // keep the order in which they were added.
    dictionary.entries.stable_sort(
        [](const auto& a, const auto& b) { return compare_word_ids(a.ids(), b.ids()) < 0; });
}

// "first-last translation/form/cost" per match, spans in order, each span's matches in order.
std::vector<std::string> found_matches(const std::map<TERM_SPAN, std::vector<TERM_MATCH>>& matches) {
    std::vector<std::string> found;
    // The order of the map's keys fixes the output, with 0-0 before 0-2 and 0-2 before 2-2, so
    // expected lists have to be written that way.
    for (const auto& [span, span_matches] : matches) {
        for (const TERM_MATCH& match : span_matches) {
            found.push_back(std::to_string(span.first) + "-" + std::to_string(span.second) + " " +
                            std::string(match.entry->translation_text()) + "/" + std::to_string(match.form) + "/" +
                            std::to_string(term_match_cost(match)));
        }
    }
    return found;
}

std::vector<std::string> cover_spans(const CProjectTermMatcher& matcher) {
    std::vector<std::string> spans;
    for (const auto& [span, span_matches] : matcher.best_cover) {
        // The cover must point at the very list stored in matches, not at a copy. at() throws if
        // the cover names a span that has no matches.
        EXPECT_EQ(span_matches, &matcher.matches.at(span));
        // The first match is the cheapest one of its span, so it alone names the span in the
        // cover.
        spans.push_back(std::to_string(span.first) + "-" + std::to_string(span.second) + " " +
                        std::string(span_matches->front().entry->translation_text()));
    }
    return spans;
}

class ProjectTermMatcherTest : public ::testing::Test {
protected:
    ProjectTermMatcherTest() {
        // The noun kind marks "machine" as the lemma of "machines" and raises the cost to 180. For
        // "Machine" the lower-case form has kind 0 and costs 100, as if it had been written so.
        language.forms["machines"] = {{"machine", TERM_FORM_NOUN}, {"machines", 0}};
        language.forms["Machine"] = {{"Machine", 0}, {"machine", 0}};
        language.forms["memories"] = {{"memories", 0}, {"memory", TERM_FORM_NOUN}};
        add_entries(dictionary, {
                                    {"machine", "机器"},
                                    {"machine translation", "机器翻译", kTerm},
                                    {"translation", "翻译"},
                                    {"translation memory", "翻译记忆", kTerm},
                                    {"机器", "jiqi"},
                                    {"甲乙丙", "ABC"},
                                    {"甲乙", "AB"},
                                    {"丙", "C"},
                                });
    }

    // Hands out the fixture's one matcher, so what it remembers from earlier texts carries over
    // between the cases of a test. Dictionaries are held by pointer and must live until the
    // results have been read.
    CProjectTermMatcher& matcher_for(std::vector<const CDictionaryDatabase*> dictionaries) {
        matcher.dictionaries = std::move(dictionaries);
        return matcher;
    }

    TestLanguage language;
    CDynamicDictionaryDatabase dictionary;
    // Built on language, so it has to stay declared after it.
    CProjectTermMatcher matcher{language};
};

TEST_F(ProjectTermMatcherTest, SpansFormsAndCosts) {
    struct Case {
        const char* text;
        bool all_positions;
        std::vector<std::string> matches;
    };
    // In "machine translation" the tokens are machine 0, the separator 1 and translation 2, so the
    // two-word term spans 0-2 and costs 50, while the single words cost 100. "translation
    // memories" applies both cost rules: 180 for the lemma, halved to 90 for the term.
    const Case cases[] = {
        {"", true, {}},
        {"machine translation", true, {"0-0 机器/0/100", "0-2 机器翻译/0/50", "2-2 翻译/0/100"}},
        // Two spaces, and a run of spaces and line breaks, are one separator.
        {"machine  translation", true, {"0-0 机器/0/100", "0-2 机器翻译/0/50", "2-2 翻译/0/100"}},
        {"machine \n translation", true, {"0-0 机器/0/100", "0-4 机器翻译/0/50", "4-4 翻译/0/100"}},
        // A term neither begins nor ends on a separator.
        {" machine ", true, {"1-1 机器/0/100"}},
        {"machine", true, {"0-0 机器/0/100"}},
        {"the machine", true, {"2-2 机器/0/100"}},
        // Only walks from the first token without all positions.
        {"machine translation", false, {"0-0 机器/0/100", "0-2 机器翻译/0/50"}},
        {"the machine", false, {}},
        // Word forms: a case variant is as written, a lemma costs more, halved for a term.
        {"Machine", true, {"0-0 机器/0/100"}},
        {"machines", true, {"0-0 机器/16/180"}},
        {"translation memories", true, {"0-0 翻译/0/100", "0-2 翻译记忆/16/90"}},
        // Chinese characters are tokens of their own, matched as written.
        {"用机器", true, {"1-2 jiqi/0/100"}},
        {"机 器", true, {}},
        {"machinery", true, {}},
    };
    CProjectTermMatcher& terms = matcher_for({&dictionary});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        terms.match(c.text, c.all_positions);
        EXPECT_EQ(found_matches(terms.matches), c.matches);
        // The cover is worked out only with all positions. Because the cases share a matcher, a
        // cover left by the case before must be gone as well.
        if (!c.all_positions) {
            EXPECT_TRUE(terms.best_cover.empty());
        }
    }
}

TEST_F(ProjectTermMatcherTest, EmptyTextLeavesEveryResultEmpty) {
    CProjectTermMatcher& terms = matcher_for({&dictionary});
    // Leaves results behind first, so that the empty text shows match clearing them instead of
    // merely finding nothing.
    terms.match("machine translation", true);
    ASSERT_FALSE(terms.matches.empty());
    // Separators alone count as empty. So does text that is not valid UTF-8: the byte FF cannot
    // occur there, and the readable word after it is dropped too.
    for (const char* text : {"", "   ", "\xFF bad"}) {
        SCOPED_TRACE(text);
        terms.match(text, true);
        EXPECT_TRUE(terms.codes.empty());
        EXPECT_TRUE(terms.matches.empty());
        EXPECT_TRUE(terms.best_cover.empty());
        EXPECT_TRUE(terms.token_spans.empty());
    }
}

// A matcher keeps the words of earlier texts, up to a bound past which it forgets them, and, for
// fixed dictionaries, what the first word of a key found in each; what it finds in a text is what a
// matcher that never met another text finds, also after its list of dictionaries changed.
TEST_F(ProjectTermMatcherTest, AMatcherThatMetOtherTextsFindsWhatAFreshOneFinds) {
    std::string many_words;
    // Makes 250,001 distinct words, w0 to w250000, meant to take the reused matcher past its bound
    // in the third step, so that the later steps run after it has forgotten its words.
    for (int i = 0; i <= 250'000; ++i) many_words += "w" + std::to_string(i) + " ";
    CDynamicDictionaryDatabase other;
    // "machines" is a key of its own here, while the first dictionary is reached through the form
    // "machine", so the two lists give different matches for the same text.
    add_entries(other, {{"machines", "机器们"}, {"translation", "译"}, {"memory translation", "记忆翻译", kTerm}});
    const std::vector<const CDictionaryDatabase*> first = {&dictionary};
    // The shared dictionary stands second here and first in the other list, so anything remembered
    // by list position alone would be applied to the wrong dictionary. The last step goes back to
    // the first list to catch leftovers from this one.
    const std::vector<const CDictionaryDatabase*> second = {&other, &dictionary};
    struct STEP {
        std::string text;
        const std::vector<const CDictionaryDatabase*>* dictionaries;
    };
    const STEP steps[] = {{"machines translation memories", &first},
                          {"translation machine machines", &first},
                          {many_words + "machine translation", &first},
                          {"machine translation memories, machines", &first},
                          {"the machine", &first},
                          {"machines memories translation machine", &second},
                          {"memory translation machines", &second},
                          {"machine translation memories", &first}};
    for (const bool fixed : {false, true}) {
        CProjectTermMatcher reused(language);
        reused.dictionaries_fixed = fixed;
        for (const STEP& step : steps) {
            SCOPED_TRACE(::testing::Message() << step.text.substr(0, 40) << (fixed ? " with fixed dictionaries" : ""));
            reused.dictionaries = *step.dictionaries;
            reused.match(step.text, true);
            // Built anew for each step, with dictionaries_fixed left at its default, so nothing
            // from an earlier text can shape its results.
            CProjectTermMatcher fresh(language);
            fresh.dictionaries = *step.dictionaries;
            fresh.match(step.text, true);
            EXPECT_EQ(found_matches(reused.matches), found_matches(fresh.matches));
            EXPECT_EQ(cover_spans(reused), cover_spans(fresh));
            EXPECT_EQ(reused.token_spans, fresh.token_spans);
            // A size mismatch must end the test here, because the loop below uses one index for
            // both lists.
            ASSERT_EQ(reused.codes.size(), fresh.codes.size());
            for (std::size_t i = 0; i < fresh.codes.size(); ++i) {
                EXPECT_EQ(reused.codes[i].word_id, fresh.codes[i].word_id);
                EXPECT_EQ(reused.codes[i].kind, fresh.codes[i].kind);
            }
        }
    }
}

TEST_F(ProjectTermMatcherTest, TokenSpansAndCodes) {
    CProjectTermMatcher& terms = matcher_for({&dictionary});
    const std::string text = "big  机器 x";
    terms.match(text, true);
    // A span is a byte offset and a length: big at 0, two spaces at 3, then three bytes each for 机
    // at 5 and 器 at 8. The closing {13, 0} marks the end of the text, so there is one span more
    // than there are codes.
    EXPECT_EQ(terms.token_spans, (std::vector<TOKEN_SPAN>{{0, 3}, {3, 2}, {5, 3}, {8, 3}, {11, 1}, {12, 1}, {13, 0}}));
    ASSERT_EQ(terms.codes.size(), 6u);
    const std::vector<std::uint32_t> kinds = {TOKEN_LETTERS, TOKEN_SPACES, TOKEN_CJK, TOKEN_CJK, TOKEN_SPACES, TOKEN_LETTERS};
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(token_kind_number(terms.codes[i].kind), kinds[i]);
        // Word id 0 is kept for separators, so a word must have a nonzero id.
        EXPECT_EQ(terms.codes[i].word_id == 0, is_separator_token(terms.codes[i].kind));
    }
    // Word ids are local to one text.
    terms.match("x", true);
    ASSERT_EQ(terms.codes.size(), 1u);
    EXPECT_EQ(terms.codes[0].word_id, 1u);
}

TEST_F(ProjectTermMatcherTest, MatchesOfOneSpanSortCheapestFirst) {
    CDynamicDictionaryDatabase words;
    // The four entries match the same token, two as written and two through the lemma. They are
    // added out of cost order, so the expected 50, 90, 100, 180 has to come from sorting.
    add_entries(words, {
                           {"machines", "written word"},
                           {"machine", "word through a form"},
                           {"machine", "term through a form", kTerm},
                           {"machines", "written term", kTerm},
                       });
    CProjectTermMatcher& terms = matcher_for({&words});
    terms.match("machines", true);
    EXPECT_EQ(found_matches(terms.matches),
              (std::vector<std::string>{"0-0 written term/0/50", "0-0 term through a form/16/90",
                                        "0-0 written word/0/100", "0-0 word through a form/16/180"}));
    EXPECT_EQ(cover_spans(terms), (std::vector<std::string>{"0-0 written term"}));
}

TEST_F(ProjectTermMatcherTest, BestCover) {
    struct Case {
        const char* name;
        std::vector<ENTRY_SPEC> entries;
        const char* text;
        std::vector<std::string> cover;
    };
    // Ordinary entries cost 100 and terms 50. In the second case AB and D cost 200 and leave 丙
    // uncovered, while BCD costs 100 and leaves 甲 uncovered, so BCD wins. In the flag case A and
    // BC cost 200, AB and C only 100. In the tie both paths cost 100, and the single AB is kept.
    const Case cases[] = {
        {"one term over three tokens beats two", {{"甲乙丙", "ABC"}, {"甲乙", "AB"}, {"丙", "C"}}, "甲乙丙", {"0-2 ABC"}},
        {"as many tokens uncovered, fewer terms win", {{"甲乙", "AB"}, {"乙丙丁", "BCD"}, {"丁", "D"}},
         "甲乙丙丁", {"1-3 BCD"}},
        {"an uncovered token costs more than any term", {{"甲乙", "AB"}, {"乙丙", "BC"}, {"丙", "C"}}, "甲乙丙",
         {"0-1 AB", "2-2 C"}},
        {"the term flag halves the cost",
         {{"甲", "A"}, {"乙丙", "BC"}, {"甲乙", "AB", kTerm}, {"丙", "C", kTerm}},
         "甲乙丙",
         {"0-1 AB", "2-2 C"}},
        {"equal costs keep the path found first", {{"甲乙", "AB"}, {"甲", "A", kTerm}, {"乙", "B", kTerm}}, "甲乙",
         {"0-1 AB"}},
        {"separators stay uncovered", {{"machine", "M"}, {"translation", "T"}}, "machine translation",
         {"0-0 M", "2-2 T"}},
        {"no matches", {{"丙", "C"}}, "甲乙", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDynamicDictionaryDatabase words;
        add_entries(words, c.entries);
        CProjectTermMatcher& terms = matcher_for({&words});
        terms.match(c.text, true);
        EXPECT_EQ(cover_spans(terms), c.cover);
    }
}

TEST(CoverCost, SumsSaturateAtTheLimit) {
    constexpr COVER_COST max = std::numeric_limits<COVER_COST>::max();
    struct Case {
        COVER_COST a;
        COVER_COST b;
        COVER_COST sum;
    };
    // Added to max - UNCOVERED_TOKEN_COST - 1, the uncovered cost still gives max - 1. One higher
    // reaches max exactly, and larger sums are held there. A sum that wrapped round would make a
    // very costly path look cheap.
    const Case cases[] = {
        {0, 0, 0},
        {UNCOVERED_TOKEN_COST, 50, UNCOVERED_TOKEN_COST + 50},
        {max - UNCOVERED_TOKEN_COST - 1, UNCOVERED_TOKEN_COST, max - 1},
        {max - UNCOVERED_TOKEN_COST, UNCOVERED_TOKEN_COST, max},
        {max - 1, UNCOVERED_TOKEN_COST, max},
        {max, 50, max},
        {50, max, max},
        {max, max, max},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " + " + std::to_string(c.b));
        EXPECT_EQ(add_cover_cost(c.a, c.b), c.sum);
    }
}

// Runs the work on a thread whose stack a walk that recursed once per token would overflow.
void run_on_small_stack(const std::function<void()>& work) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    // The long term tested below has 9,999 tokens, so 256 KiB leaves about 26 bytes for each, too
    // little for a call frame per token.
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
    pthread_t thread;
    // A lambda without captures converts to the plain function pointer that pthread_create takes,
    // so the work has to travel through the void pointer. The const_cast below only fits that
    // parameter; the body casts back to const.
    const auto body = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, body, const_cast<std::function<void()>*>(&work)), 0);
    // Joining before the return keeps work, and what it captured by reference, alive while the
    // thread uses it.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

TEST_F(ProjectTermMatcherTest, TermOfThousandsOfWords) {
    std::string text;
    // Counts in base 26 to build 5,000 distinct four-letter words, from waaa to whkh. With the
    // 4,999 spaces between them that makes 9,999 tokens, hence the span 0-9998.
    for (int i = 0; i < 5000; ++i) {
        if (i > 0) text += ' ';
        text += {'w', char('a' + i / 676), char('a' + i / 26 % 26), char('a' + i % 26)};
    }
    CDynamicDictionaryDatabase long_terms;
    add_entries(long_terms, {{text, "long term", kTerm}});
    CProjectTermMatcher& terms = matcher_for({&long_terms});
    run_on_small_stack([&] { terms.match(text, true); });
    EXPECT_EQ(found_matches(terms.matches), (std::vector<std::string>{"0-9998 long term/0/50"}));
    EXPECT_EQ(cover_spans(terms), (std::vector<std::string>{"0-9998 long term"}));
}

TEST_F(ProjectTermMatcherTest, SearchesDictionariesInListOrder) {
    CDynamicDictionaryDatabase second;
    add_entries(second, {{"machine", "second machine"}});
    // Both entries for "machine" cost 100, so cost cannot order them and the position in this list
    // decides.
    CProjectTermMatcher& terms = matcher_for({&second, &dictionary});
    terms.match("machine", true);
    ASSERT_EQ(terms.matches.at({0, 0}).size(), 2u);
    EXPECT_EQ(terms.matches.at({0, 0})[0].dictionary, &second);
    EXPECT_EQ(terms.matches.at({0, 0})[1].dictionary, &dictionary);
}

TEST_F(ProjectTermMatcherTest, ReadOnlyDictionaryOverAnImage) {
    // The bytes are declared before mapped, so they outlive the dictionary that is loaded from
    // them.
    const std::string image = testing::write_to_bytes([&](std::FILE* stream) { return dictionary.write(stream); });
    CUnorderedStaticDictionaryDatabase mapped;
    std::size_t position = 0;
    ASSERT_TRUE(mapped.load_image(image.data(), image.size(), position));
    CProjectTermMatcher& terms = matcher_for({&mapped});
    terms.match("machine  translation", true);
    EXPECT_EQ(found_matches(terms.matches),
              (std::vector<std::string>{"0-0 机器/0/100", "0-2 机器翻译/0/50", "2-2 翻译/0/100"}));
    EXPECT_EQ(cover_spans(terms), (std::vector<std::string>{"0-2 机器翻译"}));
}

TEST_F(ProjectTermMatcherTest, OwnDictionaryIsSearchedOnlyWhenListed) {
    std::vector<std::string> texts;
    // Clears the dictionary before filling it, so a second match does not find the rule twice.
    matcher.term_source = [&](CDynamicDictionaryDatabase& own, std::string_view text) {
        texts.emplace_back(text);
        own.entries.clear();
        add_entries(own, {{"rule", "from the rules", kTerm}});
    };
    CProjectTermMatcher& terms = matcher_for({&dictionary});
    terms.match("rule machine", true);
    // The term source has already run, yet "rule" is not found: filling own_dictionary does not
    // put it on the search list.
    EXPECT_EQ(found_matches(terms.matches), (std::vector<std::string>{"2-2 机器/0/100"}));

    terms.dictionaries.push_back(&terms.own_dictionary);
    terms.match("rule machine", true);
    EXPECT_EQ(found_matches(terms.matches), (std::vector<std::string>{"0-0 from the rules/0/50", "2-2 机器/0/100"}));
    // The source is called once per match with the whole text, also for the match that did not
    // search the own dictionary.
    EXPECT_EQ(texts, (std::vector<std::string>{"rule machine", "rule machine"}));

    CProjectTermMatcher derived(language);
    derived.copy_dictionary_list(terms);
    // The copied list leaves out the own dictionary of the matcher it came from, so derived does
    // not point into another matcher.
    EXPECT_EQ(derived.dictionaries, (std::vector<const CDictionaryDatabase*>{&dictionary}));
}

// The published project dictionary is searched first, as it stood when the match began: an edit
// published while a match runs (held here in the term source, after the snapshot was taken)
// reaches the next match, and the running one's results stay readable.
TEST_F(ProjectTermMatcherTest, APublishedDictionaryEditedDuringAMatchReachesTheNextMatch) {
    CPublishedDictionary published;
    published.edit([](CDynamicDictionaryDatabase& edited) {
        add_entries(edited, {{"memory", "记忆", kTerm}});
        return true;
    });
    CProjectTermMatcher& terms = matcher_for({&dictionary});
    terms.project_dictionary = &published;
    // in_match reports that the match has reached its term source, and go_on lets it finish. The
    // edit between the two must return while the match is still held; if it waited for the match,
    // neither thread could go on.
    testing::CGate in_match;
    testing::CGate go_on;
    bool hold = true;
    terms.term_source = [&](CDynamicDictionaryDatabase&, std::string_view) {
        // Lets the second match pass straight through, since it runs on the test's own thread.
        if (!hold) return;
        in_match.open();
        go_on.wait();
    };
    std::vector<std::string> held_found;
    std::thread lookup([&] {
        terms.match("translation memory", true);
        held_found = found_matches(terms.matches);
    });
    in_match.wait();
    published.edit([](CDynamicDictionaryDatabase& edited) {
        edited.entries.clear();
        add_entries(edited, {{"translation", "译文", kTerm}});
        return true;
    });
    go_on.open();
    // After the join this thread can read held_found and change hold without a race.
    lookup.join();
    // The held match still finds 记忆, which the edit removed, and does not see 译文, which the edit
    // added.
    EXPECT_EQ(held_found, (std::vector<std::string>{"0-0 翻译/0/100", "0-2 翻译记忆/0/50", "2-2 记忆/0/50"}));

    hold = false;
    terms.match("translation memory", true);
    // Now 译文, a term at 50, sorts ahead of 翻译 at 100 on the same span, and 记忆 is gone.
    EXPECT_EQ(found_matches(terms.matches), (std::vector<std::string>{"0-0 译文/0/50", "0-0 翻译/0/100", "0-2 翻译记忆/0/50"}));
    CProjectTermMatcher derived(language);
    derived.copy_dictionary_list(terms);
    EXPECT_EQ(derived.project_dictionary, &published);
}

// Japanese: one lexicon word per character, as the tokenizer gives one token per character.
class InflectionTest : public ::testing::Test {
protected:
    InflectionTest() {
        language.with_lexicon = true;
        // 行った has three characters and becomes a phrase, while 見 has one and keeps a plain word
        // code, so both ways of coding a form are used. Class 49 leads to verb forms and class 17
        // to adjective forms.
        language.relate(language.phrase_of({"行", "っ", "た"}), "行く", 49);
        language.relate(language.phrase_of({"見"}), "見る", 49);
        language.relate(language.phrase_of({"早", "く"}), "早い", 17);
        // A form related to itself is no inflection.
        language.relate(language.phrase_of({"雨"}), "雨", 1);
    }

    TestLanguage language;
    CDynamicDictionaryDatabase dictionary;
};

TEST_F(InflectionTest, PartOfSpeechMustFitTheWordClass) {
    struct Case {
        std::uint16_t part_of_speech;
        std::uint32_t word_class;
        int form;  // 0 when the entry does not match
    };
    // A part of speech of 0 fits whatever class the lexicon reports, even 99. Otherwise both must
    // belong to the same group: class 1 takes 1 and 7 but not 8, and class 49 takes 49 and 51 but
    // not 52.
    const Case cases[] = {
        {0, 49, TERM_FORM_ANY_CLASS}, {0, 99, TERM_FORM_ANY_CLASS}, {1, 1, TERM_FORM_NOUN},
        {7, 1, TERM_FORM_NOUN},       {8, 1, 0},                    {1, 49, 0},
        {17, 17, TERM_FORM_ADJECTIVE}, {17, 1, 0},                  {33, 33, TERM_FORM_ADVERB},
        {49, 49, TERM_FORM_VERB},     {51, 49, TERM_FORM_VERB},     {52, 49, 0},
        {49, 17, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.part_of_speech) + " in class " + std::to_string(c.word_class));
        // Each case needs its own language, because the class is stored in the relation and the
        // fixture already relates this form in class 49.
        TestLanguage classes;
        classes.with_lexicon = true;
        classes.relate(classes.phrase_of({"行", "っ", "た"}), "行く", c.word_class);
        CDynamicDictionaryDatabase base;
        add_entries(base, {{"行く", "go", 0, c.part_of_speech}});
        CProjectTermMatcher matcher(classes);
        matcher.dictionaries = {&base};
        matcher.match("行った", true);
        if (c.form == 0) {
            EXPECT_TRUE(matcher.matches.empty());
        } else {
            EXPECT_EQ(found_matches(matcher.matches),
                      (std::vector<std::string>{"0-2 go/" + std::to_string(c.form) + "/180"}));
        }
    }
}

TEST_F(InflectionTest, InflectedWordsAcrossTokens) {
    add_entries(dictionary, {
                                {"行く", "go", 0, 49},
                                {"見る", "see", kTerm, 50},
                                {"早い", "early", 0, 17},
                                {"雨", "rain", 0, 1},
                                {"行", "row"},
                            });
    struct Case {
        const char* text;
        bool all_positions;
        std::vector<std::string> matches;
    };
    // 行った gives the written entry 行 on token 0 and, as one inflected form, 行く on tokens 0-2. 行っ is
    // only the beginning of a known form and brings no inflection. 雨 matches once, as its relation
    // to itself adds nothing.
    const Case cases[] = {
        {"行った", true, {"0-0 row/0/100", "0-2 go/32/180"}},
        {"今日行った", true, {"2-2 row/0/100", "2-4 go/32/180"}},
        {"今日行った", false, {}},
        {"見た", true, {"0-0 see/32/90"}},
        {"早く見た", false, {"0-1 early/48/180"}},
        {"雨", true, {"0-0 rain/0/100"}},
        {"行っ", true, {"0-0 row/0/100"}},
    };
    CProjectTermMatcher matcher(language);
    matcher.dictionaries = {&dictionary};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        matcher.match(c.text, c.all_positions);
        EXPECT_EQ(found_matches(matcher.matches), c.matches);
    }
}

TEST_F(InflectionTest, LookingUpBaseFormsLeavesTheDictionaryAsItWas) {
    add_entries(dictionary, {{"行", "row"}});
    // Counted before the match, because the inflected forms lead to 行く and 見る, which the
    // dictionary does not hold. Looking them up must not register their characters as new words.
    const std::size_t word_count = dictionary.words.size();
    CProjectTermMatcher matcher(language);
    matcher.dictionaries = {&dictionary};
    matcher.match("行った見た", true);
    EXPECT_EQ(found_matches(matcher.matches), (std::vector<std::string>{"0-0 row/0/100"}));
    EXPECT_EQ(dictionary.words.size(), word_count);
    // Id 0 means that the dictionary does not know the word.
    EXPECT_EQ(dictionary.words.find_word_id("く"), 0u);
}

class MorphologyTest : public ::testing::Test {
protected:
    MorphologyTest() {
        language.with_morphology = true;
        language.morphology.analyses["학교에서"] = {{"학교", MORPHOLOGY_NOUN}};
        // A written word may have several analyses. Of these two, 가다 is an entry in the test of
        // whole sentences and 가 is not, so one fitting analysis has to be enough.
        language.morphology.analyses["갔다"] = {{"가", MORPHOLOGY_VERB}, {"가다", MORPHOLOGY_VERB}};
        language.morphology.analyses["예쁜"] = {{"예쁘", MORPHOLOGY_ADJECTIVE}};
        language.morphology.analyses["모르는"] = {{"모르", MORPHOLOGY_VERB}};
    }

    TestLanguage language;
};

TEST_F(MorphologyTest, CategoryMustFitThePartOfSpeech) {
    struct Case {
        std::uint32_t category;
        std::uint16_t part_of_speech;
        bool accepted;
    };
    // Nouns take 1 and 7, verbs 49 and 51, adjectives 17. Category 64 is refused for 33 but
    // accepted for 0, which sets no limit.
    const Case cases[] = {
        {MORPHOLOGY_NOUN, 0, true},       {MORPHOLOGY_NOUN, 1, true},       {MORPHOLOGY_NOUN, 7, true},
        {MORPHOLOGY_NOUN, 17, false},     {MORPHOLOGY_VERB, 49, true},      {MORPHOLOGY_VERB, 51, true},
        {MORPHOLOGY_VERB, 1, false},      {MORPHOLOGY_ADJECTIVE, 17, true}, {MORPHOLOGY_ADJECTIVE, 49, false},
        {MORPHOLOGY_ADJECTIVE, 0, true},  {64, 33, false},                  {64, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.category) + " for " + std::to_string(c.part_of_speech));
        TestLanguage korean;
        korean.with_morphology = true;
        korean.morphology.analyses["학교에서"] = {{"학교", c.category}};
        CDynamicDictionaryDatabase dictionary;
        add_entries(dictionary, {{"학교", "school", 0, c.part_of_speech}});
        CProjectTermMatcher matcher(korean);
        matcher.dictionaries = {&dictionary};
        matcher.match("학교에서", true);
        if (c.accepted) {
            // The category of the analysis becomes the form number of the match, and the cost is
            // that of a lemma.
            EXPECT_EQ(found_matches(matcher.matches),
                      (std::vector<std::string>{"0-0 school/" + std::to_string(c.category) + "/180"}));
        } else {
            EXPECT_TRUE(matcher.matches.empty());
        }
    }
}

TEST_F(MorphologyTest, EveryTokenIsAnalysedEvenFromTheFirstPositionOnly) {
    CDynamicDictionaryDatabase dictionary;
    add_entries(dictionary, {{"학교", "school", kTerm, 1}, {"가다", "go", 0, 49}, {"예쁘", "pretty", 0, 17}});
    const std::size_t word_count = dictionary.words.size();
    CProjectTermMatcher matcher(language);
    matcher.dictionaries = {&dictionary};
    for (bool all_positions : {true, false}) {
        SCOPED_TRACE(all_positions);
        matcher.match("예쁜 학교에서 갔다 모르는", all_positions);
        // Words and spaces alternate, so the four words are tokens 0, 2, 4 and 6. A plain walk
        // from the first token would miss 학교 and 가다, but analysed words are found at 2 and 4 with
        // either setting.
        EXPECT_EQ(found_matches(matcher.matches),
                  (std::vector<std::string>{"0-0 pretty/48/180", "2-2 school/16/90", "4-4 go/32/180"}));
    }
    // Analyses missing from the dictionary (모르) are not added to its words.
    EXPECT_EQ(dictionary.words.size(), word_count);
}

// The languages as shipped: the Japanese lexicon and the Korean morphology built from the
// distribution's dictionaries. Japanese text comes one token per kana or Han character, so the
// lexicon's forms must be phrases of those tokens however many characters a stem has.
TEST(ShippedLanguages, InflectedAndAnalysedWordsFindTheirBaseEntries) {
    struct Case {
        LANGUAGE_ID language;
        std::vector<ENTRY_SPEC> entries;
        const char* text;
        std::vector<std::string> matches;
    };
    // Language 4 is Japanese and 5 is Korean. In 手紙を書いて the tokens are 手 0, 紙 1, を 2, 書 3, い 4 and
    // て 5, so 書い gives 3-4 and 書いて gives 3-5. PC is a single token, which puts コピーし at 2-5. The
    // noun entry "sight" is absent from the matches because its part of speech does not fit a verb
    // form.
    const Case cases[] = {
        // The stem alone and the stem with its auxiliary are both forms of the verb.
        {4, {{"見る", "see", kTerm, 49}, {"見る", "sight", 0, 1}}, "見た", {"0-0 see/32/90", "0-1 see/32/90"}},
        // Stems of two characters, with a plain, a polite and a te auxiliary.
        {4, {{"食べる", "eat", 0, 49}}, "食べた", {"0-1 eat/32/180", "0-2 eat/32/180"}},
        {4, {{"行く", "go", 0, 49}}, "行きました", {"0-1 go/32/180", "0-4 go/32/180"}},
        {4, {{"書く", "write", 0, 49}}, "手紙を書いて", {"3-4 write/32/180", "3-5 write/32/180"}},
        // A voiced past.
        {4, {{"読む", "read", 0, 49}}, "読んだ", {"0-1 read/32/180", "0-2 read/32/180"}},
        // An adjective's stem and past; its entry as a noun does not fit the word class.
        {4, {{"美しい", "beautiful", 0, 17}, {"美しい", "beauty", 0, 1}}, "美しかった",
         {"0-1 beautiful/48/180", "0-3 beautiful/48/180", "0-4 beautiful/48/180"}},
        // A verbal noun with suru is a form of the verb with suru and of the noun as a verb, not
        // as a noun; the noun as written still matches.
        {4, {{"勉強する", "study", 0, 49}, {"勉強", "learn", 0, 49}, {"勉強", "studies", 0, 1}}, "勉強しました",
         {"0-1 learn/0/100", "0-1 studies/0/100", "0-2 learn/32/180", "0-2 study/32/180", "0-5 learn/32/180",
          "0-5 study/32/180"}},
        // Katakana with the prolonged sound mark, after a Latin word.
        {4, {{"コピーする", "copy", kTerm, 49}}, "PCにコピーして", {"2-5 copy/32/90", "2-6 copy/32/90"}},
        // A noun is matched as written; a verb after it still finds its dictionary form.
        {4, {{"学校", "school", kTerm, 1}, {"行く", "go", 0, 49}}, "学校へ行った",
         {"0-1 school/0/50", "3-4 go/32/180", "3-5 go/32/180"}},
        {5, {{"학교", "school", kTerm, 1}, {"공부하", "study", 0, 49}}, "학교에서 공부했어요",
         {"0-0 school/16/90", "2-2 study/32/180"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CDynamicDictionaryDatabase dictionary;
        add_entries(dictionary, c.entries);
        // A matcher takes its language at construction, so each case builds a new one.
        CProjectTermMatcher matcher(*get_language_support(c.language));
        matcher.dictionaries = {&dictionary};
        matcher.match(c.text, true);
        EXPECT_EQ(found_matches(matcher.matches), c.matches);
    }
}

}  // namespace
}  // namespace qelt
