/*
 * Runs a search over the project's memories from a modal dialog and lists the hits in a grid. Each
 * search fills a fresh CTMSearch, which is kept in shown_ because the grid's rows are pointers
 * into its hit list; the grid therefore has to be emptied before that object is replaced. Cells
 * are made on demand: number and note as plain text through get_text, source and target as RTF
 * through get_record_value.
 */
#include "searchview/memory_search_dialog.h"

#include "grid/font_cache.h"
#include "grid/wx_text.h"
#include "project/project_file.h"
#include "project/text_file.h"
#include "textcore/utf8.h"
#include "widgets/dialog_buttons.h"
#include "widgets/progress_dialog.h"
#include "widgets/rich_text_inplace_editor.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace qelt {
namespace {

constexpr const char* caption = "记忆库搜索";

enum TM_SEARCH_COLUMN : std::uint32_t { COLUMN_NUMBER = 1, COLUMN_SOURCE = 2, COLUMN_TARGET = 3, COLUMN_NOTE = 4 };

wxString ui(std::string_view text) { return grid::utf8_to_wx(text); }

// Bounds the width of one header section; an id without a section is passed over.
void limit_section(grid::CGridViewCtrl& view, std::uint32_t id, int min_width, int max_width) {
    if (grid::CHeaderSection* section = view.model().header.find_section(id)) {
        section->min_width = min_width;
        section->max_width = max_width;
    }
}

// The RTF builder writes in the face and size of the language's font.
void set_builder_font(CRtfBuilder& builder, std::uint16_t language) {
    grid::CFontCache* fonts = grid::font_cache();
    // Without a font cache the builder keeps the font it already has.
    if (fonts == nullptr) return;
    widgets::set_rtf_font(builder, fonts->get_font(language));
}

}  // namespace

// Serves the two plain columns. Row indices start at 0 and the shown numbers at 1, so row 0 reads
// "1". An empty note gives no text, and neither do the source and target columns, whose content
// comes from get_record_value.
std::optional<std::u16string> CTMSearchSentenceList::CDataInterface::get_text(const grid::CGridDataSource& source,
                                                                              std::size_t row, std::uint32_t column_id,
                                                                              bool) {
    const auto* hit = static_cast<const TM_SEARCH_MATCH_INFO*>(source.get_record(row));
    if (hit == nullptr) return std::nullopt;
    if (column_id == COLUMN_NUMBER) return utf8_to_wide_replacing(std::to_string(row + 1));
    if (column_id == COLUMN_NOTE && !hit->note.empty()) return utf8_to_wide_replacing(hit->note);
    return std::nullopt;
}

// Serves the two rich columns. Each has its own builder, since the builder carries the font of its
// language, but both write into the one rtf_ string, so a second call overwrites the text of the
// first.
std::optional<grid::CELL_VALUE> CTMSearchSentenceList::CDataInterface::get_record_value(std::uint32_t column_id,
                                                                                        const void* record) {
    const auto* hit = static_cast<const TM_SEARCH_MATCH_INFO*>(record);
    if (hit == nullptr) return std::nullopt;
    if (column_id == COLUMN_SOURCE) build_memory_search_cell(source_builder, hit->source, hit->source_spans, rtf_);
    else if (column_id == COLUMN_TARGET) build_memory_search_cell(target_builder, hit->target, hit->target_spans, rtf_);
    else return std::nullopt;
    return grid::CELL_VALUE{grid::VALUE_NARROW_TEXT, rtf_};
}

