/*
 * Collects three texts, checks them and hands them to the server, with existing_ deciding
 * throughout between adding and editing. on_ok trims and checks the fields, then calls add or
 * update, which start request_ with copies of the texts and a key shared with the worker. finish
 * runs as the callback: an error is shown and the dialog stays open with what was typed, otherwise
 * the key goes into key_ and the dialog ends. key_ is therefore to be read after wxID_OK.
 */
#include "serverview/record_entry_dialog.h"

#include "grid/message_boxes.h"
#include "grid/wx_text.h"
#include "project/text_file.h"
#include "server/project_group_client.h"
#include "textcore/utf8.h"
#include "widgets/dialog_buttons.h"

#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string_view>

namespace qelt::serverview {

namespace {

// The bit of a term's flags that add tests: 0x81 counts as confirmed, 0x01 does not.
constexpr std::uint16_t term_confirmed_flag = 0x80;

std::string_view caption_of(server::RECORD_KIND kind, bool adding) {
    if (kind == server::RECORD_KIND::term) return adding ? "新建术语" : "修改术语";
    return adding ? "新建记录" : "修改记录";
}

wxString ui(std::string_view text) { return grid::utf8_to_wx(text); }

// Trimming comes before the checks and the comparison in on_ok, so a space added after an
// unchanged text is no change.
std::u16string typed(const wxTextCtrl& field) { return std::u16string(trim_spaces_w(grid::from_wx(field.GetValue()))); }

}  // namespace

// The title is built from existing before existing_ takes it over, since the base class is
// initialised ahead of the members.
CRecordEntryDlg::CRecordEntryDlg(wxWindow* parent, server::CProjectGroupClient& client, server::RECORD_KIND kind,
                                 std::optional<RECORD_ENTRY> existing, bool editable,
                                 std::shared_ptr<CRequestLatches> latches)
    : wxDialog(parent, wxID_ANY, ui(caption_of(kind, !existing))), client_(client), kind_(kind),
      existing_(std::move(existing)), editable_(editable), request_(*this, std::move(latches)) {
    const bool memory = kind == server::RECORD_KIND::memory;
    const long lines = memory ? wxTE_MULTILINE : 0;
    const wxSize text_size = memory ? FromDIP(wxSize(640, 120)) : FromDIP(wxSize(420, -1));
    source_ = new wxTextCtrl(this, ID_ENTRY_SOURCE, wxEmptyString, wxDefaultPosition, text_size, lines);
    target_ = new wxTextCtrl(this, ID_ENTRY_TARGET, wxEmptyString, wxDefaultPosition, text_size, lines);
    note_ = new wxTextCtrl(this, ID_ENTRY_NOTE);
    if (existing_) {
        source_->ChangeValue(ui(existing_->source));
        target_->ChangeValue(ui(existing_->target));
        note_->ChangeValue(ui(existing_->note));
        // A term's source stays locked even when editable_ is set, because update_term takes no
        // source. For a memory record it opens together with the translation.
        source_->SetEditable(memory && editable_);
        target_->SetEditable(editable_);
    }
    auto* fields = new wxFlexGridSizer(2, FromDIP(wxSize(8, 8)));
    fields->AddGrowableCol(1);
    const auto add_row = [&](const char* label, char key, wxTextCtrl* field) {
        fields->Add(new wxStaticText(this, wxID_ANY, widgets::with_access_key(ui(label), key) + ":"),
                    wxSizerFlags().Top().Border(wxTOP, FromDIP(4)));
        fields->Add(field, wxSizerFlags().Expand());
    };
    add_row("原文", 'S', source_);
    add_row("译文", 'T', target_);
    add_row("备注", 'N', note_);
    const int gap = FromDIP(8);
    auto* layout = new wxBoxSizer(wxVERTICAL);
    layout->Add(fields, wxSizerFlags(1).Expand().Border(wxALL, gap));
    layout->Add(new wxStaticLine(this), wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT, gap));
    layout->Add(widgets::ok_cancel_buttons(*this, true, true), wxSizerFlags().Expand().Border(wxALL, gap));
    SetSizerAndFit(layout);
    CentreOnParent();
    widgets::confirm_on_enter(*this);
    // The handler does not skip the event, so the default closing of the dialog does not run, and
    // on_ok or finish decides when it ends.
    Bind(wxEVT_BUTTON, &CRecordEntryDlg::on_ok, this, wxID_OK);
}

