/*
 * Lists a group's term or memory records in a dialog that filters, confirms, deletes, clears,
 * edits and transfers them. show_group_records reads the members, the user's role and the first
 * list on a worker while the hidden dialog builds itself; whichever side finishes last triggers
 * show_opened, which runs the modal loop. The grid holds only keys of id and version: texts come
 * from the client's caches, and rows that lack their record queue it for a fetch after the paint.
 * Confirming, deleting and clearing send the change and the new reading of the list as one
 * request, and a reload asked meanwhile waits for its end.
 */
#include "serverview/group_records_window.h"

#include "grid/message_boxes.h"
#include "grid/wx_text.h"
#include "server/project_group_client.h"
#include "serverview/reference_lists.h"
#include "serverview/row_menu.h"
#include "widgets/dialog_buttons.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace qelt::serverview {

namespace {

// The ids join header sections, grid columns and the cases of record_text. NUMBER_COLUMN has no
// case there, as get_text answers it from the row alone.
enum RECORD_COLUMN : std::uint32_t {
    NUMBER_COLUMN = 1,
    STATE_COLUMN,
    MEMBER_COLUMN,
    SOURCE_COLUMN,
    TARGET_COLUMN,
    NOTE_COLUMN,
};

// Tested against a term's flags: 0x83 & 0x80 gives 0x80, a confirmed term, and 0x03 & 0x80 gives
// 0, an unconfirmed one. Memory records have a mask of their own, memory_transfer_confirmed.
constexpr std::uint16_t term_confirmed_flag = 0x80;

// The wording that differs between the two kinds, so that the dialog needs one code path for both.
struct WINDOW_TEXTS {
    std::string_view caption;
    std::string_view state_label;  // before the state filter
    std::string_view settings;
    std::string_view confirm;
    std::string_view download;
    std::string_view upload;
    std::string_view new_record;
    std::string_view confirm_question;
    std::string_view remove;  // the menu item and its question's caption
    std::string_view remove_question;
    std::string_view clear;  // the menu item and its questions' caption
    std::string_view clear_question;
    std::string_view clear_warning;
};

// Filled by position. The fields share one type, so swapped strings still compile, and a string
// left out at the end gives an empty text; a new field needs its entry at the same place in both
// tables.
constexpr WINDOW_TEXTS term_texts{"项目组词典",   "术语类别",         "词典设置", "核准术语",
                                  "下载术语",     "上传术语",         "新建术语", "确认核准所选的术语?",
                                  "删除术语",     "确认删除选择的术语?", "清除术语", "确认清除术语?",
                                  "清除术语后将无法恢复，确认清除?"};
constexpr WINDOW_TEXTS memory_texts{"项目组记忆库", "记忆库类别",       "记忆库设置", "核准记忆库",
                                    "下载记忆库",   "上传记忆库",       "新建记录", "确认核准所选的记录?",
                                    "删除记录",     "确认删除选择的记录?", "清除记忆库", "确认清除记忆库?",
                                    "清除记忆库后将无法恢复，确认清除?"};

// Returns a reference to one of the constants, so callers may keep it for as long as they like.
const WINDOW_TEXTS& texts_of(server::RECORD_KIND kind) {
    return kind == server::RECORD_KIND::term ? term_texts : memory_texts;
}

server::UPLOAD_KIND upload_kind(server::RECORD_KIND kind) {
    return kind == server::RECORD_KIND::term ? server::UPLOAD_KIND::terms : server::UPLOAD_KIND::memory;
}

wxString ui(std::string_view text) { return grid::utf8_to_wx(text); }
std::u16string wide(std::string_view text) { return grid::from_wx(ui(text)); }

// Bit 4 of the filter word orders a term list by source text.
std::string list_records(server::CProjectGroupClient& client, server::RECORD_KIND kind,
                         std::vector<server::REMOTE_RECORD_KEY>& keys, const server::RECORD_FILTER& filter,
                         bool order_by_source = false) {
    // The state filter uses 0 to 2, which leaves bit 4 free: state 2 ordered by source sends 2 | 4
    // = 6, otherwise plain 2. A memory list ignores order_by_source. Both kinds stop at
    // max_listed_records.
    return kind == server::RECORD_KIND::term
               ? client.get_dict_record_list(keys, filter.member, filter.state | (order_by_source ? 4 : 0),
                                             max_listed_records)
               : client.get_tm_record_list(keys, filter.member, filter.state, max_listed_records);
}

}  // namespace

