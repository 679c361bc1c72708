// A translated Word document exported through the project window's command, as the translated
// document and as a paragraph comparison, and read back by LibreOffice.

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <string>

#include "formats/word/docx_format_processor.h"
#include "grid/grid_resources.h"
#include "project/data_file.h"
#include "projectview/clear_translation_dialog.h"
#include "projectview/document_import.h"
#include "projectview/source_patch.h"
#include "projectview/translation_project_view.h"
#include "testing/dialog_script.h"
#include "testing/libreoffice.h"
#include "testing/temp_dir.h"
#include "testing/ui.h"
#include "view_frame.h"

namespace qelt {
namespace {

// The Word document of the corpus that the exports are checked on, imported as the program does.
std::vector<std::unique_ptr<CDataFile>> imported_word_document() {
    register_format_processor_factory(FILE_FORMAT_DOCX, new_docx_format_processor);
    // Any message from the import fails the calling test at once, so a later mismatch in the
    // export cannot be blamed on a document that was read badly.
    return import_documents(testing::test_data_dir() / "office/word/corpus", {"mammoth-tables.docx"}, IMPORT_KIND::word,
                            0, nullptr, [](std::string_view message) { ADD_FAILURE() << message; });
}

// The project's window in a frame of its own, without a work panel.
struct SHOWN_VIEW {
    std::unique_ptr<CTranslationProjectView> view;
    // Not owned through a smart pointer: a wxWidgets top-level window is ended with Destroy(),
    // which the destructor calls.
    wxFrame* frame;

    // The grid resources and the empty work panel factory are set before the view is built, so the
    // view's constructor already finds both.
    explicit SHOWN_VIEW(CProjectFile& project) {
        grid::create_grid_resources();
        install_work_panel_factory(nullptr);
        view = std::make_unique<CTranslationProjectView>(project);
        frame = testing::show_in_frame(*view, wxSize(800, 500));
    }
    // wxWidgets deletes child windows along with their parent, so the view, which the unique_ptr
    // owns, has to go before the frame. Destroy() on a frame merely queues it for deletion;
    // pumping the events lets that happen before the next test.
    ~SHOWN_VIEW() {
        view.reset();
        frame->Destroy();
        testing::pump_events();
    }
};

TEST(ExportCommands, WordDocumentsExportedFromTheCommandReadBackInLibreOffice) {
    testing::TempDir work;

    auto project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    std::vector<std::unique_ptr<CDataFile>> files = imported_word_document();
    ASSERT_EQ(files.size(), 1u);
    std::vector<std::string> translations;
    std::vector<std::string> sources;
    for (CTranslationRecord& record : files[0]->records) {
        // The id makes each translation different, so a unit missing from the export can be named
        // in the failure.
        record.target = "译文" + std::to_string(record.id);
        translations.push_back(record.target);
        // Cuts the source at its first brace, so a source like "ab{1}" is searched as "ab".
        // Without a brace find() returns npos and substr keeps the whole text.
        sources.push_back(record.source.substr(0, record.source.find('{')));
    }
    // Ownership moves to the project here and files[0] becomes null, so the texts to look for were
    // gathered above.
    project->root.add_child(std::move(files[0]));

    const SHOWN_VIEW shown(*project);
    CTranslationProjectView* const view = shown.view.get();
    // The document has to be selected before the command is sent, and pumping the events lets the
    // view handle the selection first.
    view->tree()->SelectItem(view->top_items().front().children.front().item);
    testing::pump_events();

    struct Case {
        int mode_button;
        const char* name;
        bool sources_kept;
    };
    // The same document is exported twice from one view. The translated form must have lost the
    // source texts, while the paragraph comparison must show them next to the translations.
    const Case cases[] = {{1003, "translated.docx", false}, {1004, "paragraphs.docx", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::CDialogScript dialogs;
        const std::filesystem::path path = work / c.name;
        // Both answers are queued before the command, because on_command returns after the two
        // dialogs are done. The radio button is set first and OK pressed after it, so the export
        // runs in the mode of this case.
        dialogs.press(wxID_OK, [&](wxDialog& dialog) { dynamic_cast<wxRadioButton*>(dialog.FindWindow(c.mode_button))->SetValue(true); });
        dialogs.answer(wxID_OK, path);  // the Save dialog opened by OK
        view->on_command(32795);
        EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"导出文件|", "导出文件|"}));
        EXPECT_EQ(dialogs.stayed_open, 0);
        ASSERT_TRUE(std::filesystem::exists(path));

