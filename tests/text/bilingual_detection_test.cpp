/*
 * Checks how text in two languages is taken apart: the share of a script in a text, UTF-8
 * decoding, splitting lines at a separator, and sorting whole lines by language. The first tests
 * pass a CTextClassifier that has loaded nothing, so only scripts and separators can decide. The
 * ShippedDetection tests load the language profiles and check what needs them, such as telling
 * French from German. Output arguments often start with stale content, because the functions must
 * replace it and not add to it.
 */
#include "text/bilingual_detection.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qelt {
namespace {

using VIEW_PAIRS = std::vector<std::pair<std::string_view, std::string_view>>;

constexpr uint8_t han[] = {42};
// Two script codes, because the Japanese case below mixes Hiragana and Katakana and expects both
// to be counted together: 4 of 5 characters, with the Han character as the fifth.
constexpr uint8_t kana[] = {47, 55};

TEST(ScriptShare, CountsScriptsAmongNonCommonCodePoints) {
    struct Case {
        std::string text;
        std::span<const uint8_t> scripts;
        float share;
    };
    // Common code points are left out of both sides of the fraction: "中文, abc!" has 2 Han among 5
    // remaining characters. When nothing remains the share is 1, so a line of digits fits
    // whichever script is asked for.
    const Case cases[] = {
        {"中文abc", han, 2.0f / 5.0f},
        {"中文, abc!", han, 2.0f / 5.0f},  // comma, space and ! are Common
        {"123, 456.", han, 1.0f},
        {"", han, 1.0f},
        {"かなカナ漢", kana, 4.0f / 5.0f},
        {"abc", kana, 0.0f},
        {"中\x80文文", han, 1.0f},  // the malformed byte ends the text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_FLOAT_EQ(script_share(c.text, c.scripts), c.share);
    }
}

TEST(Utf8ToUtf32, DecodesLongFormsAndStopsAtBrokenSequences) {
    struct Case {
        std::string bytes;
        std::u32string codes;
    };
    // The decoder follows the old long forms and sets no upper limit: F4 90 80 80 gives 0x100000 +
    // 0x10000 = 0x110000, and the six-byte form gives 4 << 24 = 0x4000000. A broken or cut
    // sequence ends the text, and what was decoded before it is kept. The literal "ab\x80" "cd" is
    // in two parts because c and d would otherwise be read as more hex digits.
    const Case cases[] = {
        {"a\xC3\xA9", U"a\u00E9"},
        {"\xF4\x90\x80\x80", std::u32string(1, char32_t(0x110000))},  // no range limit
        {"\xFC\x84\x80\x80\x80\x80z", std::u32string(1, char32_t(0x4000000)) + U"z"},
        {"ab\x80" "cd", U"ab"},
        {"ab\xFE", U"ab"},
        {"ab\xE4\xB8", U"ab"},      // cut off by the end
        {"ab\xE4x\xB8", U"ab"},     // missing continuation byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::u32string out = U"old";
        EXPECT_EQ(utf8_to_utf32(out, c.bytes.data(), c.bytes.size()), c.codes.size());
        EXPECT_EQ(out, c.codes);
    }
}

// With two separators in the line the flag decides which one splits: true takes the last, giving
// "a=b" and "c"; false takes the first, giving "a" and "b=c".
TEST(SplitBilingualLines, SeparatorFromStartOrEnd) {
    const CTextClassifier unloaded;
    const std::vector<std::string_view> lines = {"a=b=c"};
    VIEW_PAIRS pairs;
    ASSERT_EQ(split_bilingual_lines(pairs, lines, "=", true, 1, {1, 2}, unloaded), 1u);
    EXPECT_EQ(pairs[0], (std::pair<std::string_view, std::string_view>("a=b", "c")));
    ASSERT_EQ(split_bilingual_lines(pairs, lines, "=", false, 1, {1, 2}, unloaded), 1u);
    EXPECT_EQ(pairs[0], (std::pair<std::string_view, std::string_view>("a", "b=c")));
}

TEST(SplitBilingualLines, TrimsSidesAndSkipsIncompleteLines) {
    const CTextClassifier unloaded;
    // Only the first and last lines have text on both sides once blanks are trimmed. A line
    // without the separator, or with one side empty, is skipped and not paired with an empty
    // string.
    const std::vector<std::string_view> lines = {" one \t|| uno ", "no separator", "|| only right", "left ||  ",
                                                 "two||dos"};
    VIEW_PAIRS pairs = {{"stale", "stale"}};
    ASSERT_EQ(split_bilingual_lines(pairs, lines, "||", false, 1, {2, 6}, unloaded), 2u);
    EXPECT_EQ(pairs, (VIEW_PAIRS{{"one", "uno"}, {"two", "dos"}}));

    // The order argument is 1 to keep left before right and -1 to swap the sides; 0, tested
    // further down, lets the classifier decide.
    ASSERT_EQ(split_bilingual_lines(pairs, lines, "||", false, -1, {2, 6}, unloaded), 2u);
    EXPECT_EQ(pairs, (VIEW_PAIRS{{"uno", "one"}, {"dos", "two"}}));

    // An empty separator splits nothing, yet the pairs of the previous call are still cleared.
    EXPECT_EQ(split_bilingual_lines(pairs, lines, "", false, 1, {2, 6}, unloaded), 0u);
    EXPECT_TRUE(pairs.empty());
}

TEST(SeparateBilingualText, ByScriptsWithoutProfiles) {
    const CTextClassifier unloaded;
    struct Case {
        const char* name;
        uint16_t first, second;
        std::string text;
        std::string first_out, second_out;
    };
    // Each line goes to the language whose script has the larger share. In "中a" both shares are
    // 1/2, so the line follows "Hello" before it, and the call succeeds although the first text
    // stays empty. Lines are trimmed, blank ones are dropped, and the rest are joined with a line
    // feed that does not follow the last line.
    const Case cases[] = {
        {"a Common line follows the line before", 1, 2, "你好世界\r\nHello world\n  123  \n\n再见。", "你好世界\n再见。",
         "Hello world\n123"},
        {"a first Common line goes to the first language", 1, 2, "2024\nGood morning\n早上好", "2024\n早上好",
         "Good morning"},
        {"languages in the other order", 2, 1, "你好\nHello", "Hello", "你好"},
        {"Japanese and Korean", 4, 5, "こんにちは\n안녕하세요\nカタカナ", "こんにちは\nカタカナ", "안녕하세요"},
        {"a line of equal shares follows the line before", 1, 2, "Hello\n中a", "", "Hello\n中a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string first = "stale", second = "stale";
        ASSERT_TRUE(separate_bilingual_text(first, second, c.first, c.second, c.text, unloaded));
        EXPECT_EQ(first, c.first_out);
        EXPECT_EQ(second, c.second_out);
    }
}

TEST(SeparateBilingualText, UndecidableCases) {
    const CTextClassifier unloaded;
    std::string first = "stale", second = "stale";
    // French and German share a script, so without profiles there is nothing to go by. A refusal
    // still empties both outputs, so a caller must not expect its earlier text to survive one.
    EXPECT_FALSE(separate_bilingual_text(first, second, 7, 8, "Bonjour\nGuten Tag", unloaded));
    EXPECT_EQ(first, "");
    EXPECT_EQ(second, "");
    // The text holds only blanks, U+3000 included, so no line is left to assign.
    EXPECT_FALSE(separate_bilingual_text(first, second, 1, 2, " \n\u3000\n", unloaded));
    EXPECT_FALSE(separate_bilingual_text(first, second, 1, 3, "中文\nРусский", unloaded));
}

class ShippedDetection : public ::testing::Test {
protected:
    // When the profiles do not load, the fatal failure here makes GoogleTest skip the test body,
    // so the tests below can count on a loaded classifier.
    void SetUp() override { ASSERT_TRUE(classifier.load(testing::bin_dir() / "language")); }
    CTextClassifier classifier;
};

// The left side is Chinese and the right side English, with a tab between them. The views point at
// literals and stay valid for the whole run.
const std::vector<std::string_view> chinese_english_lines = {
    "这个程序列出目录中的文件和子目录。\tThis program lists the files and subfolders of a folder.",
    "如果没有指定文件，就使用当前目录。\tWhen no file is given, the current folder is used.",
    "输出按照文件名的字母顺序排列。\tThe output is sorted by the names of the files.",
};

TEST_F(ShippedDetection, OrderZeroPutsTheProjectSourceFirst) {
    struct Case {
        LANGUAGE_PAIR project;
        bool swapped;
    };
    // One recognised side is enough to fix the order. With 2 to 3 only English belongs to the
    // project, and as the source it moves to the front; with 6 to 1 only Chinese does, and as the
    // target it moves to the back.
    const Case cases[] = {
        {{1, 2}, false},  // Chinese to English: the left side already is the source
        {{2, 1}, true},   // English to Chinese: the right side is the source
        {{2, 3}, true},   // English to Russian: the right side is the source
        {{6, 1}, true},   // Spanish to Chinese: the left side is the target
        {{6, 7}, false},  // neither side is a project language
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.project.first) + "->" + std::to_string(c.project.second));
        VIEW_PAIRS pairs;
        ASSERT_EQ(split_bilingual_lines(pairs, chinese_english_lines, "\t", false, 0, c.project, classifier), 3u);
        // The English side of the first line begins with "This", so finding it in first means that
        // the sides were swapped.
        EXPECT_EQ(pairs[0].first.starts_with("This"), c.swapped);
    }
}