std::optional<std::u16string> CGroupRecordListView::CDataInterface::get_text(const grid::CGridDataSource&,
                                                                           std::size_t row, std::uint32_t column_id,
                                                                           bool) {
    // Guards record_text, which indexes the rows without a check of its own.
    if (row >= view_.rows_.rows.size()) return std::nullopt;
    // The number is the position in the list, not a record id: row 0 shows 1. It needs no record,
    // so it is there before the texts come.
    if (column_id == NUMBER_COLUMN) return grid::from_wx(wxString::Format("%zu", row + 1));
    return view_.record_text(row, column_id);
}

CGroupRecordListView::CGroupRecordListView(wxWindow* parent, server::CProjectGroupClient& client,
                                           server::RECORD_KIND kind, std::shared_ptr<CRequestLatches> latches)
    : grid::CGridViewCtrl(parent), client_(client), kind_(kind), fetch_(*this, std::move(latches)) {
    using grid::CHeaderSection;
    // Only a term list can be ordered by the server call, so only its number and source headers
    // are clickable; a memory list passes 0.
    const std::uint32_t orders = kind == server::RECORD_KIND::term ? std::uint32_t{grid::SECTION_CLICKABLE} : 0u;
    add_sections({CHeaderSection(u"序号", NUMBER_COLUMN, 60, orders), CHeaderSection(u"类别", STATE_COLUMN, 60),
                  CHeaderSection(u"成员", MEMBER_COLUMN, 120), CHeaderSection(u"原文", SOURCE_COLUMN, 350, orders),
                  CHeaderSection(u"译文", TARGET_COLUMN, 350),
                  CHeaderSection(u"备注", NOTE_COLUMN, 200, grid::SECTION_FILL)});
    // Each column takes its own proxy, while the proxies share the one data_ of this view.
    const auto proxy = [this] { return std::make_unique<grid::CDataAcessInterfaceProxy>(&data_); };
    const std::uint32_t centred = grid::COLUMN_ACTIVE | grid::COLUMN_ALIGN_CENTER;
    std::vector<grid::CGridColumn> columns;
    for (const std::uint32_t id : {NUMBER_COLUMN, STATE_COLUMN, MEMBER_COLUMN})
        columns.emplace_back(id, centred, proxy());
    // Memory records wrap, each row as tall as its longest text; a row whose record has not come
    // keeps the smallest height.
    const std::uint32_t text_flags =
        kind == server::RECORD_KIND::memory ? grid::COLUMN_ACTIVE | grid::COLUMN_AUTO_HEIGHT : grid::COLUMN_ACTIVE;
    for (const std::uint32_t id : {SOURCE_COLUMN, TARGET_COLUMN, NOTE_COLUMN}) columns.emplace_back(id, text_flags, proxy());
    set_columns(columns);
    // The pair the group was attached with is the project's: its low half the source language.
    const std::uint32_t languages = client.language_pair();
    // For example a pair of 0x08040409 splits into 0x0409 for the source column and 0x0804 for the
    // target column.
    grid::set_language_fonts(*this, SOURCE_COLUMN, static_cast<std::uint16_t>(languages & 0xFFFF), TARGET_COLUMN,
                             static_cast<std::uint16_t>(languages >> 16));
    // The model gets the addresses of the members rows_ and selection_. Code that changes them
    // directly has to follow with refresh_rows or invalidate_body to bring the change to the
    // screen.
    model().set_data_source(&rows_);
    model().set_selection(&selection_);
    header().on_section_click = [this](grid::CHeaderSection* section) {
        if (section == nullptr || !on_order_changed) return;
        // The callback takes 0 for list order and 1 for order by source text; the dialog compares
        // against 1.
        if (section->id == NUMBER_COLUMN) on_order_changed(0);
        if (section->id == SOURCE_COLUMN) on_order_changed(1);
    };
}

// The menu key is tried first, then Enter opens the current row as a double click does. Enter
// without a current row, or without a handler, falls through to the grid with the other keys.
void CGroupRecordListView::handle_key(wxKeyEvent& event) {
    if (open_menu_by_key(*this, event)) return;
    const int key = event.GetKeyCode();
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && model().current_row() >= 0 && activate_row)
        return activate_row(model().current_row());
    grid::CGridViewCtrl::handle_key(event);
}

std::vector<server::REMOTE_RECORD_KEY> CGroupRecordListView::selected_keys() const {
    std::vector<server::REMOTE_RECORD_KEY> keys;
    // The selection holds row numbers, so one past the end of the list is skipped rather than
    // read.
    for (const std::size_t row : selection_.selected)
        if (row < rows_.rows.size()) keys.push_back(rows_.rows[row]);
    return keys;
}

