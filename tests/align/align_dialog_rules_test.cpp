/*
 * Checks the plain functions behind the alignment dialogs, from option flags and export defaults
 * to the refusal of unusable texts and files. A refusal is an optional holding a message and the
 * side at fault, so an empty optional means the input was accepted. The import cases write real
 * files to a temporary directory and get their texts back through output parameters.
 */
#include "align/align_dialog_rules.h"

#include <gtest/gtest.h>

#include "align/alignment_run.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

using testing::TempDir;
using testing::write_file_bytes;

TEST(AlignDialogRules, OptionWordsAndExportDefaults) {
    EXPECT_EQ(align_options_word({false, false}), 0u);
    EXPECT_EQ(align_options_word({true, false}), std::uint32_t{ALIGN_USE_DICTIONARY});
    EXPECT_EQ(align_options_word({true, true}), std::uint32_t{ALIGN_USE_DICTIONARY | ALIGN_ALLOW_MERGE});
    const ALIGN_EXPORT_OPTIONS file = file_export_options();
    EXPECT_FALSE(file.confirmed_only);
    EXPECT_TRUE(file.skip_errors);
    EXPECT_FALSE(file.keep_order);
    EXPECT_FALSE(file.hide_order_option);
    // Of the four fields checked, only hide_order_option differs from the file defaults above.
    const ALIGN_EXPORT_OPTIONS memory = memory_export_options();
    EXPECT_FALSE(memory.confirmed_only);
    EXPECT_TRUE(memory.skip_errors);
    EXPECT_FALSE(memory.keep_order);
    EXPECT_TRUE(memory.hide_order_option);
}

TEST(AlignDialogRules, BilingualEditorCutsTrailingWhiteSpaceOnlyAndRefusesEmptySides) {
    // Only the end is cut: the two leading spaces stay, while the space, line break and tab after
    // the word all go.
    EXPECT_EQ(trim_trailing_blanks("  text \r\n\t"), "  text");
    EXPECT_EQ(trim_trailing_blanks("a b\nc"), "a b\nc");
    EXPECT_EQ(trim_trailing_blanks(" \r\n "), "");
    struct Case {
        const char* name;
        std::string source;
        std::string target;
        std::optional<TEXT_REFUSAL> refusal;
    };
    const Case cases[] = {
        {"both sides hold text", "  Source.", "译文。", std::nullopt},
        {"an empty source", "", "译文。", TEXT_REFUSAL{"原文没有内容。", TEXT_SIDE::source}},
        {"a target of spaces and line breaks", "Source.", " \r\n \n", TEXT_REFUSAL{"译文没有内容。", TEXT_SIDE::target}},
        {"both empty: the source is named first", "\t", "", TEXT_REFUSAL{"原文没有内容。", TEXT_SIDE::source}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bilingual_texts_refusal(c.source, c.target), c.refusal);
    }
}

TEST(AlignDialogRules, ImportReadsBothFilesOrSaysWhichSideFailed) {
    TempDir dir;
    const auto source = dir / "source.txt";
    const auto target = dir / "target.txt";
    // The byte order mark must be gone from the text read back, but \r\n must stay: line ends are
    // passed on as the file has them.
    write_file_bytes(source, "\xEF\xBB\xBFOne.\r\nTwo.\r\n");
    write_file_bytes(target, "一。\n二。\n");
    struct Case {
        const char* name;
        std::filesystem::path source;
        std::filesystem::path target;
        std::optional<TEXT_REFUSAL> refusal;
    };
    // An empty path counts as no choice and gets another message than a path that cannot be read.
    const Case cases[] = {
        {"no source chosen", {}, target, TEXT_REFUSAL{"未选择原文文件。", TEXT_SIDE::source}},
        {"a source but no target", source, {}, TEXT_REFUSAL{"未选择译文文件。", TEXT_SIDE::target}},
        {"an unreadable source", dir / "missing.txt", target, TEXT_REFUSAL{"无法读取原文文件。", TEXT_SIDE::source}},
        {"an unreadable target", source, dir / "missing.txt", TEXT_REFUSAL{"无法读取译文文件。", TEXT_SIDE::target}},
        {"two files", source, target, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string source_text;
        std::string target_text;
        EXPECT_EQ(read_import_texts(c.source, c.target, source_text, target_text), c.refusal);
        // After a refusal the two texts are not compared, so nothing here fixes what they hold
        // then.
        if (!c.refusal) {
            EXPECT_EQ(source_text, "One.\r\nTwo.\r\n");
            EXPECT_EQ(target_text, "一。\n二。\n");
        }
    }
}

TEST(AlignDialogRules, ABilingualTextThatCannotBeSplitSaysSo) {
    // Both outputs start with old text, so the empty strings below show that a failed split clears
    // them.
    std::string source = "stale";
    std::string target = "stale";
    EXPECT_EQ(split_bilingual_import(" \n\n", 2, 1, source, target), std::optional<std::string_view>("无法分拆原文和译文。"));
    EXPECT_EQ(source, "");
    EXPECT_EQ(target, "");
}

}  // namespace
}  // namespace qelt
