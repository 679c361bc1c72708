/*
 * Checks the dialog that picks what to translate from, and the translation run that shows it,
 * against a small project built by the fixture. Answers are queued in the script before the modal
 * call, because that call returns only once the dialog has closed. A queued callback changes the
 * tree selection or the check boxes before the button takes effect. Afterwards the tests read the
 * dialog's options, the records of the current file, or the script's log of what it was asked.
 */
#include "pretranslateview/reference_translate_dialog.h"

#include "project/data_file.h"
#include "project/lookup_test_support.h"
#include "project/project_file.h"
#include "project/test_format_processor.h"
#include "testing/dialog_script.h"
#include "testing/glyph_check.h"
#include "testing/ui.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/treectrl.h>

#include <string>
#include <vector>

namespace qelt {
namespace {

// "text/image" of the item and of every item below it, depth first, indented by level.
void describe(wxTreeCtrl& tree, const wxTreeItemId& item, int level, std::vector<std::string>& lines) {
    // Two spaces stand for each level, then come the text, the image index and a mark for an
    // expanded item. The folder one level down gives "  refs/0 open" and the data file inside it "
    // ref/1".
    lines.push_back(std::string(2 * level, ' ') + tree.GetItemText(item).utf8_string() + "/" +
                    std::to_string(tree.GetItemImage(item)) + (tree.IsExpanded(item) ? " open" : ""));
    // The cookie holds the position in one enumeration, so each level of the recursion needs its
    // own.
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk(); child = tree.GetNextChild(item, cookie))
        describe(tree, child, level + 1, lines);
}

// Tests the item itself before its children and returns the first match, depth first. An invalid
// id means that no text matched.
wxTreeItemId find_item(wxTreeCtrl& tree, const wxTreeItemId& item, const wxString& text) {
    if (tree.GetItemText(item) == text) return item;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk(); child = tree.GetNextChild(item, cookie)) {
        if (const wxTreeItemId found = find_item(tree, child, text); found.IsOk()) return found;
    }
    return {};
}

// The id must be that of a check box in the dialog; the reference cast throws std::bad_cast for
// another type of window.
wxCheckBox& reference_box(wxDialog& dialog, int id) { return dynamic_cast<wxCheckBox&>(*dialog.FindWindow(id)); }

// Root { folder "refs" { "ref" (translated) }, "current" (the same sentences, untranslated) }.
class ReferenceTranslateDialogTest : public ::testing::Test {
protected:
    ReferenceTranslateDialogTest() {
        testing::register_test_format_processors();
        CFolder& refs = testing::add_folder(project->root, u"refs");
        // The first sentence has two spaces where the current file has one, so it matches only
        // while normalised matches are allowed.
        reference = &testing::add_data_file(refs, u"ref", {"Hello  world", "Same", "Bye"});
        reference->records[0].target = "你好世界";
        reference->records[1].flags |= RECORD_TARGET_IS_SOURCE;
        reference->records[2].target = "再见";
        // "Other" has no partner in the reference, so its target stays empty in both cases of the
        // fill test.
        current = &testing::add_data_file(project->root, u"current", {"Hello world", "Same", "Bye", "Other"});
    }

    std::unique_ptr<CProjectFile> project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    CDataFile* reference = nullptr;
    CDataFile* current = nullptr;
    testing::CDialogScript script;
};