// The confirmed state is not part of a key, so it is looked up in the cache of the list's kind. A
// selected row whose record is not cached counts as not unconfirmed and is dropped.
std::vector<server::REMOTE_RECORD_KEY> CGroupRecordListView::selected_unconfirmed_keys() const {
    std::vector<server::REMOTE_RECORD_KEY> keys;
    for (const server::REMOTE_RECORD_KEY& key : selected_keys()) {
        bool unconfirmed = false;
        if (kind_ == server::RECORD_KIND::term) {
            const auto record = client_.term_cache()->find_record(key.first);
            unconfirmed = record && (record->flags & term_confirmed_flag) == 0;
        } else {
            const auto record = client_.memory_cache()->find_record(key.first);
            unconfirmed = record && (record->flags & server::memory_transfer_confirmed) == 0;
        }
        if (unconfirmed) keys.push_back(key);
    }
    return keys;
}

// Makes a right click act on what lies under it. A click on a selected row keeps the whole
// selection, so the menu serves several rows; a click on another row selects that row alone; a
// click outside the rows (negative) changes nothing.
void CGroupRecordListView::select_for_menu(int row) {
    if (row < 0 || selection_.is_selected(static_cast<std::size_t>(row))) return;
    model().set_current_row(row, false, true, true);
    selection_.select_only(static_cast<std::size_t>(row));
    invalidate_body();
}

void CGroupRecordListView::set_keys(std::vector<server::REMOTE_RECORD_KEY> keys) {
    // A fetch still running belongs to the old rows; take_fetched compares this number with the
    // one captured at its start and drops the answer.
    ++generation_;
    // Queued wants carry row numbers of the old list. A fetch already scheduled finds the queue
    // empty, or filled by the new rows.
    wanted_.clear();
    rows_.rows = std::move(keys);
    // The selection is row numbers too; kept, it would mark unrelated records of the new list.
    selection_.clear();
    const std::size_t count = rows_.rows.size();
    // Keeps the scroll position when it still exists: with top row 25 and 10 new rows it becomes
    // 9, with no rows 0.
    if (model().top_row() >= count) model().set_top_row(count == 0 ? 0 : count - 1);
    model().set_current_row(-1, false, false, false);
    refresh_rows();
}

// The texts a row shows of its record, whichever kind it is.
struct CGroupRecordListView::SHOWN_RECORD {
    // Compared with the version in the row's key to find out whether the cached record is the one
    // listed.
    std::uint32_t version = 0;
    bool confirmed = false;
    std::uint32_t owner = 0;
    // These three point into the cached record and are valid only while the holder filled by
    // shown_record lives.
    const std::string* source = nullptr;
    const std::string* target = nullptr;
    const std::string* note = nullptr;
};

// Brings both record types to one form. `hold` takes shared ownership of the record, so the text
// pointers survive even if the cache lets go of it; the caller keeps `hold` for as long as it uses
// the result. Null when the cache has no record of the id.
std::optional<CGroupRecordListView::SHOWN_RECORD> CGroupRecordListView::shown_record(
    std::uint32_t id, std::shared_ptr<const void>& hold) const {
    if (kind_ == server::RECORD_KIND::term) {
        auto record = client_.term_cache()->find_record(id);
        if (!record) return std::nullopt;
        hold = record;
        // A term names its owner in a field of its own.
        return SHOWN_RECORD{record->version, (record->flags & term_confirmed_flag) != 0, record->creator,
                            &record->source, &record->target, &record->note};
    }
    auto record = client_.memory_cache()->find_record(id);
    if (!record) return std::nullopt;
    hold = record;
    // A memory record carries its owner inside the flags word, next to the confirmed bit, so the
    // mask has to strip the other bits.
    return SHOWN_RECORD{record->version, (record->flags & server::memory_transfer_confirmed) != 0,
                        record->flags & server::memory_transfer_member, &record->source, &record->target,
                        &record->note};
}

// Gives what the entry dialog needs, or null when the row does not exist or its record has not
// come. The version is that of the cached record, not of the row's key, because the texts belong
// to it.
std::optional<CGroupRecordListView::CACHED_ENTRY> CGroupRecordListView::cached_entry(std::size_t row) const {
    if (row >= rows_.rows.size()) return std::nullopt;
    std::shared_ptr<const void> hold;
    const std::optional<SHOWN_RECORD> shown = shown_record(rows_.rows[row].first, hold);
    if (!shown) return std::nullopt;
    return CACHED_ENTRY{{{rows_.rows[row].first, shown->version}, *shown->source, *shown->target, *shown->note},
                        shown->confirmed, shown->owner};
}

// Shows a just stored record without reading the list again. A listed id only takes the new
// version; an unknown one goes to the end, so in a list of 3 rows it becomes row 3 with the number
// 4. Either way it ends up as the sole selected and current row.
void CGroupRecordListView::place_key(const server::REMOTE_RECORD_KEY& key) {
    auto found = std::ranges::find(rows_.rows, key.first, &server::REMOTE_RECORD_KEY::first);
    if (found == rows_.rows.end()) {
        rows_.rows.push_back(key);
        found = rows_.rows.end() - 1;
    } else {
        found->second = key.second;
    }
    const auto row = static_cast<std::size_t>(found - rows_.rows.begin());
    // The grid must know of an appended row before that row is selected and made current.
    refresh_rows();
    selection_.select_only(row);
    model().set_current_row(static_cast<int>(row), false, false, true);
    invalidate_body();
}

