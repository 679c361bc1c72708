/*
 * Shows the dictionaries or memories a group refers to and lets the user add and remove some.
 * show_reference_settings reads the names and opens the dialog. From its menu, add_names fetches
 * the common names and offer_candidates asks which of the rest to add, while remove_name asks for
 * a yes. Both ways end in change_then_reload, which changes the server and reads the list back, so
 * the view shows the server's answer and not a local edit. The dialog's steps share one request_,
 * and open_menu starts nothing while it is busy.
 */
#include "serverview/reference_lists.h"

#include "grid/message_boxes.h"
#include "grid/wx_text.h"
#include "server/project_group_client.h"
#include "serverview/row_menu.h"
#include "widgets/dialog_buttons.h"

#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statline.h>

#include <algorithm>
#include <memory>
#include <string_view>

namespace qelt::serverview {

namespace {

// The two ids tie together the header sections, the grid columns and the cases in get_text; a new
// column needs all three.
constexpr std::uint32_t number_column = 1;
constexpr std::uint32_t name_column = 2;

// The views point at string literals, which is why change_then_reload can hold a caption until the
// server has answered.
struct REFERENCE_TEXTS {
    std::string_view open_caption;
    std::string_view title;
    std::string_view add;
    std::string_view remove;
    std::string_view full;
    std::string_view nothing_more;
    std::string_view remove_question;
    std::string_view select_title;
    std::string_view name_column;
};

constexpr REFERENCE_TEXTS term_texts{"词典设置",   "项目组词典设置", "添加词典",       "删除词典",
                                     "无法添加更多的词典。", "没有更多的词典。", "确认删除词典?", "选择项目组词典",
                                     "词典名称"};
constexpr REFERENCE_TEXTS memory_texts{"记忆库设置",   "项目组记忆库设置", "添加记忆库",         "删除记忆库",
                                       "无法添加更多的记忆库。", "没有更多的记忆库。", "确认删除记忆库?",
                                       "选择项目组记忆库", "记忆库名称"};

const REFERENCE_TEXTS& texts_of(server::RECORD_KIND kind) {
    return kind == server::RECORD_KIND::term ? term_texts : memory_texts;
}

wxString ui(std::string_view text) { return grid::utf8_to_wx(text); }

// Runs on a request's thread, so it touches no window. The result is the error, empty on success,
// and the names come back through the reference.
std::string read_references(server::CProjectGroupClient& client, server::RECORD_KIND kind,
                            std::vector<std::string>& names) {
    return kind == server::RECORD_KIND::term ? client.get_ref_dict_list(names) : client.get_ref_tm_database_list(names);
}

std::string read_common_names(server::CProjectGroupClient& client, server::RECORD_KIND kind,
                              std::vector<std::string>& names) {
    return kind == server::RECORD_KIND::term ? client.get_common_dictionary_list(names)
                                             : client.get_common_tm_database_list(names);
}

}  // namespace

// Keeps the order of common and compares names exactly: common A, B, C with B referenced gives A,
// C. A name that differs in case counts as another one.
std::vector<std::string> reference_candidates(const std::vector<std::string>& common,
                                              const std::vector<std::string>& referenced) {
    std::vector<std::string> candidates;
    for (const std::string& name : common)
        if (std::ranges::find(referenced, name) == referenced.end()) candidates.push_back(name);
    return candidates;
}

std::optional<std::u16string> CReferenceListView::CDataInterface::get_text(const grid::CGridDataSource& source,
                                                                           std::size_t row, std::uint32_t column_id,
                                                                           bool) {
    // get_record gives an untyped pointer, so the cast has to match the element type of the rows.
    // A null record yields no text.
    const auto* name = static_cast<const std::string*>(source.get_record(row));
    if (name == nullptr) return std::nullopt;
    // Rows count from 0 and the shown numbers from 1, so row 0 reads 1. The number is a position
    // and belongs to no name: it shifts when a name above goes.
    if (column_id == number_column) return grid::from_wx(wxString::Format("%zu", row + 1));
    if (column_id == name_column) return grid::from_wx(ui(*name));
    return std::nullopt;
}

CReferenceListView::CReferenceListView(wxWindow* parent) : grid::CGridViewCtrl(parent) {
    add_sections({grid::CHeaderSection(u"序号", number_column, 50),
                  grid::CHeaderSection(u"名称", name_column, 300, grid::SECTION_FILL)});
    const auto proxy = [this] { return std::make_unique<grid::CDataAcessInterfaceProxy>(&data_); };
    set_columns({grid::CGridColumn(number_column, grid::COLUMN_ACTIVE | grid::COLUMN_ALIGN_CENTER, proxy()),
                 grid::CGridColumn(name_column, grid::COLUMN_ACTIVE, proxy())});
    model().set_data_source(&rows_);
}

void CReferenceListView::set_names(std::vector<std::string> names) {
    rows_.rows = std::move(names);
    const std::size_t count = rows_.rows.size();
    // A shorter list may end above the old scroll position: top row 7 with 5 names becomes 4. With
    // no names it becomes 0, since count - 1 would wrap around.
    if (model().top_row() >= count) model().set_top_row(count == 0 ? 0 : count - 1);
    // The old row number may now stand for another name, so the selection is dropped and
    // current_name returns null until a row is picked.
    model().set_current_row(-1, false, true, false);
    refresh_rows();
}

// The pointer leads into rows_ and holds until the next set_names, so a caller that keeps the name
// past that needs a copy.
const std::string* CReferenceListView::current_name() {
    const int row = model().current_row();
    if (row < 0) return nullptr;
    return static_cast<const std::string*>(rows_.get_record(static_cast<std::size_t>(row)));
}

CSelectReferencesDlg::CSelectReferencesDlg(wxWindow* parent, server::RECORD_KIND kind,
                                           std::vector<std::string> candidates, std::size_t limit)
    : wxDialog(parent, wxID_ANY, ui(texts_of(kind).select_title)), kind_(kind), candidates_(std::move(candidates)),
      limit_(limit) {
    choices_ = new wxListCtrl(this, ID_REFERENCE_CHOICES, wxDefaultPosition, FromDIP(wxSize(440, 240)),
                              wxLC_REPORT | wxLC_SINGLE_SEL);
    choices_->EnableCheckBoxes();
    choices_->InsertColumn(0, ui(texts_of(kind).name_column), wxLIST_FORMAT_LEFT, FromDIP(400));
    // The row in the list is the index in candidates_, and on_ok relies on that to turn ticks back
    // into names; sorting the list would break it.
    for (std::size_t i = 0; i < candidates_.size(); ++i) choices_->InsertItem(static_cast<long>(i), ui(candidates_[i]));
    const int gap = FromDIP(8);
    auto* layout = new wxBoxSizer(wxVERTICAL);
    layout->Add(choices_, wxSizerFlags(1).Expand().Border(wxALL, gap));
    layout->Add(widgets::ok_cancel_buttons(*this, true, true), wxSizerFlags().Expand().Border(wxALL, gap));
    SetSizerAndFit(layout);
    CentreOnParent();
    widgets::confirm_on_enter(*this);
    Bind(wxEVT_BUTTON, &CSelectReferencesDlg::on_ok, this, wxID_OK);
}

// More ticks than the list has room for keep the dialog open, so that the user can untick some.
void CSelectReferencesDlg::on_ok(wxCommandEvent&) {
    // A refused OK leaves its names behind, so a new press starts again from the ticks.
    chosen_.clear();
    for (std::size_t i = 0; i < candidates_.size(); ++i)
        if (choices_->IsItemChecked(static_cast<long>(i))) chosen_.push_back(candidates_[i]);
    // limit_ itself is allowed: with room for 3, three ticks pass and four are refused. No ticks
    // pass as well, and offer_candidates handles the empty choice.
    if (chosen_.size() > limit_) return show_error(this, texts_of(kind_).full, texts_of(kind_).add);
    EndModal(wxID_OK);
}

CReferenceSettingsDlg::CReferenceSettingsDlg(wxWindow* parent, server::CProjectGroupClient& client,
                                             server::RECORD_KIND kind, std::vector<std::string> names,
                                             std::shared_ptr<CRequestLatches> latches)
    : wxDialog(parent, wxID_ANY, ui(texts_of(kind).title)), client_(client), kind_(kind),
      request_(*this, std::move(latches)) {
    list_ = new CReferenceListView(this);
    list_->SetMinSize(FromDIP(wxSize(400, 340)));
    list_->set_names(std::move(names));
    auto* layout = new wxBoxSizer(wxVERTICAL);
    layout->Add(list_, wxSizerFlags(1).Expand().Border(wxALL, FromDIP(4)));
    SetSizerAndFit(layout);
    CentreOnParent();
    bind_row_menu(*list_, [this](wxPoint point) { open_menu(point); });
    // The char hook gives the dialog the key before the focused list gets it; on_key skips what it
    // does not handle, so the list still receives those.
    Bind(wxEVT_CHAR_HOOK, &CReferenceSettingsDlg::on_key, this);
}

// The dialog has no buttons: Enter and Escape end it, the menu key opens the list's menu.
void CReferenceSettingsDlg::on_key(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key == WXK_ESCAPE) return EndModal(wxID_CANCEL);
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) return EndModal(wxID_OK);
    if (key == WXK_MENU || (key == WXK_F10 && event.ShiftDown())) return open_menu(keyboard_menu_point(*list_));
    event.Skip();
}

