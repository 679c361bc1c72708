/*
 * Runs the quality checks on small in-memory units and on imported Word documents, and compares
 * the problems found with the expected code, message and detail. A UNIT is split into a record,
 * which holds the translation, and a list of source codes, which the file's format processor hands
 * out by unit index. A CQACheckContext ties project, file and dictionaries together; check() runs
 * one record through it and flattens the problem objects into tuples that gtest can compare and
 * print. Order counts in these comparisons, so the tables also fix the sequence in which problems
 * are reported.
 */
#include "search/qa_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "formats/word/docx_format_processor.h"
#include "project/data_file.h"
#include "project/project_file.h"
#include "text/language_support.h"
#include "textcore/utf8.h"
#include "testing/coded_units_processor.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

// The tables fill this by position, so the order of the fields matters: target codes stand before
// source codes, and a case that needs only source codes passes {} for the target. The defaults let
// most cases stop after the target text.
struct UNIT {
    std::string source;
    std::string target;
    std::uint32_t flags = 0;
    std::vector<TAG_CODE> target_tags = {};
    std::vector<TAG_CODE> source_tags = {};
};

// A record has room for the target codes only. The source codes go to the processor as one list
// per record, matched by index, so a unit without codes still pushes an empty list; skipping it
// would shift the codes of the units behind it.
std::unique_ptr<CDataFile> make_file(const std::vector<UNIT>& units) {
    auto file = std::make_unique<CDataFile>(u"units.docx");
    std::vector<std::vector<TAG_CODE>> codes;
    for (const UNIT& unit : units) {
        CTranslationRecord record;
        record.flags = unit.flags;
        record.source = unit.source;
        record.target = unit.target;
        record.target_tags = unit.target_tags;
        file->records.push_back(record);
        codes.push_back(unit.source_tags);
    }
    file->set_processor(std::make_unique<testing::CCodedUnitsProcessor>(std::move(codes)));
    return file;
}

// (code, message, detail) of each problem, in UTF-8.
using PROBLEM = std::tuple<std::uint32_t, std::string, std::string>;

// The collection is new for each call, so the count returned by the check must equal its size. A
// missing detail (null) and an empty one both become "", which means the tables cannot tell them
// apart; ProblemsCompareByMessageAndDetail looks at the pointer itself.
std::vector<PROBLEM> check(CQACheckContext& context, std::size_t record) {
    CQAProblemCollection problems;
    const std::size_t count = check_translation_quality(context, problems, record);
    EXPECT_EQ(count, problems.problems.size());
    std::vector<PROBLEM> found;
    for (const auto& problem : problems.problems) {
        const std::u16string* detail = problem->get_detail();
        found.emplace_back(problem->code, wide_to_utf8(problem->get_message()), detail ? wide_to_utf8(*detail) : "");
    }
    return found;
}

// Checks one unit alone in its file, so no other record can add a consistency problem. The file is
// declared before the context that refers to it and therefore outlives it.
std::vector<PROBLEM> check_unit(CProjectFile& project, const UNIT& unit,
                                std::vector<const CDictionaryDatabase*> dictionaries = {}) {
    const auto file = make_file({unit});
    CQACheckContext context(project, *file, std::move(dictionaries));
    return check(context, 0);
}

// Codes without an offset, for cases where the position does not matter. Opening and closing bold
// differ only in TAG_CLOSING_BIT; tag_with_offset places a code where a case needs a position.
constexpr TAG_CODE kObject = TAG_OBJECT | TAG_VALID_BIT;
constexpr TAG_CODE kField = TAG_FIELD | TAG_VALID_BIT;
constexpr TAG_CODE kBold = TAG_BOLD | TAG_VALID_BIT;
constexpr TAG_CODE kBoldEnd = TAG_BOLD | TAG_VALID_BIT | TAG_CLOSING_BIT;

