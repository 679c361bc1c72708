// The review file of a real Word document saved again by LibreOffice Calc, which writes CSV its own
// way (every text cell quoted), and imported back.

#include <gtest/gtest.h>

#include <string>

#include "formats/word/docx_format_processor.h"
#include "project/data_file.h"
#include "project/review_file.h"
#include "projectview/document_import.h"
#include "testing/libreoffice.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

// The round trip runs import, mark up, export, save by LibreOffice, wipe and import again, so each
// link has to keep the commas, quotes and line breaks placed in the texts.
TEST(ReviewFileClient, NotesAndApprovalsComeBackFromTheFileLibreOfficeSaved) {
    register_format_processor_factory(FILE_FORMAT_DOCX, new_docx_format_processor);
    std::vector<std::unique_ptr<CDataFile>> files =
        import_documents(testing::test_data_dir() / "office/word", {"lo-features.docx"}, IMPORT_KIND::word, 0, nullptr,
                         [](std::string_view message) { ADD_FAILURE() << message; });
    ASSERT_EQ(files.size(), 1u);
    CDataFile& file = *files[0];
    // Six records cover every mix the loop makes: 0 gets a note and a lock, 2 and 4 a note, 3 a
    // lock, 1 and 5 neither.
    ASSERT_GE(file.records.size(), 6u);
    file.revisions = std::make_unique<REVISION_MAP>();
    for (std::size_t i = 0; i < file.records.size(); ++i) {
        CTranslationRecord& record = file.records[i];
        record.target = "译文 " + std::to_string(i) + ", \"引号\"";
        if (i % 2 == 0)
            (*file.revisions)[static_cast<std::uint32_t>(i)] = {"意见, \"逗号\"\n第二行", "建议 " + std::to_string(i),
                                                                {{REVIEW_SIDE_PROOFREADING, "不导出"}}};
        if (i % 3 == 0) record.flags |= RECORD_LOCKED;
    }
    // A record that stands for its source and one with a comment only.
    file.records[1].target.clear();
    // Record 1 is odd and no multiple of 3, so the loop gave it neither note nor lock, and what is
    // set here is all it has besides its source.
    file.records[1].flags |= RECORD_TARGET_IS_SOURCE;
    (*file.revisions)[1] = {"只有意见", "", {}};

    const testing::TempDir work;
    const auto exported = work / "review.csv";
    ASSERT_EQ(export_review_file(file, exported), "");
    const auto saved = testing::csv_saved_by_libreoffice(work, exported, 6);
    const std::string saved_bytes = testing::read_file_bytes(saved);
    ASSERT_FALSE(saved_bytes.empty());
    // If the two files were equal, the import below would only read back the project's own way of
    // writing CSV.
    EXPECT_NE(saved_bytes, testing::read_file_bytes(exported));

    const std::vector<CTranslationRecord> records = file.records;
    REVISION_MAP expected = *file.revisions;
    // Messages are not part of the review file, so the notes expected back have none.
    for (auto& [index, note] : expected) note.messages.clear();
    // Notes and locks are wiped from memory, so those found after the import can only come from
    // the saved file. The targets stay, and comparing whole records shows that the import leaves
    // them with the same text.
    file.revisions->clear();
    for (CTranslationRecord& record : file.records) record.flags &= ~RECORD_LOCKED;
    bool changed = false;
    EXPECT_EQ(import_review_file(&file, saved, changed), "");
    EXPECT_TRUE(changed);
    EXPECT_EQ(*file.revisions, expected);
    EXPECT_EQ(file.records, records);
}

}  // namespace
}  // namespace qelt