TEST_F(ShippedDetection, LanguagePairOfBothOverloads) {
    const std::vector<std::pair<std::string, std::string>> owned = {
        {"Die Datei wurde nicht gefunden, bitte prüfen Sie den Pfad.", "Файл не найден, проверьте путь к файлу."},
        {"Der Befehl zeigt alle Einträge des Verzeichnisses an.", "Команда показывает все записи каталога."},
    };
    EXPECT_EQ(detect_language_pair(classifier, owned), (LANGUAGE_PAIR{8, 3}));
    // The same texts with their sides exchanged must give the exchanged pair. The views point into
    // owned, which has to outlive them.
    VIEW_PAIRS views;
    for (const auto& [left, right] : owned)
        views.emplace_back(right, left);
    EXPECT_EQ(detect_language_pair(classifier, views), (LANGUAGE_PAIR{3, 8}));
    // Without profiles both languages come back as 0, even though the two sides differ in script.
    EXPECT_EQ(detect_language_pair(CTextClassifier(), views), (LANGUAGE_PAIR{0, 0}));
}

TEST_F(ShippedDetection, SeparatesLanguagesWrittenInOneScriptByProfiles) {
    const std::string text =
        "Le fichier de configuration contient les options du programme.\n"
        "Die Konfigurationsdatei enthält die Einstellungen des Programms.\n"
        "Cette option indique le répertoire où les fichiers sont écrits.\n"
        "Diese Option gibt das Verzeichnis an, in das die Dateien geschrieben werden.\n";
    std::string french, german;
    // The languages alternate line by line, so each line has to be judged by itself. The order
    // inside each language is kept, and the final line feed of the input does not reach either
    // output.
    ASSERT_TRUE(separate_bilingual_text(french, german, 7, 8, text, classifier));
    EXPECT_EQ(french,
              "Le fichier de configuration contient les options du programme.\n"
              "Cette option indique le répertoire où les fichiers sont écrits.");
    EXPECT_EQ(german,
              "Die Konfigurationsdatei enthält die Einstellungen des Programms.\n"
              "Diese Option gibt das Verzeichnis an, in das die Dateien geschrieben werden.");
}

}  // namespace
}  // namespace qelt
