/*
 * Collects the two texts of a new alignment file, or ready pairs, by four routes that end in the
 * caller's answers. Two text files are read when the user confirms, and the editor hands back its
 * texts directly. Clipboard text and a bilingual file that holds plain text go through
 * split_and_review(), which sorts one mixed text into two and opens the editor on them; ready
 * pairs skip the editor. After a refusal or a cancelled step the dialog stays open for another
 * try. The text routes store the options before they end the dialog, the route of the pairs does
 * not.
 */
#include "alignview/import_bilingual_dlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "alignview/bilingual_editor_dlg.h"
#include "alignview/window_parts.h"
#include "dictionary/dictionary_transfer.h"
#include "grid/file_dialogs.h"
#include "grid/wx_text.h"
#include "project/project_file.h"
#include "projectview/project_dialogs.h"
#include "projectview/project_window.h"
#include "projectview/transfer_questions.h"

namespace qelt {

namespace {

// The clipboard's Unicode text up to its first null character; nothing when it offers none.
std::optional<std::string> clipboard_text() {
    // The locker opens the clipboard and closes it again when the function returns; it converts to
    // false when the clipboard could not be opened.
    wxClipboardLocker locker;
    wxTextDataObject data;
    if (!locker || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || !wxTheClipboard->GetData(data))
        return std::nullopt;
    std::string text = data.GetText().utf8_string();
    // Without a null, find() gives npos, the largest size, and the whole text stays; for five
    // bytes with a null at index 2, min(5, 2) leaves two.
    text.resize(std::min(text.size(), text.find('\0')));
    return text;
}

}  // namespace

CImportBilanguageFileDlg::CImportBilanguageFileDlg(wxWindow* parent, const CProjectFile& project,
                                                   BILINGUAL_IMPORT_ANSWERS& answers)
    : wxDialog(parent, wxID_ANY, grid::utf8_to_wx(IMPORT_FILE_CAPTION)), project_(project), answers_(answers) {
    SetName("QELT_ImportBilingualDialog");
    auto* files_box = new wxStaticBoxSizer(wxVERTICAL, this, grid::utf8_to_wx("导入文件"));
    wxWindow* files = files_box->GetStaticBox();
    auto* paths = new wxFlexGridSizer(3, FromDIP(wxSize(6, 6)));
    paths->AddGrowableCol(1);
    // Adds one grid row of caption, path and browse button, and hands the last two back through
    // the reference parameters, which sets the dialog's fields.
    const auto path_row = [&](std::string_view label, int id, int button_id, std::string_view button_text,
                              wxStaticText*& path_label, wxButton*& button) {
        paths->Add(new wxStaticText(files, wxID_ANY, grid::utf8_to_wx(label)), wxSizerFlags().CentreVertical());
        // wxST_NO_AUTORESIZE keeps the label at its width when browse() sets a long path; an
        // ellipsis then replaces the end that does not fit.
        path_label = new wxStaticText(files, id, wxString(), wxDefaultPosition, FromDIP(wxSize(460, -1)),
                                      wxBORDER_SUNKEN | wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
        paths->Add(path_label, wxSizerFlags().Expand().CentreVertical());
        button = new wxButton(files, button_id, grid::utf8_to_wx(button_text), wxDefaultPosition, wxDefaultSize,
            wxBU_EXACTFIT);
        paths->Add(button);
    };
    path_row("原文(&S):", SOURCE_PATH, BROWSE_SOURCE, "…", source_label_, browse_source_);
    path_row("译文(&T):", TARGET_PATH, BROWSE_TARGET, "…", target_label_, browse_target_);
    files_box->Add(paths, wxSizerFlags().Expand().Border(wxALL, FromDIP(6)));

    auto* options_box = new wxStaticBoxSizer(wxVERTICAL, this, grid::utf8_to_wx("选项"));
    wxWindow* options = options_box->GetStaticBox();
    const TEXT_IMPORT_OPTIONS& start = answers.options;
    const auto check = [&](int id, std::string_view text, bool ticked) {
        auto* box = new wxCheckBox(options, id, grid::utf8_to_wx(text));
        box->SetValue(ticked);
        return box;
    };
    use_dictionary_ = check(USE_DICTIONARY, "使用词典辅助对齐(&D)", start.use_dictionary);
    detect_soft_returns_ = check(DETECT_SOFT_RETURNS, "检测软回车(&R)", start.detect_soft_returns);
    split_paragraphs_ = check(SPLIT_PARAGRAPHS, "拆分段落中的句子(&G)", start.split_paragraph_sentences);
    align_on_import_ = check(ALIGN_ON_IMPORT, "导入时对齐(&A)", start.align_on_import);
    allow_merge_ = check(ALLOW_MERGE, "对齐时可合并句子(&M)", start.allow_merge);
    // The grid fills row by row, so the boxes are added in turns: the left column gets dictionary,
    // soft returns and paragraphs, the right one aligning and merging. Tab follows the order of
    // creation above, down the left column and then the right.
    auto* option_grid = new wxFlexGridSizer(2, FromDIP(wxSize(40, 8)));
    option_grid->Add(use_dictionary_);
    option_grid->Add(align_on_import_);
    option_grid->Add(detect_soft_returns_);
    option_grid->Add(allow_merge_);
    option_grid->Add(split_paragraphs_);
    options_box->Add(option_grid, wxSizerFlags().Border(wxALL, FromDIP(8)));

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, IMPORT_BILINGUAL, grid::utf8_to_wx("导入双语(&B)")));
    buttons->Add(new wxButton(this, FROM_EDITOR, grid::utf8_to_wx("从编辑器导入(&E)")),
                 wxSizerFlags().Border(wxLEFT, FromDIP(6)));
    buttons->Add(new wxButton(this, FROM_CLIPBOARD, grid::utf8_to_wx("从剪贴板导入(&P)")),
                 wxSizerFlags().Border(wxLEFT, FromDIP(6)));
    buttons->AddStretchSpacer();
    buttons->Add(align_dialog_buttons(*this, false));

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(files_box, wxSizerFlags().Expand().Border(wxALL, FromDIP(8)));
    column->Add(options_box, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT, FromDIP(8)));
    column->Add(buttons, wxSizerFlags().Expand().Border(wxALL, FromDIP(8)));
    SetSizerAndFit(column);
    CentreOnParent();

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { browse(true); }, BROWSE_SOURCE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { browse(false); }, BROWSE_TARGET);
    Bind(wxEVT_BUTTON, &CImportBilanguageFileDlg::on_ok, this, wxID_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { import_bilingual(); }, IMPORT_BILINGUAL);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { from_editor(); }, FROM_EDITOR);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { from_clipboard(); }, FROM_CLIPBOARD);
}