// The expected list of a case is complete: one unexpected problem fails it. Inputs are therefore
// built to trip a single check, for instance by keeping the sentence ending intact in a case about
// numbers. A lost placeholder is the exception, as both the placeholder check and the code count
// report it.
TEST(QAChecks, EachCheckOnItsCases) {
    // Language 2 to language 1 is the reverse of the Chinese to English pair in the terms test, so
    // sources here are English and translations Chinese.
    const auto project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    struct Case {
        const char* name;
        // In the placeholder cases the offset is ignored: an object code at 1 in the source and at
        // 3 in the target still matches. A bold code is no placeholder, so losing {/b} is reported
        // by the count alone. The count gathers all extra codes in one problem, as in "{b}, {/b}".
        UNIT unit;
        // For paired marks the order shows how the stack is used. A closing mark is reported when
        // it is met, what is left open only at the end, from the top down. In "(a]b)" the ']' has
        // no opening, so the stack stays and ')' still matches. In "(「a)" the ')' finds '「' on
        // top: it is reported and the stack is cut back through '(', so '「' brings no second
        // problem.
        std::vector<PROBLEM> problems;
    };
    // 5 + 95 = 100 characters, to hit the length limit exactly: 25 characters are a quarter and
    // pass, while 24 * 4 = 96 falls short of 100. In the other direction 2 * 4 = 8, so nine
    // characters are too long.
    const std::string a100 = "abcd " + std::string(95, 'e');
    // Literals such as "a\x80" "bc" are split because a hex escape takes in every hex digit that
    // follows, and b and c are hex digits. The three bytes \xE3\x80\x80 count as a blank when
    // whole, but cut after two they are garbled text, and garbled text is not a missing
    // translation. In "5 and 5." the single 5 of the target is used up by the first number, so the
    // second is reported.
    const Case cases[] = {
        {"a good translation", {"It is 1,000 km.", "它是1000公里。"}, {}},
        {"locked units are not checked", {"Text.", "", RECORD_LOCKED}, {}},
        {"untranslated", {"Text.", ""}, {{QA_UNTRANSLATED, "句子未翻译。", ""}}},
        {"blanks are no translation", {"Text.", " \t\xE3\x80\x80"}, {{QA_UNTRANSLATED, "句子未翻译。", ""}}},
        {"blanks before a cut-off sequence are garbled, not missing", {"abc", "  \xE3\x80"},
         {{QA_GARBLED_TEXT, "译文中存在乱码。", ""}}},
        {"blanks before a stray byte are garbled, not missing", {"abc", " \x80"},
         {{QA_GARBLED_TEXT, "译文中存在乱码。", ""}}},
        {"a unit that keeps its source needs no translation", {"Text.", "", RECORD_TARGET_IS_SOURCE}, {}},
        {"untranslated alone, whatever else is wrong", {"1 (x.", ""}, {{QA_UNTRANSLATED, "句子未翻译。", ""}}},
        {"a source without tokens is not checked", {"", "\xFF"}, {}},
        {"garbled: cut-off sequence", {"abc", "abc\xC3"}, {{QA_GARBLED_TEXT, "译文中存在乱码。", ""}}},
        {"garbled: stray continuation byte", {"abc", "a\x80" "bc"}, {{QA_GARBLED_TEXT, "译文中存在乱码。", ""}}},
        {"garbled: surrogate", {"abc", "ab\xED\xA0\x80"}, {{QA_GARBLED_TEXT, "译文中存在乱码。", ""}}},
        {"overlong forms pass", {"abc", "a\xC0\xAF" "bc"}, {}},
        {"digit groups need not be kept", {"It is 1,000 km.", "它是1000公里。"}, {}},
        {"a decimal point is another number", {"It is 1,000 km.", "它是1.000公里。"},
         {{QA_NUMBER, "\"1,000\"未找到对应的译文。", ""}}},
        {"each occurrence needs its own", {"5 and 5.", "5和。"}, {{QA_NUMBER, "\"5\"未找到对应的译文。", ""}}},
        {"codes", {"Use A380 now.", "现在用A38。"}, {{QA_CODE, "\"A380\"未找到对应的译文。", ""}}},
        {"web address", {"See https://example.com/a now.", "现在看。"},
         {{QA_WEB_ADDRESS, "\"https://example.com/a\"未找到对应的译文。", ""}}},
        {"e-mail address", {"Write to ann@example.com now.", "现在写。"},
         {{QA_EMAIL_ADDRESS, "\"ann@example.com\"未找到对应的译文。", ""}}},
        {"an address kept passes", {"Write to ann@example.com now.", "现在写给ann@example.com。"}, {}},
        {"full stop for full stop", {"Done.", "完成。"}, {}},
        {"wrong ending", {"Done.", "完成!"}, {{QA_SENTENCE_END, "句尾符号未正确翻译。", ""}}},
        {"ending added", {"Done", "完成。"}, {{QA_SENTENCE_END, "句尾符号不匹配。", ""}}},
        {"ending lost", {"Done.", "完成"}, {{QA_SENTENCE_END, "句尾符号未翻译。", ""}}},
        {"closing quote", {"He said \"yes\"", "他说“是”"}, {}},
        {"unclosed openings from the top down", {"See the appendix", "见【附录《手册"},
         {{QA_PAIRED_MARK, "书名号'《'不匹配", ""}, {QA_PAIRED_MARK, "括号'【'不匹配", ""}}},
        {"a stray closing mark", {"(a b)", "(a]b)"}, {{QA_PAIRED_MARK, "括号']'不匹配", ""}}},
        {"closing marks before openings", {"x y z", "“a」b"},
         {{QA_PAIRED_MARK, "括号'」'不匹配", ""}, {QA_PAIRED_MARK, "引号'“'不匹配", ""}}},
        {"a closing mark out of turn drops the openings above its own", {"(a)", "(「a)"},
         {{QA_PAIRED_MARK, "括号')'不匹配", ""}}},
        {"four times shorter passes", {a100, std::string(25, 'x')}, {}},
        {"more than four times shorter", {a100, std::string(24, 'x')}, {{QA_LENGTH, "译文过短。", ""}}},
        {"more than four times longer", {"ab", "abcdefghi"}, {{QA_LENGTH, "译文过长。", ""}}},
        {"placeholder lost", {"a b", "a b", 0, {}, {tag_with_offset(kObject, 1)}},
         {{QA_PLACEHOLDER, "缺少了样式码\"{o:0}\"。", ""}, {QA_STYLE_CODE_COUNT, "未使用的样式码\"{o:0}\"。", ""}}},
        {"placeholder moved", {"a b", "b a", 0, {tag_with_offset(kObject, 3)}, {tag_with_offset(kObject, 1)}}, {}},
        {"placeholder added", {"a b", "a b", 0, {kField, kObject}, {kObject}},
         {{QA_PLACEHOLDER, "多余的样式码\"{fld:0}\"。", ""}, {QA_STYLE_CODE_COUNT, "额外增加的样式码\"{fld:0}\"。", ""}}},
        {"a source without codes makes every target code extra", {"a b", "a b", 0, {kBold, kBoldEnd}, {}},
         {{QA_STYLE_CODE_COUNT, "额外增加的样式码\"{b}, {/b}\"。", ""}}},
        {"formatting codes are counted, not placed", {"a b", "a b", 0, {kBold}, {kBold, kBoldEnd}},
         {{QA_STYLE_CODE_COUNT, "未使用的样式码\"{/b}\"。", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets its own file and context; only the project is shared.
        EXPECT_EQ(check_unit(*project, c.unit), c.problems);
    }
}

// Records 0, 1 and 3 share a source but not a translation. Record 3 repeats the translation of
// record 0 and is still reported, because record 1 differs from it: the comparison covers the
// whole file, before and after the unit.
TEST(QAChecks, ConsistencyComparesEveryUnitWithTheSameSource) {
    const auto project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    const auto file = make_file({
        {"Open", "甲"},
        {"Open", "乙"},
        {"Open", ""},
        {"Open", "甲"},
        {"Close", "丙"},
        // Locked units are not checked, but their translations count for the others.
        {"Ｏｐｅｎ", "丙", RECORD_LOCKED},
    });
    // One context serves all the checks below, so they also show that checking one record leaves
    // the results of the next unchanged.
    CQACheckContext context(*project, *file, {});
    // A single problem, however many records disagree: record 0 differs from more than one of the
    // others and is still reported once.
    const std::vector<PROBLEM> inconsistent{{QA_CONSISTENCY, "译文不统一。", ""}};
    EXPECT_EQ(check(context, 0), inconsistent);
    EXPECT_EQ(check(context, 1), inconsistent);
    // A unit without a translation stops at the first check, so it is not called inconsistent as
    // well.
    EXPECT_EQ(check(context, 2), (std::vector<PROBLEM>{{QA_UNTRANSLATED, "句子未翻译。", ""}}));
    EXPECT_EQ(check(context, 3), inconsistent);
    EXPECT_EQ(check(context, 4), std::vector<PROBLEM>{});
    EXPECT_EQ(check(context, 5), std::vector<PROBLEM>{});
    EXPECT_EQ(check(context, 6), std::vector<PROBLEM>{});  // no such unit
}

// Two problems are the same when message and detail agree; the code does not count, which is why
// QA_TERM and QA_LENGTH compare equal here. Leaving the detail out differs from giving one.
TEST(QAChecks, ProblemsCompareByMessageAndDetail) {
    const CSimpleQAProblem a(QA_TERM, u"m", u"d");
    EXPECT_TRUE(a.is_same(CSimpleQAProblem(QA_LENGTH, u"m", u"d")));
    EXPECT_FALSE(a.is_same(CSimpleQAProblem(QA_TERM, u"m")));
    EXPECT_FALSE(a.is_same(CSimpleQAProblem(QA_TERM, u"n", u"d")));
    EXPECT_EQ(CSimpleQAProblem(QA_TERM, u"m").get_detail(), nullptr);
    // ASSERT and not EXPECT, as the next line reads through the pointer.
    ASSERT_NE(a.get_detail(), nullptr);
    EXPECT_EQ(*a.get_detail(), u"d");
    // A problem with shared texts compares the same way, both ways round.
    const auto text = [](std::u16string value) { return std::make_shared<const std::u16string>(std::move(value)); };
    const CSharedTextQAProblem shared(QA_TERM, text(u"m"), text(u"d"));
    EXPECT_TRUE(shared.is_same(a));
    EXPECT_TRUE(a.is_same(shared));
    EXPECT_FALSE(shared.is_same(CSimpleQAProblem(QA_TERM, u"m")));
    // An empty shared detail is treated as none: get_detail gives null, and the problem equals one
    // built without a detail.
    const CSharedTextQAProblem without_detail(QA_TERM, text(u"m"), text(u""));
    EXPECT_EQ(without_detail.get_detail(), nullptr);
    EXPECT_TRUE(without_detail.is_same(CSimpleQAProblem(QA_TERM, u"m")));
}

// Adds an entry and sorts again, so the entries are ordered by word ids after every call. The sort
// is stable, so entries with equal ids, such as the two translations of one term, keep the order
// in which they were added. The ids come from the encoder of this same dictionary.
void add_term(CDynamicDictionaryDatabase& dictionary, const std::string& source, const std::string& translation,
              std::uint16_t flags = DICTIONARY_TERM_FLAG) {
    WORD_ID_STRING ids;
    // A failed ASSERT returns from this helper only; the calling test goes on without the entry,
    // already marked as failed.
    ASSERT_TRUE(dictionary.encode(ids, source)) << source;
    dictionary.entries.emplace_back(flags, 0, ids, translation, "");
    dictionary.entries.stable_sort(
        [](const auto& a, const auto& b) { return compare_word_ids(a.ids(), b.ids()) < 0; });
}

TEST(QAChecks, TermsAreFoundThroughTheWordFormsOfTheTarget) {
    // Chinese to English, so that translations are matched through the English word forms.
    const auto project = new_project_file(PROJECT_TRANSLATION, 1, 2);
    CDynamicDictionaryDatabase terms;
    add_term(terms, "文件", "file");
    add_term(terms, "文档", "document");
    add_term(terms, "文档", "paper");
    add_term(terms, "机器翻译", "machine translation");
    add_term(terms, "引擎", "engine");
    // Flag 0 in place of the default DICTIONARY_TERM_FLAG makes this an ordinary entry, which the
    // term check passes over.
    add_term(terms, "数据", "data", 0);
    const std::string file_problem = "术语\"文件\"未正确翻译。";
    const std::string file_detail = "对应的译文为\"file\"。";
    struct Case {
        const char* name;
        UNIT unit;
        std::vector<PROBLEM> problems;
    };
    // Each occurrence of a term claims words of the translation, and claimed words are not used
    // twice: with 文件 twice and "file" once, the second occurrence finds nothing left. Between the
    // words of one translation, blanks and words claimed by another term are allowed. In "machine
    // engine translation" 引擎 claims "engine", so the rest still matches; "made" belongs to no term
    // and breaks the match.
    const Case cases[] = {
        {"an inflected form", {"打开文件", "open the files"}, {}},
        {"a capitalised form", {"文件已打开", "File is open"}, {}},
        {"missing", {"打开文件", "open it"}, {{QA_TERM, file_problem, file_detail}}},
        {"twice in the source, once in the translation", {"文件和文件", "file and it"},
         {{QA_TERM, file_problem, file_detail}}},
        {"twice and twice", {"文件和文件", "file and file"}, {}},
        {"any one translation will do", {"文档", "the paper"}, {}},
        {"the detail names the first translation in byte order", {"文档", "the text"},
         {{QA_TERM, "术语\"文档\"未正确翻译。", "对应的译文为\"document\"。"}}},
        {"words of a translation may stand apart", {"机器翻译", "machine \n translation"}, {}},
        {"a claimed word between the words of a translation", {"引擎的机器翻译", "machine engine translation"}, {}},
        {"another word between them", {"机器翻译", "machine-made translation"},
         {{QA_TERM, "术语\"机器翻译\"未正确翻译。", "对应的译文为\"machine translation\"。"}}},
        {"entries that are no terms are not checked", {"数据", "facts"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(check_unit(*project, c.unit, {&terms}), c.problems);
    }
}

// The token is varied, not the form: it is tried as written, in lower case and with only its first
// letter capitalised. For the form "File" the token "FILE" becomes "File" and matches. For the
// form "FILE" the token "file" gives only "file" and "File", so it does not. Inflection is not
// handled here, hence "files" against "file" fails.
TEST(QAChecks, WordFormsMatchAsWrittenLowerCasedOrCapitalised) {
    struct Case {
        std::string_view form;
        std::string_view token;
        bool matches;
    };
    const Case cases[] = {
        {"file", "file", true}, {"file", "File", true}, {"file", "FILE", true},
        {"File", "FILE", true}, {"File", "file", true}, {"file", "fILE", true}, {"files", "file", false},
        {"FILE", "file", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.form) + " " + std::string(c.token));
        EXPECT_EQ(match_word_form(c.form, c.token), c.matches);
    }
}

// Gives null when the document cannot be opened. The segments are read before the processor is
// moved into the file, since the local pointer is null afterwards. The file has to keep the
// processor because the source codes are asked from it later.
std::unique_ptr<CDataFile> import_word_document(const std::filesystem::path& path) {
    auto processor = std::make_unique<CDocxFormatProcessor>(get_language_support(2));
    std::uint32_t options = 0;
    if (!processor->open_file(path, options).empty()) return nullptr;
    auto file = std::make_unique<CDataFile>();
    processor->get_segments(file->records);
    file->set_processor(std::move(processor));
    return file;
}

// Two passes over each document: first with the source's codes copied to the target, where the
// code checks must stay silent, then with the target codes removed, where each placeholder must be
// reported.
TEST(QAChecks, StyleCodesOfRealWordDocuments) {
    const auto project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    const std::filesystem::path folder = testing::test_data_dir() / "office/word";
    std::size_t placeholders = 0;
    std::size_t units = 0;
    for (const char* name : {"lo-features.docx", "lo-links.docx", "pydocx-links.docx", "pydocx-sections.docx",
                             "fidelity/marks-same-formatting.docx"}) {
        SCOPED_TRACE(name);
        const auto file = import_word_document(folder / name);
        ASSERT_NE(file, nullptr);
        // Translated as the source with the source's codes: nothing to say about codes or numbers.
        std::vector<std::vector<TAG_CODE>> source_codes;
        for (std::size_t i = 0; i < file->records.size(); ++i) {
            std::vector<TAG_CODE> codes;
            file->processor->get_unit_tags(codes, static_cast<int>(i));
            source_codes.push_back(codes);
            file->records[i].target = file->records[i].source;
            file->records[i].target_tags = codes;
        }
        CQACheckContext context(*project, *file, {});
        for (std::size_t i = 0; i < file->records.size(); ++i) {
            for (const PROBLEM& problem : check(context, i)) {
                // Only these four checks are held to silence. The target is a copy of the source
                // text, so other checks may well report something.
                EXPECT_EQ(std::get<0>(problem) & (QA_PLACEHOLDER | QA_STYLE_CODE_COUNT | QA_NUMBER | QA_GARBLED_TEXT), 0u)
                    << i << ": " << std::get<1>(problem);
            }
        }
        // Without its codes every placeholder of a unit is reported missing, in order.
        for (std::size_t i = 0; i < file->records.size(); ++i) {
            // The context from the first pass is used again, so this works only because the check
            // reads the target codes from the record at the time of the call.
            file->records[i].target_tags.clear();
            std::vector<std::string> expected;
            for (const TAG_CODE code : source_codes[i]) {
                // Picks the codes expected to be reported by their bits from 29 upwards, apart
                // from the check's own logic. Formatting codes do not pass this test, as their
                // loss is no placeholder problem.
                if ((code >> 29) == 0b101) expected.push_back("缺少了样式码\"{" + tag_code_to_text(code) + "}\"。");
            }
            std::vector<std::string> missing;
            for (const PROBLEM& problem : check(context, i)) {
                if (std::get<0>(problem) == QA_PLACEHOLDER) missing.push_back(std::get<1>(problem));
            }
            EXPECT_EQ(missing, expected) << i;
            placeholders += expected.size();
            ++units;
        }
    }
    // Guards against an empty success: with no units or no placeholders imported, the loops above
    // would pass without comparing anything.
    EXPECT_GT(units, 10u);
    EXPECT_GT(placeholders, 0u);
}

}  // namespace
}  // namespace qelt