void CGroupRecordListView::replace_key(std::size_t row, const server::REMOTE_RECORD_KEY& key) {
    if (row >= rows_.rows.size()) return;
    rows_.rows[row] = key;
    refresh_rows();
}

std::optional<std::u16string> CGroupRecordListView::record_text(std::size_t row, std::uint32_t column_id) {
    const server::REMOTE_RECORD_KEY key = rows_.rows[row];
    std::shared_ptr<const void> hold;
    const std::optional<SHOWN_RECORD> found = shown_record(key.first, hold);
    // A record of another version is asked for again, yet its texts are shown until the new ones
    // come; a missing one leaves the cell without text.
    if (!found || found->version != key.second) want(row, key);
    if (!found) return std::nullopt;
    const SHOWN_RECORD& shown = *found;
    switch (column_id) {
        case STATE_COLUMN: return wide(shown.confirmed ? "已审核" : "未审核");
        case MEMBER_COLUMN: {
            const std::optional<std::string> name = client_.user_display_name(shown.owner);
            // The user may be unknown while the record is there; then just this cell stays without
            // text.
            if (!name) return std::nullopt;
            return wide(*name);
        }
        case SOURCE_COLUMN: return wide(*shown.source);
        case TARGET_COLUMN: return wide(*shown.target);
        case NOTE_COLUMN: return shown.note->empty() ? std::nullopt : std::optional(wide(*shown.note));
        default: return std::nullopt;
    }
}

// Painting never waits: the rows ask after the paint, all at once, and show their texts when the
// records came.
void CGroupRecordListView::want(std::size_t row, const server::REMOTE_RECORD_KEY& key) {
    // Every text column of a row gets here during one paint, so the row is queued once and its
    // further cells return.
    if (std::ranges::any_of(wanted_, [row](const WANTED& wanted) { return wanted.row == row; })) return;
    wanted_.push_back({row, key});
    // One pending call serves all rows queued before it runs.
    if (fetch_scheduled_) return;
    fetch_scheduled_ = true;
    CallAfter([this] { fetch_wanted(); });
}

void CGroupRecordListView::fetch_wanted() {
    // Reset before the early return, or rows painted later could not schedule a fetch any more.
    fetch_scheduled_ = false;
    // While a fetch runs the queue is kept; that fetch's completion calls this method again and
    // sends what has gathered.
    if (wanted_.empty() || fetch_.busy()) return;
    std::vector<WANTED> asked = std::move(wanted_);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly before new rows
    // are queued.
    wanted_.clear();
    std::vector<server::REMOTE_RECORD_KEY> keys;
    for (const WANTED& wanted : asked) keys.push_back(wanted.key);
    // The worker gets copies of the kind and the keys, as the list may change meanwhile. The
    // generation is captured at the start, so that the completion can tell whether set_keys ran in
    // between.
    fetch_.start(
        [&client = client_, kind = kind_, keys] {
            return kind == server::RECORD_KIND::term ? client.fetch_term_records(keys) : client.fetch_tm_records(keys);
        },
        [this, asked, generation = generation_](const std::string& error) {
            if (error.empty()) take_fetched(asked, generation);
            // Runs after a failure as well, so that rows queued in the meantime are not stranded.
            fetch_wanted();
        });
}

// An entry changed on the server since the list was read takes its new version, and leaves the
// selection, so that no command acts on a version the user did not see.
void CGroupRecordListView::take_fetched(const std::vector<WANTED>& asked, std::uint64_t generation) {
    // After set_keys the row numbers in `asked` mean other records.
    if (generation != generation_) return;
    bool arrived = false;
    for (const WANTED& wanted : asked) {
        // place_key and replace_key do not raise the generation, so the row is checked again to
        // hold the id it was asked for.
        if (wanted.row >= rows_.rows.size() || rows_.rows[wanted.row].first != wanted.key.first) continue;
        const std::uint32_t id = wanted.key.first;
        std::uint32_t version = 0;
        if (kind_ == server::RECORD_KIND::term) {
            const auto record = client_.term_cache()->find_record(id);
            if (!record) continue;
            version = record->version;
        } else {
            const auto record = client_.memory_cache()->find_record(id);
            if (!record) continue;
            version = record->version;
        }
        // Noted before the versions are compared, because a record with the expected version also
        // has texts to paint.
        arrived = true;
        if (version == rows_.rows[wanted.row].second) continue;
        // For example a row keyed (7, 3) whose cached record has version 4 becomes (7, 4) and is
        // deselected. With both versions equal, record_text stops asking for it.
        rows_.rows[wanted.row].second = version;
        selection_.set_selected(wanted.row, false);
    }
    // Without this return, records the server does not deliver would loop: a repaint queues them,
    // the fetch brings nothing, and the next repaint queues them again.
    if (!arrived) return;
    // Rows measured while their record was missing are measured again.
    if (kind_ == server::RECORD_KIND::memory)
        refresh_rows();
    else
        invalidate_body();
}