TEST_F(ReferenceTranslateDialogTest, TreeOfTheProjectWithTheRootSelectedAndTheOptions) {
    CRefTranslateOptionsDlg dialog(nullptr, *project);
    EXPECT_EQ(dialog.GetTitle().utf8_string(), "参照翻译");
    wxTreeCtrl& tree = dialog.tree();
    std::vector<std::string> lines;
    describe(tree, tree.GetRootItem(), 0, lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"项目文件/0 open", "  refs/0 open", "    ref/1", "  current/1"}));
    EXPECT_EQ(tree.GetSelection(), tree.GetRootItem());
    EXPECT_FALSE(reference_box(dialog, ID_REFERENCE_CONFIRMED_ONLY).GetValue());
    EXPECT_FALSE(reference_box(dialog, ID_REFERENCE_EXACT_ONLY).GetValue());
    EXPECT_TRUE(reference_box(dialog, ID_REFERENCE_STYLE_CODES).GetValue());
    EXPECT_EQ(reference_box(dialog, ID_REFERENCE_STYLE_CODES).GetLabelText().utf8_string(), "使用参考译文的样式码(S)");

    script.press(wxID_OK, [](wxDialog& shown) {
        testing::save_screenshot(shown, "reference_translate_options");
        EXPECT_EQ(testing::labels_missing_glyphs(shown), std::vector<std::string>{});
        reference_box(shown, ID_REFERENCE_CONFIRMED_ONLY).SetValue(true);
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    // The callback left the tree alone, so the options hold the root that was selected from the
    // start.
    EXPECT_EQ(dialog.options().selected_item, &project->root);
    EXPECT_TRUE(dialog.options().confirmed_only);
    EXPECT_FALSE(dialog.options().exact_only);
    EXPECT_TRUE(dialog.options().use_style_codes);
}

TEST_F(ReferenceTranslateDialogTest, OkWithoutASelectedItemIsRefused) {
    CRefTranslateOptionsDlg dialog(nullptr, *project);
    // The first OK goes to the options dialog with nothing selected, the second to the message
    // this brings up. The refused OK is counted in stayed_open, and the modal call ends with
    // wxID_CANCEL.
    script.press(wxID_OK, [](wxDialog& shown) { dynamic_cast<CRefTranslateOptionsDlg&>(shown).tree().Unselect(); });
    script.answer(wxID_OK);  // the message
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(script.asked, (std::vector<std::string>{"参照翻译|", "参照翻译|请选择需要参照的文件或文件夹。"}));
    EXPECT_EQ(script.stayed_open, 1);
}

TEST_F(ReferenceTranslateDialogTest, ConfirmedTheUnitsAreFilledFromTheChosenItem) {
    struct Case {
        const char* name;
        bool exact_only;
        std::vector<std::string> targets;  // "=" for a unit translated as its own source
    };
    const Case cases[] = {
        {"normalised matches allowed", false, {"你好世界", "=", "再见", ""}},
        {"exact matches only", true, {"", "=", "再见", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes what the previous case filled in, or its results could pass for those of this
        // one.
        for (CTranslationRecord& unit : current->records) {
            unit.target.clear();
            unit.flags &= ~RECORD_TARGET_IS_SOURCE;
        }
        current->modified = false;
        script.press(wxID_OK, [&](wxDialog& shown) {
            wxTreeCtrl& tree = dynamic_cast<CRefTranslateOptionsDlg&>(shown).tree();
            tree.SelectItem(find_item(tree, tree.GetRootItem(), "ref"));
            reference_box(shown, ID_REFERENCE_EXACT_ONLY).SetValue(c.exact_only);
        });
        EXPECT_TRUE(run_reference_translation(nullptr, *project, *current));
        std::vector<std::string> targets;
        for (const CTranslationRecord& unit : current->records)
            targets.push_back((unit.flags & RECORD_TARGET_IS_SOURCE) != 0 ? "=" : unit.target);
        EXPECT_EQ(targets, c.targets);
        EXPECT_TRUE(current->modified);
    }

    // Cancelled: nothing changes.
    for (CTranslationRecord& unit : current->records) unit.target.clear();
    current->modified = false;
    script.answer(wxID_CANCEL);
    EXPECT_FALSE(run_reference_translation(nullptr, *project, *current));
    EXPECT_FALSE(current->modified);
    // Both cases above filled this unit, so an empty target shows that the cancelled run wrote
    // nothing.
    EXPECT_EQ(current->records[2].target, "");
}

}  // namespace
}  // namespace qelt
