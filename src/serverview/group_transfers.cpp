/*
 * Runs both directions of a transfer for one kind of record, terms or translation memory, as kind_
 * says. A download first counts on the request's thread, then download_counted goes on in the
 * callback, picks the file and fetches blocks under a progress window. An upload turns the kind
 * into a record type, reads the file into one CUploadRecords, may mark it confirmed, and sends it
 * through the send_chunk overload for that type. Errors travel as strings, where empty means
 * success, and a failure ends the path once it has been shown.
 */
#include "serverview/group_transfers.h"

#include "grid/file_dialogs.h"
#include "grid/message_boxes.h"
#include "grid/wx_text.h"
#include "server/group_transfer.h"
#include "server/project_group_client.h"
#include "widgets/dialog_buttons.h"
#include "widgets/progress_dialog.h"

#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statline.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qelt::serverview {

namespace {

// The views point at string literals, so they stay valid however long they are held. Captions and
// labels are UTF-8 and pass through ui or wide; the filter, patterns and extension are UTF-16, as
// the file request takes them.
struct TRANSFER_TEXTS {
    std::string_view download_caption;
    std::string_view nothing_to_download;
    std::u16string_view upload_filter;
    std::u16string_view upload_patterns;
    std::u16string_view own_extension;
    std::string_view upload_unconfirmed;
    std::string_view upload_confirmed;
};

constexpr TRANSFER_TEXTS term_texts{"下载术语",        "没有可下载的术语。", u"所有文件(*.qpd;*.csv)", u"*.qpd;*.csv",
                                    u"qpd",            "上传为未审核术语",   "上传为已审核术语"};
constexpr TRANSFER_TEXTS memory_texts{"下载记忆库",       "没有可下载的记忆库。", u"所有文件(*.qpm;*.csv)", u"*.qpm;*.csv",
                                      u"qpm",             "上传为未审核记忆库",   "上传为已审核记忆库"};

const TRANSFER_TEXTS& texts_of(server::UPLOAD_KIND kind) {
    return kind == server::UPLOAD_KIND::terms ? term_texts : memory_texts;
}

wxString ui(std::string_view text) { return grid::utf8_to_wx(text); }
std::u16string wide(std::string_view text) { return grid::from_wx(ui(text)); }

// The unnamed records argument serves just to pick the overload, so upload_records_of needs no
// test of the kind. A new record type needs an overload here.
server::CHUNK_WAIT send_chunk(server::CProjectGroupClient& client,
                              const server::CUploadRecords<server::TERM_TRANSFER_RECORD>&, std::string_view chunk) {
    return client.upload_term_later(chunk);
}
server::CHUNK_WAIT send_chunk(server::CProjectGroupClient& client,
                              const server::CUploadRecords<server::TM_TRANSFER_RECORD>&, std::string_view chunk) {
    return client.upload_tm_record_later(chunk);
}

}  // namespace

CUploadSettingsDlg::CUploadSettingsDlg(wxWindow* parent, server::UPLOAD_KIND kind)
    : wxDialog(parent, wxID_ANY, ui(server::upload_texts(kind).caption)) {
    const TRANSFER_TEXTS& texts = texts_of(kind);
    // wxRB_GROUP starts a group here and the next button, made without it, joins it, so choosing
    // one clears the other. The order of creation matters.
    auto* unconfirmed = new wxRadioButton(this, ID_UPLOAD_UNCONFIRMED,
                                          widgets::with_access_key(ui(texts.upload_unconfirmed), 'U'),
                                          wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    confirmed_ = new wxRadioButton(this, ID_UPLOAD_CONFIRMED, widgets::with_access_key(ui(texts.upload_confirmed), 'C'));
    unconfirmed->SetValue(true);
    const int gap = FromDIP(8);
    auto* layout = new wxBoxSizer(wxVERTICAL);
    layout->Add(unconfirmed, wxSizerFlags().Border(wxLEFT | wxRIGHT | wxTOP, gap));
    layout->Add(confirmed_, wxSizerFlags().Border(wxALL, gap));
    layout->Add(new wxStaticLine(this), wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT, gap));
    layout->Add(widgets::ok_cancel_buttons(*this, true, true), wxSizerFlags().Expand().Border(wxALL, gap));
    SetSizerAndFit(layout);
    CentreOnParent();
    widgets::confirm_on_enter(*this);
}

bool CUploadSettingsDlg::upload_confirmed() const { return confirmed_->GetValue(); }

CGroupTransfers::CGroupTransfers(wxWindow& window, server::CProjectGroupClient& client, server::UPLOAD_KIND kind,
                                 std::shared_ptr<CRequestLatches> latches)
    : window_(window), client_(client), kind_(kind), count_request_(window, std::move(latches)) {}