void CReferenceSettingsDlg::open_menu(wxPoint point) {
    // While a request runs the names may be about to change, so no menu opens and no second change
    // starts from it.
    if (busy()) return;
    const REFERENCE_TEXTS& texts = texts_of(kind_);
    const std::string* current = list_->current_name();
    wxMenu menu;
    menu.Append(ID_ADD_REFERENCE, widgets::with_access_key(ui(texts.add), 'A'));
    if (current != nullptr) {
        menu.AppendSeparator();
        menu.Append(ID_REMOVE_REFERENCE, widgets::with_access_key(ui(texts.remove), 'D'));
    }
    const int chosen = choose_menu(*list_, menu, point);
    if (chosen == ID_ADD_REFERENCE) return add_names();
    if (chosen == ID_REMOVE_REFERENCE && current != nullptr) return remove_name(*current);
}

// A full list is refused before the server is asked.
void CReferenceSettingsDlg::add_names() {
    const REFERENCE_TEXTS& texts = texts_of(kind_);
    // Besides sparing a request, this keeps the room worked out in offer_candidates above zero.
    if (list_->names().size() >= max_group_references) return show_error(this, texts.full, texts.add);
    auto common = std::make_shared<std::vector<std::string>>();
    request_.start([&client = client_, kind = kind_, common] { return read_common_names(client, kind, *common); },
                   [this, common](const std::string& error) {
                       if (!error.empty()) return show_error(this, error, texts_of(kind_).add);
                       offer_candidates(*common);
                   });
}

