/*
 * Checks the export of project terms to CSV: which dictionary terms count as used in the source
 * texts, how the rows are written, and what happens when nothing is found, the user cancels or the
 * save fails. The fixture wires a panel matcher to a project dictionary and a glossary and builds
 * two data files. Tests hand files and panel to the export functions, and a callback supplies the
 * target path. An export returns a message with an error flag.
 */
#include "project/project_term_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "project/data_file.h"
#include "project/project_file.h"
#include "project/project_term_matcher.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

constexpr std::uint16_t kExportedTerm = DICTIONARY_TERM_FLAG;

struct EXPORT_ENTRY {
    std::string source;
    std::string translation;
    std::uint16_t flags = kExportedTerm;
    std::string note = {};
};

void add_export_entries(CDynamicDictionaryDatabase& dictionary, const std::vector<EXPORT_ENTRY>& specs) {
    for (const EXPORT_ENTRY& spec : specs) {
        WORD_ID_STRING ids;
        ASSERT_TRUE(dictionary.encode(ids, spec.source)) << spec.source;
        dictionary.entries.emplace_back(spec.flags, 0, ids, spec.translation, spec.note);
    }
    // The stable sort keeps entries with the same source in the order of the specs, so 翻译记忆 stays
    // ahead of 翻译存储 for "translation memory".
    dictionary.entries.stable_sort(
        [](const auto& a, const auto& b) { return compare_word_ids(a.ids(), b.ids()) < 0; });
}

std::unique_ptr<CDataFile> data_file(const std::vector<std::string>& sources) {
    auto file = std::make_unique<CDataFile>(u"file.docx");
    for (const std::string& source : sources) {
        CTranslationRecord record;
        record.id = static_cast<std::uint32_t>(file->records.size() + 1);
        record.source = source;
        file->records.push_back(record);
    }
    return file;
}

// An English-to-Chinese project whose work panel searches the project dictionary, a glossary and
// its own dictionary, which its term source fills with a term that must not be exported.
class ProjectTermExportTest : public ::testing::Test {
protected:
    ProjectTermExportTest()
        : project(new_project_file(PROJECT_TRANSLATION, 2, 1)), panel(*project->source_language_support) {
        project->dictionary.edit([](CDynamicDictionaryDatabase& dictionary) {
            // Covers a term inside a longer one, one source with two translations, and fields
            // whose quotes, line break or comma need CSV quoting. "machine" has flags 0, so it is
            // an ordinary word and stays out of the export.
            add_export_entries(dictionary, {
                {"machine translation", "机器翻译"},
                {"neural machine translation", "神经机器翻译"},
                {"translation memory", "翻译记忆", kExportedTerm, "TM"},
                {"translation memory", "翻译存储"},
                {"say \"cheese\"", "说\"茄子\""},
                {"segment", "句段", kExportedTerm, "line one\nline two"},
                {"bits, bytes", "比特和字节"},
                {"machine", "机器", 0},
            });
            return true;
        });
        add_export_entries(glossary, {{"glossary", "词汇表"}});
        // Fills the dictionary when it is empty and otherwise leaves it alone, so a run over many
        // records does not add "secret" repeatedly.
        panel.term_source = [](CDynamicDictionaryDatabase& own, std::string_view) {
            if (own.entries.empty()) add_export_entries(own, {{"secret", "秘密"}});
        };
        panel.project_dictionary = &project->dictionary;
        // The panel's own dictionary is on the list here, so the absence of "secret" from the
        // results shows that the export itself leaves that dictionary out.
        panel.dictionaries = {&glossary, &panel.own_dictionary};
        first = data_file({"machine translation and translation memory", "machine",
                           "say \"cheese\" to the segment", ""});
        // This is the one record with the "cheese" and "segment" terms, so the expected CSV also
        // settles how a locked record is treated.
        first->records[2].flags = RECORD_LOCKED;
        second = data_file({"machine translation again", "bits, bytes and glossary with a secret",
                            "neural machine translation"});
    }

    PROJECT_TERM_EXPORT_RESULT export_to(const std::vector<const CDataFile*>& files,
                                         const std::filesystem::path& file) {
        return export_project_terms(*project, files, panel, [&] {
            ++file_questions;
            return std::optional<std::filesystem::path>(file);
        });
    }

    // The panel is built from the project's language support and points to the project dictionary
    // and the glossary. Members are destroyed in reverse order, so it must stay declared after
    // both.
    std::unique_ptr<CProjectFile> project;
    CDynamicDictionaryDatabase glossary;
    CProjectTermMatcher panel;
    std::unique_ptr<CDataFile> first;
    std::unique_ptr<CDataFile> second;
    testing::TempDir folder;
    int file_questions = 0;
};