bool CGroupTransfers::download(std::uint32_t member_filter, std::uint8_t state_filter) {
    // The worker writes the count and the callback reads it after download has returned, so it
    // lives on the heap and both lambdas share it.
    auto count = std::make_shared<std::uint32_t>(0);
    const bool terms = kind_ == server::UPLOAD_KIND::terms;
    return count_request_.start(
        [&client = client_, count, terms, member_filter, state_filter] {
            return terms ? client.get_term_statistic(*count, member_filter, state_filter)
                         : client.get_tm_statistic(*count, member_filter, state_filter);
        },
        [this, count, member_filter, state_filter](const std::string& error) {
            if (!error.empty()) return show_error(&window_, error, texts_of(kind_).download_caption);
            download_counted(*count, member_filter, state_filter);
        });
}

// The file is written through a temporary file renamed at the end, so a download that fails or is
// stopped leaves the finished blocks and never half a line.
void CGroupTransfers::download_counted(std::uint32_t count, std::uint32_t member_filter, std::uint8_t state_filter) {
    const TRANSFER_TEXTS& texts = texts_of(kind_);
    // Zero is refused before the file dialog, so the user is not asked to name a file for nothing.
    if (count == 0) return show_error(&window_, texts.nothing_to_download, texts.download_caption);
    std::filesystem::path file;
    if (!grid::show_save_file_dialog(grid::file_request({{u"csv文件(*.csv)", u"*.csv"}}, u"csv", texts.download_caption),
                                     file))
        return;
    const bool terms = kind_ == server::UPLOAD_KIND::terms;
    // The fetchers are given just the two low bits of the filter, so 6 goes on as 2.
    const std::uint8_t state = state_filter & 3;
    std::string error;
    // The task writes error through a reference, so this relies on run_with_progress returning
    // after the task has ended. Its result is not looked at: error alone decides whether a message
    // shows.
    widgets::run_with_progress(&window_, wide(texts.download_caption), [&](CTaskProgress& progress) {
        progress.set_total(count);
        const server::FETCH_BLOCK fetch = terms ? server::term_block_fetcher(client_, member_filter, state)
                                                : server::memory_block_fetcher(client_, member_filter, state);
        error = server::download_to_csv(file, fetch, terms ? server::term_download_texts : server::memory_download_texts,
                                        progress);
    });
    if (!error.empty()) show_error(&window_, error, texts.download_caption);
}

void CGroupTransfers::upload(const server::UPLOAD_CONTEXT& context, const std::function<void()>& done) {
    // The kind is known at run time but the template needs its record type at compile time, so the
    // choice is made here.
    if (kind_ == server::UPLOAD_KIND::terms) return upload_records_of<server::TERM_TRANSFER_RECORD>(context, done);
    upload_records_of<server::TM_TRANSFER_RECORD>(context, done);
}

// Reading a big file is a task as well, so the window keeps painting while it is read.
template <typename Record>
void CGroupTransfers::upload_records_of(const server::UPLOAD_CONTEXT& context, const std::function<void()>& done) {
    const TRANSFER_TEXTS& texts = texts_of(kind_);
    const server::UPLOAD_TEXTS& upload_texts = server::upload_texts(kind_);
    std::filesystem::path file;
    if (!grid::show_open_file_dialog(
            grid::file_request({{std::u16string(texts.upload_filter), std::u16string(texts.upload_patterns)}},
                               std::u16string(texts.own_extension), upload_texts.caption),
            file))
        return;
    if (file.string().find('.') == std::string::npos) return;
    const std::u16string caption = wide(upload_texts.caption);
    // One set of records serves all the steps: the first task fills it, mark_confirmed may change
    // it, and the second task sends it.
    server::CUploadRecords<Record> records;
    server::UPLOAD_FILE read;
    // A read that did not end with wxID_OK leaves without a message and before anything is sent,
    // so a set filled in part does not go up.
    if (widgets::run_with_progress(&window_, caption, [&](CTaskProgress&) {
            read = server::read_upload_file(file, context, records);
        }) != wxID_OK)
        return;
    if (!read.error.empty()) return show_error(&window_, read.error, upload_texts.caption);
    if (records.empty()) return show_error(&window_, upload_texts.nothing_to_upload, upload_texts.caption);
    // Both must hold: the file has to call for the question and the context has to allow
    // confirming. Otherwise the records go up as they were read.
    if (read.ask_confirmation && context.can_confirm) {
        CUploadSettingsDlg settings(&window_, kind_);
        if (settings.ShowModal() != wxID_OK) return;
        if (settings.upload_confirmed()) records.mark_confirmed();
    }
    std::string error;
    widgets::run_with_progress(&window_, caption, [&](CTaskProgress& progress) {
        error = server::upload_records(
            records, [&](std::string_view chunk) { return send_chunk(client_, records, chunk); }, progress);
    });
    if (!error.empty()) return show_error(&window_, error, upload_texts.caption);
    // done may be an empty function, and calling one would throw std::bad_function_call.
    if (done) done();
}

}  // namespace qelt::serverview