void CReferenceSettingsDlg::offer_candidates(const std::vector<std::string>& common) {
    const REFERENCE_TEXTS& texts = texts_of(kind_);
    std::vector<std::string> candidates = reference_candidates(common, list_->names());
    if (candidates.empty()) return show_error(this, texts.nothing_more, texts.add);
    // The list is below max_group_references here, so the unsigned subtraction does not wrap. If
    // the maximum were 10 with 8 names in the list, at most 2 could be ticked.
    CSelectReferencesDlg select(this, kind_, std::move(candidates), max_group_references - list_->names().size());
    if (select.ShowModal() != wxID_OK || select.chosen().empty()) return;
    // The lambda takes its own copy of the chosen names, because select ends with this method
    // while the worker may still need them.
    change_then_reload(
        [&client = client_, kind = kind_, chosen = select.chosen()] {
            return kind == server::RECORD_KIND::term ? client.add_ref_dict(chosen) : client.add_ref_tm_database(chosen);
        },
        texts.add);
}

// The name comes by value because the caller has it as a pointer into the list's rows, and it has
// to last through the question and into the worker.
void CReferenceSettingsDlg::remove_name(std::string name) {
    const REFERENCE_TEXTS& texts = texts_of(kind_);
    if (ask(this, texts.remove_question, texts.title) != wxID_YES) return;
    change_then_reload(
        [&client = client_, kind = kind_, name = std::move(name)] {
            return kind == server::RECORD_KIND::term ? client.remove_ref_dict(name)
                                                     : client.remove_ref_tm_database(name);
        },
        texts.remove);
}

void CReferenceSettingsDlg::change_then_reload(std::function<std::string()> change, std::string_view caption) {
    auto names = std::make_shared<std::vector<std::string>>();
    // Disabled before the request starts, as the callback enables the list again first thing,
    // whether or not there was an error.
    list_->Disable();
    request_.start(
        [&client = client_, kind = kind_, change = std::move(change), names] {
            // Change and reading back run in order within one request, and after a failed change
            // nothing is read. If either fails, the list keeps the names it had.
            if (std::string error = change(); !error.empty()) return error;
            return read_references(client, kind, *names);
        },
        [this, names, caption](const std::string& error) {
            list_->Enable();
            if (!error.empty()) return show_error(this, error, caption);
            list_->set_names(std::move(*names));
        });
}

bool show_reference_settings(wxWindow& window, CServerRequest& request, server::CProjectGroupClient& client,
                             server::RECORD_KIND kind) {
    auto names = std::make_shared<std::vector<std::string>>();
    // The worker and the callback hold client and window by reference, so both have to outlive the
    // request. The value returned is that of start and says nothing of how the dialog ended.
    return request.start([&client, kind, names] { return read_references(client, kind, *names); },
                         [&window, &client, kind, names, latches = request.latches()](const std::string& error) {
                             if (!error.empty()) return show_error(&window, error, texts_of(kind).open_caption);
                             // The dialog's own request joins the latches of the caller's request,
                             // so a wait on them covers both.
                             CReferenceSettingsDlg dialog(&window, client, kind, std::move(*names), latches);
                             dialog.ShowModal();
                         });
}

}  // namespace qelt::serverview