wxTextCtrl* CRecordEntryDlg::field_of(server::RECORD_FIELD field) const {
    if (field == server::RECORD_FIELD::source) return source_;
    if (field == server::RECORD_FIELD::target) return target_;
    return note_;
}

// Texts the user may not change are taken as the entry has them, unchecked; a note over 4096
// bytes is refused in both dialogs, as replies would never carry it back whole.
void CRecordEntryDlg::on_ok(wxCommandEvent&) {
    // OK or Enter pressed again while a request runs is dropped, so an entry is not sent twice.
    if (busy()) return;
    const bool adding = !existing_;
    const bool memory = kind_ == server::RECORD_KIND::memory;
    // A new entry has both texts typed. When a term is edited with editable_ set, source_typed is
    // false and target_typed true; without editable_ both are false and the note alone is the
    // user's.
    const bool source_typed = adding || (memory && editable_);
    const bool target_typed = adding || editable_;
    const std::u16string source = typed(*source_);
    const std::u16string target = typed(*target_);
    const std::u16string note = typed(*note_);
    const server::TEXT_REFUSAL refusal =
        server::check_record_texts(kind_, {source, target, note, source_typed, target_typed});
    if (!refusal.message.empty()) {
        show_error(this, refusal.message, caption_of(kind_, adding));
        field_of(refusal.field)->SetFocus();
        return;
    }
    // Texts that were not typed go back byte for byte, without the trimming and conversion the
    // fields bring. existing_ is set wherever one of the flags is false, as adding makes both
    // true.
    const std::string source_text = source_typed ? wide_to_utf8(source) : existing_->source;
    const std::string target_text = target_typed ? wide_to_utf8(target) : existing_->target;
    const std::string note_text = wide_to_utf8(note);
    if (adding) return add(source_text, target_text, note_text);
    // Set ahead of the comparison, because the early end below sends no request and so never
    // reaches finish.
    key_ = existing_->key;
    if (source_text == existing_->source && target_text == existing_->target && note_text == existing_->note)
        return EndModal(wxID_OK);
    update(source_text, target_text, note_text);
}

// The server answers a term it holds already with that entry; a confirmed one is a duplicate.
void CRecordEntryDlg::add(const std::string& source, const std::string& target, const std::string& note) {
    auto key = std::make_shared<server::REMOTE_RECORD_KEY>();
    request_.start(
        [&client = client_, kind = kind_, key, source, target, note] {
            // These are references into the shared key, so what the client writes to id and
            // version is what finish later reads.
            auto& [id, version] = *key;
            if (kind == server::RECORD_KIND::term) {
                if (std::string error = client.add_term(id, version, source, 0, target, note); !error.empty())
                    return error;
                // Looks the entry up under the returned key to tell whether it is confirmed
                // already. If so, the result is an error text and the dialog stays open; finding
                // no record without an error counts as success.
                std::shared_ptr<const server::REMOTE_TERM_RECORD> record;
                if (std::string error = client.find_term(record, id, version); !error.empty()) return error;
                return record && (record->flags & term_confirmed_flag) ? std::string("已有相同的术语。") : std::string();
            }
            if (std::string error = client.add_tm_record(source, target, note, id, version); !error.empty())
                return error;
            std::shared_ptr<const server::REMOTE_TM_RECORD> record;
            if (std::string error = client.find_tm_record(id, version, record); !error.empty()) return error;
            return record && (record->flags & server::memory_transfer_confirmed) ? std::string("已有相同的记录。")
                                                                                 : std::string();
        },
        [this, key](const std::string& error) { finish(key, error); });
}

void CRecordEntryDlg::update(const std::string& source, const std::string& target, const std::string& note) {
    // Starts from the old key, which names the entry to change; finish then takes whatever the
    // call left in it.
    auto key = std::make_shared<server::REMOTE_RECORD_KEY>(existing_->key);
    request_.start(
        [&client = client_, kind = kind_, key, source, target, note] {
            auto& [id, version] = *key;
            return kind == server::RECORD_KIND::term ? client.update_term(id, version, 0, target, note)
                                                     : client.update_tm_record(id, version, source, target, note);
        },
        [this, key](const std::string& error) { finish(key, error); });
}

void CRecordEntryDlg::finish(std::shared_ptr<server::REMOTE_RECORD_KEY> key, const std::string& error) {
    if (!error.empty()) return show_error(this, error, caption_of(kind_, !existing_));
    key_ = *key;
    EndModal(wxID_OK);
}

}  // namespace qelt::serverview
