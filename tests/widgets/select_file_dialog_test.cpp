/*
 * Runs the modal file picker on a small in-memory folder and checks which files it lists, which
 * ones it hands back and how it may be left. Each test queues its user actions in `dialogs` before
 * it calls select_data_files, because that call returns only once the dialog has closed. The
 * actions work on the real controls, and what they need afterwards is copied into locals. The
 * chosen files come back as pointers to documents of the folder, so the test keeps the folder
 * alive while it compares names.
 */
#include "widgets/select_file_dialog.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/listctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "grid/wx_text.h"
#include "project/align_file.h"
#include "project/data_file.h"
#include "testing/controls.h"
#include "testing/dialog_script.h"
#include "testing/ui.h"

namespace qelt::widgets {
namespace {

// The number of empty records is the size that the dialog shows in its second column.
std::unique_ptr<CDataFile> document(std::u16string name, std::size_t units) {
    auto file = std::make_unique<CDataFile>(std::move(name));
    file->records.resize(units);
    return file;
}

// "a.txt" (3 units), the sub-folder "S" with "x.txt", an alignment file and "b.txt" (5 units).
std::unique_ptr<CFolder> sample_folder() {
    auto folder = std::make_unique<CFolder>(u"F");
    folder->add_child(document(u"a.txt", 3));
    auto sub = std::make_unique<CFolder>(u"S");
    sub->add_child(document(u"x.txt", 1));
    folder->add_child(std::move(sub));
    folder->add_child(std::make_unique<CAlignFile>(u"pairs"));
    folder->add_child(document(u"b.txt", 5));
    return folder;
}

// Folds the order, both columns and the check state into one comparable value: row 0 of the sample
// reads "a.txt 3", or "a.txt 3 ticked" once checked.
std::vector<std::string> rows_of(const wxListCtrl& list) {
    std::vector<std::string> rows;
    for (long row = 0; row < list.GetItemCount(); ++row)
        rows.push_back(list.GetItemText(row, 0).utf8_string() + " " + list.GetItemText(row, 1).utf8_string() +
                       (list.IsItemChecked(row) ? " ticked" : ""));
    return rows;
}

std::vector<std::u16string> names_of(const std::vector<CDataFile*>& files) {
    std::vector<std::u16string> names;
    for (const CDataFile* file : files) names.push_back(file->name);
    return names;
}

// Hands the event straight to the button's handler, so the click has been dealt with when this
// returns. `id` must belong to a window of the dialog, since the result of FindWindow is
// dereferenced.
void click_file_dialog(wxDialog& dialog, int id) {
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(dialog.FindWindow(id));
    dialog.FindWindow(id)->GetEventHandler()->ProcessEvent(event);
}

class SelectFileDialogTest : public ::testing::Test {
protected:
    // wxWidgets puts off the deletion of a top-level window after Destroy; pumping events gives it
    // a chance to happen before the next test.
    ~SelectFileDialogTest() override {
        owner->Destroy();
        testing::pump_events();
    }