void CImportBilanguageFileDlg::browse(bool source) {
    std::filesystem::path& path = source ? source_path_ : target_path_;
    const grid::FILE_DIALOG_REQUEST request =
        grid::file_request({{u"文本文件(*.txt)", u"*.TXT"}}, u"TXT", source ? "导入原文" : "导入译文");
    // The file dialog works on a copy that starts from the last choice. The stored path changes
    // only after the user accepts a file, so cancelling keeps path and label in step.
    std::filesystem::path chosen = path;
    if (!grid::show_open_file_dialog(request, chosen))
        return;
    path = chosen;
    (source ? source_label_ : target_label_)->SetLabel(wxString::FromUTF8(path.string()));
}

void CImportBilanguageFileDlg::refuse(std::string_view message, wxWindow* focus) {
    show_error(this, message, IMPORT_FILE_CAPTION);
    if (focus)
        focus->SetFocus();
}

void CImportBilanguageFileDlg::store_options() {
    // The values are matched by position. They are all bool, so a swapped pair would still compile
    // and store the wrong option.
    answers_.options = {use_dictionary_->GetValue(), detect_soft_returns_->GetValue(), split_paragraphs_->GetValue(),
                        align_on_import_->GetValue(), allow_merge_->GetValue()};
}

// The files are read only now, not when they are chosen, so their content at the moment of
// confirming counts. A refusal puts the focus on the browse button of the side it concerns.
void CImportBilanguageFileDlg::on_ok(wxCommandEvent&) {
    if (const std::optional<TEXT_REFUSAL> refusal =
            read_import_texts(source_path_, target_path_, answers_.source_text, answers_.target_text)) {
        refuse(refusal->message, refusal->side == TEXT_SIDE::source ? browse_source_ : browse_target_);
        return;
    }
    store_options();
    EndModal(wxID_OK);
}

