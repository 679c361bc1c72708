/*
 * Runs short texts through split_european_sentences and compares the byte offsets at which it says
 * sentences start. Each test pairs one abbreviation set and one style with a table of cases, and
 * expect_splits walks that table. English, Russian and French use the default style, while Spanish
 * and German each turn on one style flag. No state passes from one case to the next, so rows can
 * be added or reordered freely.
 */
#include "text/european_sentence_splitter.h"

#include <gtest/gtest.h>

namespace qelt {
namespace {

// The offsets in starts count UTF-8 bytes, not characters. "Да. Нет." has its second start at 5:
// two letters of two bytes each, then the one-byte full stop.
struct SPLIT_CASE {
    const char* name;
    std::string text;
    bool break_at_line_breaks;
    std::vector<size_t> starts;
};

void expect_splits(const ABBREVIATION_SET& abbreviations, EUROPEAN_SPLIT_STYLE style, const SPLIT_CASE* cases,
                   size_t count) {
    for (size_t k = 0; k < count; ++k) {
        const SPLIT_CASE& c = cases[k];
        SCOPED_TRACE(c.name);
        // The stale 99 proves that the splitter replaces the vector's contents instead of
        // appending to them, even for empty text, where the list must end up empty.
        std::vector<size_t> starts{99};
        // Both checks are non-fatal, so a failing row does not hide the rows after it; the trace
        // above names the row.
        EXPECT_EQ(split_european_sentences(starts, c.text, c.break_at_line_breaks, abbreviations, style),
                  c.starts.size());
        EXPECT_EQ(starts, c.starts);
    }
}

TEST(EnglishSentences, SplitAsThePartsOfTheLanguageSay) {
    // Entries leave out the final full stop but keep inner ones. Listing "e.g" still does not hold
    // its last full stop: "See e.g. this." breaks at 8, just after it.
    const ABBREVIATION_SET abbreviations = {"Mr", "e.g", "U.S"};
    // Straight quotes are judged by how many came before. In the "He said" row one quote precedes
    // the full stop, so the next one closes and the break falls after it, at 15; in "Stop.\"Then"
    // none does, so the break at 5 leaves the quote to the next sentence. Malformed UTF-8 discards
    // even the starts already found, 0 included.
    const SPLIT_CASE cases[] = {
        {"empty text", "", false, {}},
        {"no sentence mark", "Hello world", false, {0}},
        {"a full stop at the very end adds no start", "Hello.", false, {0}},
        {"the space after a full stop begins the next sentence", "A. B.", false, {0, 2}},
        {"an abbreviation holds its full stop", "Mr. Smith came. He left.", false, {0, 15}},
        {"an abbreviation is compared with its case", "mr. Smith", false, {0, 3}},
        {"a dotted ASCII name is one token: its full stop ends the sentence", "See e.g. this.", false, {0, 8}},
        {"the same for U.S.", "The U.S. team won.", false, {0, 8}},
        {"a decimal number holds its point", "Pi is 3.14 or so.", false, {0}},
        {"a full stop after a number ends the sentence", "page 3. Next", false, {0, 7}},
        {"question and exclamation marks run together", "Really?! Yes.", false, {0, 8}},
        {"full stops run together", "Wait... Go.", false, {0, 7}},
        {"a full stop at the start ends a sentence", ". Next", false, {0, 1}},
        {"a closing bracket goes with the sentence", "(Yes.) No.", false, {0, 6}},
        {"a curly closing quote goes with the sentence", "\xE2\x80\x9CYes.\xE2\x80\x9D No.", false, {0, 10}},
        {"a straight quote after an odd count goes with the sentence", "He said \"Stop.\"Then", false, {0, 15}},
        {"a straight quote before a space goes with the sentence", "Stop.\" Then", false, {0, 6}},
        {"otherwise the break falls before the quote", "Stop.\"Then", false, {0, 5}},
        {"single quotes follow the same rule", "He said 'Stop.'Then", false, {0, 15}},
        {"trailing marks stay with the last sentence", "End.)\n", false, {0}},
        {"CR LF is one line break", "one\r\ntwo", true, {0, 5}},
        {"line breaks are text without the flag", "one\r\ntwo", false, {0}},
        {"a breaking line break follows the closed sentence", "Yes.\nNo.", true, {0, 5}},
        {"without breaking, the break falls at the line break", "Yes.\nNo.", false, {0, 4}},
        {"a full-width full stop counts as a full stop", "Yes\xEF\xBC\x8E No", false, {0, 6}},
        {"an ideographic full stop does not", "Yes\xE3\x80\x82 No", false, {0}},
        {"a malformed lead byte gives nothing", "Yes. \xFF No", false, {}},
        {"the horizontal ellipsis is an ordinary character", "Wait\xE2\x80\xA6 Go", false, {0}},
    };
    expect_splits(abbreviations, {}, cases, std::size(cases));
}

TEST(RussianSentences, TwoPartAbbreviations) {
    // In Cyrillic the two-part entry does hold: neither full stop in "т.е." ends the sentence,
    // unlike the dotted ASCII names in the English table.
    const ABBREVIATION_SET abbreviations = {"т.е", "г"};
    const SPLIT_CASE cases[] = {
        {"a two-part abbreviation holds both full stops", "это т.е. так", false, {0}},
        {"a one-part abbreviation", "в 1990 г. было", false, {0}},
        {"other full stops end sentences", "Да. Нет.", false, {0, 5}},
    };
    expect_splits(abbreviations, {}, cases, std::size(cases));
}

TEST(FrenchSentences, AbbreviationsAndQuotes) {
    const ABBREVIATION_SET abbreviations = {"M", "Mme"};
    // The guillemet row breaks at 7, after two bytes for the opening mark, one space and "Oui.",
    // so the closing guillemet falls into the next sentence.
    const SPLIT_CASE cases[] = {
        {"an abbreviation holds its full stop", "M. Dupont est là. Oui.", false, {0, 18}},
        {"a straight quote after an odd count goes with the sentence", "Il dit \"Non.\"Puis", false, {0, 13}},
        {"guillemets are no closing marks", "« Oui. » Non.", false, {0, 7}},
        {"the ellipsis character ends nothing", "Attends… Viens.", false, {0}},
    };
    expect_splits(abbreviations, {}, cases, std::size(cases));
}

TEST(SpanishSentences, EllipsisBeforeAnUpperCaseLetter) {
    // With this flag an ellipsis can end a sentence, but in these rows only before a line feed and
    // a capital. "Espera" is six bytes and the ellipsis three, so that start is 9, at the line
    // feed itself.
    const EUROPEAN_SPLIT_STYLE spanish{.ellipsis_ends_sentence = true};
    const SPLIT_CASE cases[] = {
        {"the space after a full stop begins the next sentence", "Hola. ¿Qué tal?", false, {0, 5}},
        {"an ellipsis before a space and a capital stays", "Espera… Ven", false, {0}},
        {"an ellipsis before a line feed and a capital ends", "Espera…\nVen", false, {0, 9}},
        {"an ellipsis at the end stays", "Espera…", false, {0}},
        {"an ellipsis before a small letter stays", "Espera…ven", false, {0}},
        {"guillemets are no closing marks", "¡Vamos!» dijo", false, {0, 8}},
    };
    expect_splits({}, spanish, cases, std::size(cases));
}

TEST(GermanSentences, StraightDoubleQuotesAlwaysClose) {
    // The flag drops the counting rule for double quotes alone. "Halt.\"Dann" now breaks at 6,
    // after the quote, where the default style breaks before it; the single-quote row still breaks
    // at 5.
    const EUROPEAN_SPLIT_STYLE german{.german_double_quotes = true};
    const SPLIT_CASE cases[] = {
        {"a double quote after the full stop goes with the sentence", "Er sagte \"Halt.\"Dann", false, {0, 16}},
        {"even without an opening quote", "Halt.\"Dann", false, {0, 6}},
        {"single quotes are still counted", "Halt.'Dann", false, {0, 5}},
    };
    expect_splits({}, german, cases, std::size(cases));
}

}  // namespace
}  // namespace qelt