        const std::string text = testing::text_seen_by_libreoffice(work, path);
        ASSERT_FALSE(text.empty());
        for (const std::string& translation : translations) EXPECT_NE(text.find(translation), std::string::npos) << translation;
        for (const std::string& source : sources) {
            // Sources shorter than four bytes are passed over: so short a text could occur
            // elsewhere in the document by chance and spoil the check that it is absent.
            if (source.size() < 4) continue;
            EXPECT_EQ(text.find(source) != std::string::npos, c.sources_kept) << source;
        }
    }
}

// A corrected source changes what the translator sees, never the document: a corrected translated
// unit exports its translation, and a unit corrected twice and restored exports the document's text.
TEST(ExportCommands, CorrectedAndRestoredSourcesExportAsTheDocumentHasThem) {
    testing::TempDir work;
    auto project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    std::vector<std::unique_ptr<CDataFile>> files = imported_word_document();
    ASSERT_EQ(files.size(), 1u);
    CDataFile& file = *files[0];
    ASSERT_GE(file.records.size(), 2u);
    // Taken before the corrections below change the record, as this is the text the export must
    // show again.
    const std::string document_text = file.records[1].source.substr(0, file.records[1].source.find('{'));
    ASSERT_GE(document_text.size(), 4u);

    file.records[0].target = "已改原文的译文";
    patch_source_text(file.records[0], "Corrected first source");
    // Patching changes the record; this second call hands the patched record to the project, which
    // is why both are made for each unit.
    store_patched_record(*project, file, 0);
    patch_source_text(file.records[1], "First correction");
    patch_source_text(file.records[1], "Second correction");
    // After two corrections the record no longer holds the document's wording, so the text to
    // restore is asked of the file. The first correction must not come back in its place.
    restore_source_text(file.records[1], document_text_of(file, 1));
    store_patched_record(*project, file, 1);
    EXPECT_EQ(file.records[1].flags & RECORD_SOURCE_PATCHED, 0u);

    const std::filesystem::path path = work / "patched.docx";
    // Exports straight through the processor, with no dialog in between. An empty string means
    // success; anything else is the error text.
    ASSERT_EQ(file.processor->export_file(path, EXPORT_OPTIONS{1, 0, {}, {}}), "");
    const std::string text = testing::text_seen_by_libreoffice(work, path);
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.find("已改原文的译文"), std::string::npos);
    EXPECT_NE(text.find(document_text), std::string::npos) << document_text;
    for (const char* correction : {"Corrected first source", "First correction", "Second correction"})
        EXPECT_EQ(text.find(correction), std::string::npos) << correction;
}