// The editor starts from whatever texts the answers hold at that moment, also those left by an
// earlier try in this dialog.
void CImportBilanguageFileDlg::from_editor() {
    if (!edit_bilingual_texts(this, answers_.source_text, answers_.target_text))
        return;
    store_options();
    EndModal(wxID_OK);
}

void CImportBilanguageFileDlg::from_clipboard() {
    const std::optional<std::string> text = clipboard_text();
    // A missing text and an empty one, such as a text that starts with a null character, get the
    // same refusal.
    if (!text || text->empty()) {
        refuse("没有可粘贴的内容。", nullptr);
        return;
    }
    split_and_review(*text);
}

void CImportBilanguageFileDlg::split_and_review(std::string_view text) {
    std::optional<std::string_view> refusal;
    {
        // The inner block ends the busy cursor before an error box or the editor opens.
        wxBusyCursor wait;
        refusal = split_bilingual_import(text, project_.source_language, project_.target_language,
                                         answers_.source_text, answers_.target_text);
    }
    if (refusal) {
        refuse(*refusal, nullptr);
        return;
    }
    if (!edit_bilingual_texts(this, answers_.source_text, answers_.target_text))
        return;
    store_options();
    EndModal(wxID_OK);
}

void CImportBilanguageFileDlg::import_bilingual() {
    const grid::FILE_DIALOG_REQUEST request = grid::file_request(
        {{u"所有文件(*.tmx;*.qpm;*.qtm;*.txt;*.csv)", u"*.TMX;*.QPM;*.QTM;*.TXT;*.CSV"},
         {u"TMX文件(*.tmx)", u"*.TMX"},
         {u"记忆库文件(*.qpm;*.qtm)", u"*.QPM;*.QTM"},
         {u"文本文件(*.txt)", u"*.TXT"},
         {u"CSV文件(*.csv)", u"*.CSV"}},
        u"TMX", "导入双语");
    std::filesystem::path path;
    if (!grid::show_open_file_dialog(request, path))
        return;
    const BILINGUAL_FILE_READERS readers{choose_tmx_language_codes,
                                         bilingual_direction(project_, make_dictionary_transfer_ui(this))};
    int result = IMPORT_NOTHING;
    {
        wxBusyCursor wait;
        result = import_bilingual_file(project_, path, answers_.imported_pairs, answers_.imported_records, readers,
                                       [this](std::string_view message, std::string_view caption) {
                                           show_error(this, message, caption);
                                       });
    }
    if (result == IMPORT_PAIRS_READ) {
        answers_.imported_file_name = path.filename().u16string();
        EndModal(wxID_OK);
        return;
    }
    if (result == IMPORT_TEXT_READ) {
        // A plain text comes back as the first member of the first pair. It is moved to a local
        // string before the list is cleared, since split_and_review() takes only a view and would
        // otherwise read freed memory.
        const std::string text = std::move(answers_.imported_pairs.front().first);
        answers_.imported_pairs.clear();
        split_and_review(text);
        return;
    }
    // Any other result drops what the reader may have collected, and the dialog stays open for
    // another file.
    answers_.imported_pairs.clear();
    answers_.imported_records.clear();
}

bool run_import_dialog(wxWindow* owner, const CProjectFile& project, BILINGUAL_IMPORT_ANSWERS& answers) {
    CImportBilanguageFileDlg dialog(owner, project, answers);
    return dialog.ShowModal() == wxID_OK;
}

}  // namespace qelt
