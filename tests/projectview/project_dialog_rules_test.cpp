/*
 * Checks the rules behind the project dialogs without opening one: the argument string made from
 * two language rows, with its refusals, and the record count text.
 */
#include "projectview/project_dialog_rules.h"

#include <gtest/gtest.h>

namespace qelt {
namespace {

TEST(ProjectDialogRules, NewProjectLanguages) {
    std::string_view message;
    EXPECT_EQ(PROJECT_LANGUAGE_TABLE[DEFAULT_SOURCE_ROW].name, "英语");
    EXPECT_EQ(PROJECT_LANGUAGE_TABLE[DEFAULT_TARGET_ROW].name, "简体中文");
    EXPECT_EQ(new_project_argument(DEFAULT_SOURCE_ROW, DEFAULT_TARGET_ROW, message), "src=2&tar=1");
    EXPECT_EQ(message, "");
    // Rows count from 0 while the string carries the table's ids, so row 7 becomes tar=8.
    EXPECT_EQ(new_project_argument(3, 7, message), "src=3&tar=8");  // 俄语 → 德语
    EXPECT_EQ(new_project_argument(2, 2, message), std::nullopt);
    EXPECT_EQ(message, SAME_LANGUAGES_MESSAGE);
    // Row -1 and row 8 lie just outside the table, whose row 7 was accepted above.
    EXPECT_EQ(new_project_argument(-1, 0, message), std::nullopt);
    EXPECT_EQ(new_project_argument(0, 8, message), std::nullopt);
}

TEST(ProjectDialogRules, RecordCountStatus) {
    EXPECT_EQ(record_count_status(std::nullopt, 128), "记录数: 128");
    // The optional row counts from 0 and is shown counting from 1, so 5 appears as 6.
    EXPECT_EQ(record_count_status(5, 128), "记录数: 6/128");
    EXPECT_EQ(record_count_status(std::nullopt, 0), "记录数: 0");
}

}  // namespace
}  // namespace qelt