// Builds the frame and the filter row at once and leaves the command buttons and the grid to
// add_commands and add_list, which run later from the event queue. The window stays hidden until
// show_opened.
CGroupRecordsDlg::CGroupRecordsDlg(wxWindow* parent, server::CProjectGroupClient& client, server::RECORD_KIND kind,
                                   std::shared_ptr<CRequestLatches> latches)
    : wxDialog(parent, wxID_ANY, ui(texts_of(kind).caption), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      client_(client), kind_(kind), request_(*this, latches), transfers_(*this, client, upload_kind(kind), latches) {
    // Frozen until it is shown: the list takes its fonts, columns, rows and size one after the
    // other and sets its scroll bars once, when thawed.
    Freeze();
    const WINDOW_TEXTS& texts = texts_of(kind);
    member_filter_ = new wxChoice(this, ID_MEMBER_FILTER);
    state_filter_ = new wxChoice(this, ID_STATE_FILTER);
    // The position of an entry is the state value sent to the server: 0 everything, 1 unconfirmed,
    // 2 confirmed. The order must not change.
    for (const char* state : {"所有", "未审核", "已审核"}) state_filter_->Append(ui(state));
    state_filter_->SetSelection(filter_.state);

    const int gap = FromDIP(8);
    top_row_ = new wxBoxSizer(wxHORIZONTAL);
    top_row_->Add(new wxStaticText(this, wxID_ANY, widgets::with_access_key(ui("项目成员"), 'M') + ":"),
                  wxSizerFlags().CentreVertical().Border(wxRIGHT, gap / 2));
    top_row_->Add(member_filter_, wxSizerFlags().CentreVertical().Border(wxRIGHT, gap));
    top_row_->Add(new wxStaticText(this, wxID_ANY, widgets::with_access_key(ui(texts.state_label), 'S') + ":"),
                  wxSizerFlags().CentreVertical().Border(wxRIGHT, gap / 2));
    top_row_->Add(state_filter_, wxSizerFlags().CentreVertical());
    top_row_->AddStretchSpacer();
    auto* layout = new wxBoxSizer(wxVERTICAL);
    layout->Add(top_row_, wxSizerFlags().Expand().Border(wxALL, gap));
    SetSizer(layout);

    // Bound to the dialog by id: command events travel up from the child, so buttons that
    // add_commands creates later are served too.
    Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { on_member_filter(); }, ID_MEMBER_FILTER);
    Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { on_state_filter(); }, ID_STATE_FILTER);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { show_reference_settings(*this, request_, client_, kind_); },
         ID_REFERENCE_SETTINGS);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { transfers_.download(filter_.member, filter_.state); },
         ID_DOWNLOAD_RECORDS);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { upload(); }, ID_UPLOAD_RECORDS);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { reload_records(); }, ID_RELOAD_RECORDS);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { confirm_selected(); }, ID_CONFIRM_RECORDS);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { new_record(); }, ID_NEW_RECORD);
    // The dialog creates no Cancel button, so Escape is caught here; other keys are skipped on to
    // the focused control.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE) return EndModal(wxID_CANCEL);
        event.Skip();
    });
    // The list comes in the inner call because it must follow the buttons: add_list marks the
    // dialog as built and may go straight on to show it.
    CallAfter([this] {
        add_commands();
        CallAfter([this] { add_list(); });
    });
}

void CGroupRecordsDlg::add_commands() {
    const WINDOW_TEXTS& texts = texts_of(kind_);
    const wxSizerFlags flags = wxSizerFlags().CentreVertical().Border(wxLEFT, FromDIP(4));
    // These two are kept as members because show_opened shows or hides them by the user's role.
    settings_ = new wxButton(this, ID_REFERENCE_SETTINGS, widgets::with_access_key(ui(texts.settings), 'T'));
    confirm_ = new wxButton(this, ID_CONFIRM_RECORDS, widgets::with_access_key(ui(texts.confirm), 'C'));
    top_row_->Add(settings_, flags);
    top_row_->Add(confirm_, flags);
    top_row_->Add(new wxButton(this, ID_DOWNLOAD_RECORDS, widgets::with_access_key(ui(texts.download), 'D')), flags);
    top_row_->Add(new wxButton(this, ID_UPLOAD_RECORDS, widgets::with_access_key(ui(texts.upload), 'U')), flags);
    top_row_->Add(new wxButton(this, ID_NEW_RECORD, widgets::with_access_key(ui(texts.new_record), 'N')), flags);
    top_row_->Add(new wxButton(this, ID_RELOAD_RECORDS, widgets::with_access_key(ui("刷新"), 'R')), flags);
}