CTMSearchSentenceList::CTMSearchSentenceList(wxWindow* parent, const CProjectFile& project)
    : grid::CRichTextGridCtrl(parent) {
    using grid::CHeaderSection;
    add_sections({CHeaderSection(u"序号", COLUMN_NUMBER, 50), CHeaderSection(u"原文", COLUMN_SOURCE, 300),
                  CHeaderSection(u"译文", COLUMN_TARGET, 300),
                  CHeaderSection(u"备注", COLUMN_NOTE, 50, grid::SECTION_FILL)});
    limit_section(*this, COLUMN_NUMBER, 50, 80);
    // Each call makes a new proxy on the same data_ member, so the four columns share its builders
    // and its RTF string.
    const auto proxy = [this] { return std::make_unique<grid::CDataAcessInterfaceProxy>(&data_); };
    // The text columns open in the rich-text editor so that a translator can select and copy
    // from a hit; the memories are not edited here, so what is typed there is dropped.
    constexpr std::uint32_t rich = grid::COLUMN_EDITING | grid::COLUMN_RICH_TEXT | grid::COLUMN_AUTO_HEIGHT;
    widgets::use_rich_text_editor(*this);
    set_columns({grid::CGridColumn(COLUMN_NUMBER, grid::COLUMN_ALIGN_CENTER | grid::COLUMN_ACTIVE, proxy()),
                 grid::CGridColumn(COLUMN_SOURCE, rich, proxy()), grid::CGridColumn(COLUMN_TARGET, rich, proxy()),
                 grid::CGridColumn(COLUMN_NOTE, grid::COLUMN_ACTIVE | grid::COLUMN_AUTO_HEIGHT, proxy())});
    // The model is given the address of rows_, so show_hits() only has to refill that member and
    // refresh, without setting the source again.
    model().set_data_source(&rows_);
    if (grid::CFontCache* fonts = grid::font_cache()) set_font(fonts->default_font());
    set_builder_font(data_.source_builder, project.source_language);
    set_builder_font(data_.target_builder, project.target_language);
}

// Only the addresses of the hits are stored. The vector must stay alive and must not grow or
// shrink while it is listed; pass null before it goes away.
void CTMSearchSentenceList::show_hits(const std::vector<TM_SEARCH_MATCH_INFO>* hits) {
    rows_.rows.clear();
    if (hits != nullptr) {
        // The grid reads records through non-const pointers; no column writes them.
        for (const TM_SEARCH_MATCH_INFO& hit : *hits) rows_.rows.push_back(const_cast<TM_SEARCH_MATCH_INFO*>(&hit));
    }
    model().set_top_row(0);
    // With no rows the current row is -1, as row 0 would not exist.
    model().set_current_row(rows_.rows.empty() ? -1 : 0, false, true, false);
    refresh_rows();
}