TEST_F(ProjectTermExportTest, WritesEachTermOnceInTermOrder) {
    const std::filesystem::path file = folder / "terms.csv";
    testing::write_file_bytes(file, "an older export that is replaced");
    const PROJECT_TERM_EXPORT_RESULT result = export_to({first.get(), second.get()}, file);
    EXPECT_EQ(result.message, "");
    EXPECT_FALSE(result.is_error);
    EXPECT_EQ(file_questions, 1);
    EXPECT_EQ(testing::read_file_bytes(file),
              testing::read_file_bytes(testing::test_data_dir() / "project" / "project_terms.csv"));
}

TEST_F(ProjectTermExportTest, OnlyTermsOnTheCheapestCoverCount) {
    struct Case {
        const char* name;
        std::vector<std::string> sources;
        std::vector<std::string> terms;
    };
    // In the first case the longer term covers all three words, while "machine translation" would
    // leave "neural" uncovered. The last case lists its term twice, once for each translation.
    const Case cases[] = {
        {"a three-word term wins over the two-word term inside it", {"neural machine translation"},
         {"neural machine translation"}},
        {"ordinary words are never exported", {"machine", "the machine"}, {}},
        {"the panel's own dictionary is not searched", {"secret"}, {}},
        {"the same term in many sentences once", {"machine translation", "machine translation"},
         {"machine translation"}},
        {"two translations of one term", {"translation memory"}, {"translation memory", "translation memory"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<CDataFile> file = data_file(c.sources);
        std::vector<std::string> terms;
        for (const PROJECT_TERM& term : find_project_terms(*project, {file.get()}, panel)) terms.push_back(term.term);
        EXPECT_EQ(terms, c.terms);
    }
}

TEST_F(ProjectTermExportTest, CsvFields) {
    struct Case {
        PROJECT_TERM term;
        std::string line;
    };
    // The note column appears only when there is a note, while an empty translation keeps its
    // comma. A comma, double quote or carriage return puts a field in quotes, and an inner quote
    // is doubled: c"d becomes "c""d".
    const Case cases[] = {
        {{"term", "术语", ""}, "term,术语\n"},
        {{"term", "术语", "note"}, "term,术语,note\n"},
        {{"a,b", "c\"d", "e\rf"}, "\"a,b\",\"c\"\"d\",\"e\rf\"\n"},
        {{"term", "", ""}, "term,\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The text starts with the UTF-8 byte order mark, and an empty term list still gives the
        // mark.
        EXPECT_EQ(project_terms_csv({c.term}), "\xEF\xBB\xBF" + c.line);
    }
    EXPECT_EQ(project_terms_csv({}), "\xEF\xBB\xBF");
}

TEST_F(ProjectTermExportTest, NothingFoundAsksForNoFile) {
    const std::unique_ptr<CDataFile> empty = data_file({});
    const std::unique_ptr<CDataFile> plain = data_file({"machine", "nothing here"});
    // No files, a file without records and a file with ordinary words must end alike, with a plain
    // message and no error.
    for (const std::vector<const CDataFile*>& files :
         {std::vector<const CDataFile*>{}, {empty.get()}, {empty.get(), plain.get()}}) {
        const PROJECT_TERM_EXPORT_RESULT result = export_to(files, folder / "terms.csv");
        EXPECT_EQ(result.message, NO_PROJECT_TERMS_MESSAGE);
        EXPECT_FALSE(result.is_error);
    }
    EXPECT_EQ(file_questions, 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "terms.csv"));
}

TEST_F(ProjectTermExportTest, CancelledFileQuestionWritesNothing) {
    // An empty optional stands for cancelling. The first file does contain terms, so the run gets
    // past the search; the empty message is the same as after a successful export.
    const PROJECT_TERM_EXPORT_RESULT result =
        export_file_terms(*project, *first, panel, [] { return std::optional<std::filesystem::path>(); });
    EXPECT_EQ(result.message, "");
    EXPECT_FALSE(result.is_error);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST_F(ProjectTermExportTest, UnwritableFileGivesTheSaveError) {
    const std::filesystem::path occupied = folder / "occupied.csv";
    std::filesystem::create_directory(occupied);
    // One path lies in a folder that does not exist and the other is itself a directory, so
    // neither can be opened for writing.
    for (const std::filesystem::path& file : {folder / "missing" / "terms.csv", occupied}) {
        SCOPED_TRACE(file.string());
        const PROJECT_TERM_EXPORT_RESULT result = export_to({first.get()}, file);
        EXPECT_EQ(result.message, PROJECT_TERMS_SAVE_ERROR);
        EXPECT_TRUE(result.is_error);
    }
    EXPECT_TRUE(std::filesystem::is_directory(occupied));
    EXPECT_TRUE(std::filesystem::is_empty(occupied));
}

}  // namespace
}  // namespace qelt