void CGroupRecordsDlg::add_list() {
    list_ = new CGroupRecordListView(this, client_, kind_, request_.latches());
    list_->SetId(ID_RECORD_LIST);
    list_->SetMinSize(FromDIP(wxSize(1000, 480)));
    const int gap = FromDIP(8);
    GetSizer()->Add(list_, wxSizerFlags(1).Expand().Border(wxLEFT | wxRIGHT | wxBOTTOM, gap));
    list_->activate_row = [this](int row) { edit_record(row); };
    // The state filter keeps the order a header click chose.
    list_->on_order_changed = [this](int order) {
        // A click that asks for the order already in force does not read the list again.
        if (order_by_source_ == (order == 1)) return;
        order_by_source_ = order == 1;
        reload_records();
    };
    list_->body().Bind(wxEVT_RIGHT_UP, [this](wxMouseEvent& event) {
        list_->body().SetFocus();
        // The row under the pointer is selected first, since the menu's commands act on the
        // selection.
        list_->select_for_menu(list_->model().row_from_point({event.GetX(), event.GetY()}));
        // The event is in coordinates of the grid's body, the menu point in those of the list,
        // hence the way over the screen.
        open_record_menu(list_->ScreenToClient(list_->body().ClientToScreen(event.GetPosition())));
    });
    list_->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& event) {
        const wxPoint at = event.GetPosition();
        // A request from the keyboard carries wxDefaultPosition instead of a point, so one is
        // worked out from the list; a real position is in screen coordinates.
        open_record_menu(at == wxDefaultPosition ? keyboard_menu_point(*list_) : list_->ScreenToClient(at));
    });
    built_ = true;
    if (answered_) show_opened();
}

// Hands the server's answer over. This method and add_list each set their own flag and test the
// other's, so show_opened runs once, in whichever of them comes second.
void CGroupRecordsDlg::open(GROUP_RECORDS_START start) {
    start_ = std::move(start);
    answered_ = true;
    if (built_) show_opened();
}

// Needs both the built controls and the answer in start_. It does not return until the user closes
// the window and then destroys the dialog, so its callers have it as their last statement.
void CGroupRecordsDlg::show_opened() {
    const server::RECORD_WINDOW_RIGHTS rights = server::record_window_rights(start_.current_role);
    fill_member_filter();
    member_filter_->Enable(rights.member_filter_enabled);
    settings_->Show(rights.settings_shown);
    confirm_->Show(rights.confirm_shown);
    list_->set_keys(std::move(start_.keys));
    // Follows the hiding of buttons, so that the smallest size fits the ones that are shown.
    GetSizer()->SetSizeHints(this);
    SetMinSize(GetSize());
    CentreOnParent();
    // Ends the Freeze of the constructor.
    Thaw();
    ShowModal();
    // The dialog was created with new and has no other owner to delete it once the modal loop
    // ends.
    Destroy();
}

// Members whose user record could not be had get no entry; the user's own is chosen at first.
void CGroupRecordsDlg::fill_member_filter() {
    member_filter_->Append(ui("所有成员"));
    // member_of_entry_ runs parallel to the choice, so each Append needs its push_back. With
    // members 12, 15 and 20, of which 15 has no name, it holds 0, 12, 20, and entry 2 stands for
    // user 20. Id 0 means all members.
    member_of_entry_.push_back(0);
    for (const server::CGroupMemberInfo& member : start_.members) {
        const std::optional<std::string> name = client_.user_display_name(member.user_id);
        if (!name) continue;
        member_filter_->Append(ui(*name));
        member_of_entry_.push_back(member.user_id);
    }
    const auto own = std::ranges::find(member_of_entry_, start_.current_user);
    // An unknown current user has id 0, which would match the entry for all members; the test
    // keeps that from counting as found.
    const bool found = start_.current_user != 0 && own != member_of_entry_.end();
    member_filter_->SetSelection(found ? static_cast<int>(own - member_of_entry_.begin()) : 0);
    filter_.member = found ? start_.current_user : 0;
}

void CGroupRecordsDlg::on_member_filter() {
    const int entry = member_filter_->GetSelection();
    // The choice reports a negative index when nothing is selected.
    if (entry < 0) return;
    filter_.member = member_of_entry_[static_cast<std::size_t>(entry)];
    reload_records();
}