CTMSearchDlg::CTMSearchDlg(wxWindow* parent, CProjectFile& project)
    : wxDialog(parent, wxID_ANY, ui(caption), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      project_(project) {
    // The Tab key follows the order of creation: source, target, phrase box, list, button. The
    // labels are made later and take no focus, so they do not disturb it.
    source_ = new wxTextCtrl(this, ID_TM_SEARCH_SOURCE);
    target_ = new wxTextCtrl(this, ID_TM_SEARCH_TARGET);
    phrase_ = new wxCheckBox(this, ID_TM_SEARCH_PHRASE, widgets::with_access_key(ui("短语搜索"), 'P'));
    list_ = new CTMSearchSentenceList(this, project);
    list_->SetId(ID_TM_SEARCH_LIST);
    auto* search = new wxButton(this, ID_TM_SEARCH_BUTTON, widgets::with_access_key(ui("搜索"), 'S'));
    search->SetDefault();

    const int gap = FromDIP(8);
    // The two edits share the row equally and each label keeps its gap to its edit.
    auto* expressions = new wxBoxSizer(wxHORIZONTAL);
    expressions->Add(new wxStaticText(this, ID_TM_SEARCH_SOURCE_LABEL, ui("原文:")), wxSizerFlags().CentreVertical());
    expressions->Add(source_, wxSizerFlags(1).CentreVertical().Border(wxLEFT, gap / 2));
    expressions->AddSpacer(2 * gap);
    expressions->Add(new wxStaticText(this, ID_TM_SEARCH_TARGET_LABEL, ui("译文:")), wxSizerFlags().CentreVertical());
    expressions->Add(target_, wxSizerFlags(1).CentreVertical().Border(wxLEFT, gap / 2));
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->Add(phrase_, wxSizerFlags().CentreVertical());
    bottom->AddStretchSpacer();
    bottom->Add(search);
    auto* layout = new wxBoxSizer(wxVERTICAL);
    layout->Add(expressions, wxSizerFlags().Expand().Border(wxALL, gap));
    layout->Add(list_, wxSizerFlags(1).Expand().Border(wxLEFT | wxRIGHT, gap));
    layout->Add(bottom, wxSizerFlags().Expand().Border(wxALL, gap));
    SetSizer(layout);
    SetSize(FromDIP(wxSize(900, 420)));
    // The first size is the smallest.
    SetMinSize(GetSize());
    CentreOnParent();
    widgets::confirm_on_enter(*this);
    // The char hook reaches the dialog before the focused control gets the key, so Escape works
    // from the edits and the list as well.
    Bind(wxEVT_CHAR_HOOK, &CTMSearchDlg::on_key, this);
    Bind(wxEVT_BUTTON, &CTMSearchDlg::on_search, this, ID_TM_SEARCH_BUTTON);
}

// The static empty vector gives the reference something to refer to before the first search. A
// reference to real hits ends with the next search, which destroys the object that holds them.
const std::vector<TM_SEARCH_MATCH_INFO>& CTMSearchDlg::hits() const {
    static const std::vector<TM_SEARCH_MATCH_INFO> none;
    return shown_ ? shown_->hits() : none;
}

void CTMSearchDlg::on_key(wxKeyEvent& event) {
    // There is no "取消" button for Escape to press: it closes the window itself.
    if (event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers()) {
        EndModal(wxID_CANCEL);
        return;
    }
    // Without the skip the hook would swallow every other key and nothing could be typed into the
    // edits.
    event.Skip();
}

void CTMSearchDlg::on_search(wxCommandEvent&) {
    // The trimmed text is copied into a string of its own within this statement, while the
    // temporary that from_wx returned still exists.
    const std::u16string source = std::u16string(trim_spaces_w(grid::from_wx(source_->GetValue())));
    const std::u16string target = std::u16string(trim_spaces_w(grid::from_wx(target_->GetValue())));
    // One expression is enough to search. Two edits holding only spaces are both empty after
    // trimming and end here, with the earlier hits still listed.
    if (source.empty() && target.empty()) {
        wxMessageBox(ui(TM_SEARCH_NO_CONDITION), ui(caption), wxOK | wxICON_ERROR, this);
        return;
    }
    const bool phrase = phrase_->GetValue();
    // The list shows nothing while the task fills the new hit list; the old one goes with it.
    list_->show_hits(nullptr);
    // This follows the emptying of the list, whose rows pointed into the hits destroyed here.
    shown_.reset();
    auto search = std::make_unique<CTMSearch>(project_);
    std::string message;
    // The lambda works on this function's locals by reference, and the message is read as soon as
    // the call returns, so the task must have ended by then.
    widgets::run_with_progress(this, utf8_to_wide_replacing(caption), [&](CTaskProgress& progress) {
        message = search->run_search(source, target, phrase, &progress);
    });
    // An interrupted search keeps the hits it found.
    shown_ = std::move(search);
    // The address is taken from shown_, which now owns the search. Moving the pointer did not move
    // the object, so the rows stay valid until the next search.
    list_->show_hits(&shown_->hits());
    // The message comes last, so whatever hits were found are already listed behind it.
    if (!message.empty()) wxMessageBox(ui(message), ui(caption), wxOK | wxICON_ERROR, this);
}

void show_memory_search(wxWindow* parent, CProjectFile& project) {
    // The dialog lives on the stack, so its last search and hits are freed when this function
    // returns.
    CTMSearchDlg dialog(parent, project);
    dialog.ShowModal();
}

}  // namespace qelt