// Clearing on a Word document through the document's "清除指定译文": the choices of the dialog as
// the translator makes them, then the export read back by LibreOffice, where a cleared unit shows
// the document's text and a kept one its translation.
TEST(ExportCommands, ClearedTranslationsExportAsTheDocumentText) {
    testing::TempDir work;
    auto project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    std::vector<std::unique_ptr<CDataFile>> files = imported_word_document();
    ASSERT_EQ(files.size(), 1u);
    CDataFile& file = *files[0];
    ASSERT_GE(file.records.size(), 5u);
    // One unit before clearing, and what both passes of the dialog should leave of it.
    struct Unit {
        const char* target;
        const char* note;
        std::uint32_t flags;
        // After mode 1 with "MT", then mode 4.
        const char* target_after;
        const char* note_after;
        std::uint32_t flags_after;
    };
    // The first pass clears the first unit, note included. The second stays because the prefix
    // match heeds case ("mt" is not "MT"), the third because it is locked, and the fourth has no
    // target to clear and so keeps its note. The second pass takes the last unit, whose note is
    // empty: clearing it means dropping the source-as-target flag.
    const Unit units[] = {
        {"机器译文", "MT engine", 0, "", "", 0},
        {"人工译文", "mt by hand", 0, "人工译文", "mt by hand", 0},
        {"锁定译文", "MT locked", RECORD_LOCKED, "锁定译文", "MT locked", RECORD_LOCKED},
        {"", "MT untranslated", 0, "", "MT untranslated", 0},
        {"", "", RECORD_TARGET_IS_SOURCE, "", "", 0},
    };
    std::vector<std::string> sources;
    for (std::size_t i = 0; i < std::size(units); ++i) {
        CTranslationRecord& record = file.records[i];
        record.target = units[i].target;
        record.note = units[i].note;
        // Adds to the flags the import may have set. The comparison after clearing masks out all
        // but the two flags of this table for the same reason.
        record.flags |= units[i].flags;
        sources.push_back(record.source.substr(0, record.source.find('{')));
    }
    ASSERT_GE(sources[0].size(), 4u);
    // The project takes over the pointer, not a copy of the object, so the reference held in file
    // stays valid for the checks below.
    project->root.add_child(std::move(files[0]));

    const SHOWN_VIEW shown(*project);
    CTranslationProjectView* const view = shown.view.get();

    struct Choice {
        int mode_button;
        const char* note;
        const char* question;
    };
    const Choice choices[] = {{ID_CLEAR_STARTS_WITH, "MT", "清除指定译文|确认清除备注以MT开头的译文?"},
                              {ID_CLEAR_EMPTY_NOTE, "", "清除指定译文|确认清除备注为空的译文?"}};
    for (const Choice& choice : choices) {
        SCOPED_TRACE(choice.question);
        testing::CDialogScript dialogs;
        dialogs.then([&](wxDialog& dialog) {
            // CallAfter puts the work off until the dialog's own event loop runs, so the controls
            // are filled in while it is open. The captured references hold because
            // clear_translation does not return before the dialog has closed.
            dialog.CallAfter([&dialog, &choice] {
                static_cast<wxTextCtrl*>(dialog.FindWindow(ID_CLEAR_NOTE))->SetValue(choice.note);
                static_cast<wxRadioButton*>(dialog.FindWindow(choice.mode_button))->SetValue(true);
                // Sends the event a click on OK would send, so the dialog's own handler checks the
                // choices and asks its question.
                wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
                dialog.GetEventHandler()->ProcessEvent(ok);
                // If OK did not close the dialog, it is cancelled here, so that the test fails on
                // its checks and does not hang.
                if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
            });
            return wxID_NONE;
        });
        dialogs.answer(wxID_YES);
        view->clear_translation(file);
        EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"清除指定译文|", choice.question}));
    }
    for (std::size_t i = 0; i < std::size(units); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(file.records[i].target, units[i].target_after);
        EXPECT_EQ(file.records[i].note, units[i].note_after);
        EXPECT_EQ(file.records[i].flags & (RECORD_LOCKED | RECORD_TARGET_IS_SOURCE), units[i].flags_after);
    }
    EXPECT_TRUE(file.modified);

    const std::filesystem::path path = work / "cleared.docx";
    ASSERT_EQ(file.processor->export_file(path, EXPORT_OPTIONS{1, 0, {}, {}}), "");
    const std::string text = testing::text_seen_by_libreoffice(work, path);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find("机器译文"), std::string::npos);
    for (const char* kept : {"人工译文", "锁定译文"}) EXPECT_NE(text.find(kept), std::string::npos) << kept;
    // With its translation cleared, the first unit falls back to the document's own text.
    EXPECT_NE(text.find(sources[0]), std::string::npos) << sources[0];
}

}  // namespace
}  // namespace qelt