void CGroupRecordsDlg::on_state_filter() {
    const int entry = state_filter_->GetSelection();
    if (entry < 0) return;
    filter_.state = static_cast<std::uint8_t>(entry);
    reload_records();
}

// A failed list empties the list; the filters keep their choice.
void CGroupRecordsDlg::reload_records() {
    if (request_.busy()) {
        // Several asks during one request collapse into this flag; the reload that follows uses
        // the filters as they are by then.
        reload_asked_ = true;
        return;
    }
    auto keys = std::make_shared<std::vector<server::REMOTE_RECORD_KEY>>();
    // Filter and order are copied at the start, because the user can change them while the worker
    // runs.
    request_.start(
        [&client = client_, kind = kind_, keys, filter = filter_, order = order_by_source_] {
            return list_records(client, kind, *keys, filter, order);
        },
        [this, keys](const std::string& error) {
            list_->set_keys(error.empty() ? std::move(*keys) : std::vector<server::REMOTE_RECORD_KEY>{});
            if (!error.empty()) show_error(this, error, texts_of(kind_).caption);
            reload_if_asked();
        });
}

// A refused change leaves the list as it was; a list that cannot be read after it empties it.
void CGroupRecordsDlg::change_then_reload(std::function<std::string()> change) {
    auto keys = std::make_shared<std::vector<server::REMOTE_RECORD_KEY>>();
    // The completion gets a single error text for two steps; this tells it whether the change or
    // the reading of the list failed.
    auto refused = std::make_shared<bool>(false);
    request_.start(
        [&client = client_, kind = kind_, keys, refused, filter = filter_, order = order_by_source_,
         change = std::move(change)] {
            if (std::string error = change(); !error.empty()) {
                *refused = true;
                return error;
            }
            // Reached only after the change was accepted, and on the same thread, so the list read
            // here already follows it.
            return list_records(client, kind, *keys, filter, order);
        },
        [this, keys, refused](const std::string& error) {
            if (!*refused) list_->set_keys(error.empty() ? std::move(*keys) : std::vector<server::REMOTE_RECORD_KEY>{});
            if (!error.empty()) show_error(this, error, texts_of(kind_).caption);
            reload_if_asked();
        });
}

void CGroupRecordsDlg::reload_if_asked() {
    if (!reload_asked_) return;
    // Cleared first, since reload_records sets it again when the request is still busy.
    reload_asked_ = false;
    reload_records();
}

// Rows whose entry has not come yet, and confirmed ones, are left out; with none left nothing is asked.
void CGroupRecordsDlg::confirm_selected() {
    if (busy()) return;
    const std::vector<server::REMOTE_RECORD_KEY> keys = list_->selected_unconfirmed_keys();
    if (keys.empty()) return;
    const WINDOW_TEXTS& texts = texts_of(kind_);
    if (ask(this, texts.confirm_question, texts.caption) != wxID_YES) return;
    // The keys are copied into the closure, which runs on the worker after this method has
    // returned.
    change_then_reload([&client = client_, kind = kind_, keys] {
        return kind == server::RECORD_KIND::term ? client.confirm_term(keys) : client.confirm_tm_record(keys);
    });
}

void CGroupRecordsDlg::open_record_menu(wxPoint point) {
    if (busy() || list_->keys().empty()) return;
    // Depends on the filters as well as on the role, so the same user may get the menu for one
    // filter setting and not for another.
    if (!server::record_menu_allowed(start_.current_role, filter_, start_.current_user)) return;
    const WINDOW_TEXTS& texts = texts_of(kind_);
    wxMenu menu;
    // Deleting acts on the selected rows and is offered only with some; clearing acts on the
    // filters and needs no selection.
    if (!list_->selected_rows().empty()) {
        menu.Append(ID_DELETE_RECORDS, widgets::with_access_key(ui(texts.remove), 'D'));
        menu.AppendSeparator();
    }
    menu.Append(ID_CLEAR_RECORDS, widgets::with_access_key(ui(texts.clear), 'L'));
    const int chosen = choose_menu(*list_, menu, point);
    if (chosen == ID_DELETE_RECORDS) return delete_selected();
    if (chosen == ID_CLEAR_RECORDS) return clear_filtered();
}

void CGroupRecordsDlg::delete_selected() {
    const WINDOW_TEXTS& texts = texts_of(kind_);
    if (ask(this, texts.remove_question, texts.remove) != wxID_YES) return;
    // Read after the question, because a fetch that ends while it stands open can deselect rows
    // whose version changed; those are then left alone.
    const std::vector<server::REMOTE_RECORD_KEY> keys = list_->selected_keys();
    if (keys.empty()) return;
    change_then_reload([&client = client_, kind = kind_, keys] {
        return kind == server::RECORD_KIND::term ? client.remove_dict_record(keys) : client.remove_tm_record(keys);
    });
}