    wxFrame* owner = new wxFrame(nullptr, wxID_ANY, "owner");
    testing::CDialogScript dialogs;
};

TEST_F(SelectFileDialogTest, OnlyTheFoldersOwnDocumentsAreOfferedUnticked) {
    const std::unique_ptr<CFolder> folder = sample_folder();
    std::vector<std::string> shown;
    std::vector<std::string> without_access_key;
    std::size_t buttons = 0;
    dialogs.press(wxID_OK, [&](wxDialog& dialog) {
        shown = rows_of(dynamic_cast<CSelectFileDialog&>(dialog).list());
        testing::collect_labels_without_access_key(dialog, without_access_key, buttons);
        EXPECT_FALSE(testing::save_screenshot(dialog, "select_file_dialog").empty());
    });
    // Starts with a stale entry, so the emptiness check below shows that the call clears the list
    // and doesn't merely add nothing.
    std::vector<CDataFile*> chosen = {nullptr};
    EXPECT_EQ(select_data_files(owner, *folder, chosen), 0u);
    EXPECT_TRUE(chosen.empty());
    // An entry is the caption, a bar and the message; this dialog has no message, so nothing
    // follows the bar.
    EXPECT_EQ(dialogs.asked, std::vector<std::string>{"选择文件|"});
    EXPECT_EQ(shown, (std::vector<std::string>{"a.txt 3", "b.txt 5"}));
    EXPECT_EQ(buttons, 2u);
    EXPECT_EQ(without_access_key, std::vector<std::string>{});
}

TEST_F(SelectFileDialogTest, TheTickedFilesComeBackInRowOrderOnlyOnOk) {
    enum class END { ok, escape, close_box };
    struct Case {
        const char* name;
        std::function<void(CSelectFileDialog&)> tick;
        END end;
        std::vector<std::u16string> chosen;
    };
    const Case cases[] = {
        {"all, then the first unticked",
         [](CSelectFileDialog& d) {
             // Unticking row 0 after "select all" leaves only b.txt, so OK has to read the check
             // boxes as they stand at that moment.
             click_file_dialog(d, CSelectFileDialog::SELECT_ALL_ID);
             d.list().CheckItem(0, false);
         },
         END::ok,
         {u"b.txt"}},
        {"all",
         [](CSelectFileDialog& d) { click_file_dialog(d, CSelectFileDialog::SELECT_ALL_ID); },
         END::ok,
         {u"a.txt", u"b.txt"}},
        {"ticked in reverse order",
         [](CSelectFileDialog& d) {
             // Row 1 is ticked before row 0, yet a.txt is expected first: the result follows the
             // rows, not the clicks.
             d.list().CheckItem(1, true);
             d.list().CheckItem(0, true);
         },
         END::ok,
         {u"a.txt", u"b.txt"}},
        // Neither way out is a confirmation, though the dialog has no cancel button.
        {"Escape",
         [](CSelectFileDialog& d) { click_file_dialog(d, CSelectFileDialog::SELECT_ALL_ID); },
         END::escape,
         {}},
        {"close box",
         [](CSelectFileDialog& d) { click_file_dialog(d, CSelectFileDialog::SELECT_ALL_ID); },
         END::close_box,
         {}},
    };
    const std::unique_ptr<CFolder> folder = sample_folder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool stayed_open = false;
        dialogs.then([&](wxDialog& dialog) {
            // CallAfter leaves this work to the event loop, so the script's step can return first
            // and the dialog is then left by its own event handling.
            dialog.CallAfter([&] {
                auto& select = dynamic_cast<CSelectFileDialog&>(dialog);
                c.tick(select);
                if (c.end == END::ok) {
                    click_file_dialog(dialog, wxID_OK);
                } else if (c.end == END::escape) {
                    // The key goes to the list, as if it had the focus; wxEVT_CHAR_HOOK propagates
                    // upwards from there to the dialog.
                    wxKeyEvent escape(wxEVT_CHAR_HOOK);
                    escape.m_keyCode = WXK_ESCAPE;
                    escape.SetEventObject(&select.list());
                    select.list().GetEventHandler()->ProcessEvent(escape);
                } else {
                    dialog.Close();
                }
                // A way out that didn't work is recorded and then forced, since an open modal
                // dialog would keep select_data_files from ever returning.
                if (dialog.IsModal()) {
                    stayed_open = true;
                    dialog.EndModal(wxID_CANCEL);
                }
            });
            return wxID_NONE;
        });
        std::vector<CDataFile*> chosen;
        // For Escape and the close box both the count and the list must be empty, although every
        // row was ticked.
        EXPECT_EQ(select_data_files(owner, *folder, chosen), c.chosen.size());
        EXPECT_EQ(names_of(chosen), c.chosen);
        EXPECT_FALSE(stayed_open);
    }
}

// The only child is an empty sub-folder, so the list has no rows; "select all" and OK must still
// work and give zero files.
TEST_F(SelectFileDialogTest, AFolderWithoutDocumentsGivesNothing) {
    CFolder empty(u"E");
    empty.add_child(std::make_unique<CFolder>(u"inner"));
    dialogs.press(wxID_OK, [](wxDialog& dialog) { click_file_dialog(dialog, CSelectFileDialog::SELECT_ALL_ID); });
    std::vector<CDataFile*> chosen;
    EXPECT_EQ(select_data_files(owner, empty, chosen), 0u);
    EXPECT_TRUE(chosen.empty());
}

}  // namespace
}  // namespace qelt::widgets