// Clearing cannot be undone, so it asks twice.
void CGroupRecordsDlg::clear_filtered() {
    const WINDOW_TEXTS& texts = texts_of(kind_);
    if (ask(this, texts.clear_question, texts.clear) != wxID_YES) return;
    if (ask(this, texts.clear_warning, texts.clear) != wxID_YES) return;
    // Sends the filters, not the listed keys, so it is not bound to the rows in the list, which
    // max_listed_records limits. Member 0 and state 0 stand for all.
    change_then_reload([&client = client_, kind = kind_, filter = filter_] {
        return kind == server::RECORD_KIND::term ? client.clear_dict_record(filter.member, filter.state)
                                                 : client.clear_tm_record(filter.member, filter.state);
    });
}

void CGroupRecordsDlg::new_record() {
    if (busy()) return;
    CRecordEntryDlg entry(this, client_, kind_, std::nullopt, true, request_.latches());
    // The stored record goes into the list at once, without another reading from the server.
    if (entry.ShowModal() == wxID_OK) list_->place_key(entry.key());
}

// A double click opens the row only when it is the one selected row; who may change the texts
// follows the entry's state and owner.
void CGroupRecordsDlg::edit_record(int row) {
    if (busy() || row < 0 || list_->selected_rows() != std::vector<std::size_t>{static_cast<std::size_t>(row)}) return;
    const auto cached = list_->cached_entry(static_cast<std::size_t>(row));
    // A row whose texts have not come yet does not open.
    if (!cached) return;
    const bool editable = server::record_text_editable(server::role_can_confirm(start_.current_role),
                                                       cached->confirmed, cached->owner, start_.current_user);
    CRecordEntryDlg entry(this, client_, kind_, cached->entry, editable, request_.latches());
    // An unchanged key leaves the row as it is; otherwise the row takes the new one, and
    // record_text looks the texts up by it.
    if (entry.ShowModal() == wxID_OK && entry.key() != cached->entry.key)
        list_->replace_key(static_cast<std::size_t>(row), entry.key());
}

void CGroupRecordsDlg::upload() {
    const std::uint32_t pair = client_.language_pair();
    // Low half source, high half target, as for the list's fonts. The closure resolves a user name
    // to an id through the client, which therefore must outlive the transfer.
    server::UPLOAD_CONTEXT context{static_cast<std::uint16_t>(pair & 0xFFFF), static_cast<std::uint16_t>(pair >> 16),
                                  start_.current_user, server::role_can_confirm(start_.current_role),
                                  [&client = client_](std::string_view name) { return client.find_user_id(name); }};
    transfers_.upload(context, [this] { reload_records(); });
}

// Starts the reading and builds the dialog side by side. False, with no dialog built, when the
// request could not start.
bool show_group_records(wxWindow& window, CServerRequest& request, server::CProjectGroupClient& client,
                        server::RECORD_KIND kind) {
    auto start = std::make_shared<GROUP_RECORDS_START>();
    // The main window takes the hidden window along when it closes first.
    auto dialog = std::make_shared<wxWeakRef<CGroupRecordsDlg>>();
    const bool started = request.start(
        [&client, kind, start] {
            if (std::string error = client.get_group_members(start->members); !error.empty()) return error;
            start->current_user = client.get_current_user_id();
            std::vector<std::uint32_t> ids;
            for (const server::CGroupMemberInfo& member : start->members) {
                ids.push_back(member.user_id);
                // The user's role is taken from their own entry among the members; without one the
                // record's initial role stays.
                if (member.user_id == start->current_user) start->current_role = member.role;
            }
            if (std::string error = client.fetch_user_infos(ids); !error.empty()) return error;
            // The first list is the user's own unconfirmed records, state 1. The dialog's filter
            // has to start with the same state, as show_opened shows these keys without reading
            // them again.
            return list_records(client, kind, start->keys, {start->current_user, 1});
        },
        [&window, kind, start, dialog](const std::string& error) {
            CGroupRecordsDlg* const hidden = dialog->get();
            // The hidden dialog went away with its parent, so there is no window left to show
            // anything over.
            if (hidden == nullptr) return;
            // Returns only after the user has closed the dialog, which has then destroyed itself.
            if (error.empty()) return hidden->open(std::move(*start));
            hidden->Destroy();
            show_error(&window, error, texts_of(kind).caption);
        });
    // The completion finds the dialog through the shared weak reference, so it must be set here
    // before that completion runs.
    if (started) *dialog = new CGroupRecordsDlg(&window, client, kind, request.latches());
    return started;
}

}  // namespace qelt::serverview
