#pragma once
// A group term or memory record as the user adds or edits it: source, translation and note. The
// texts are checked before anything is sent, the request runs on a thread of its own, and the
// dialog closes only once the server took the entry.

#include "serverview/server_request.h"

#include "server/group_records.h"
#include "server/group_text_checks.h"

#include <wx/dialog.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class wxTextCtrl;

namespace qelt::server {
class CProjectGroupClient;
}

namespace qelt::serverview {

inline constexpr int ID_ENTRY_SOURCE = 10001;
inline constexpr int ID_ENTRY_TARGET = 10002;
inline constexpr int ID_ENTRY_NOTE = 10003;

// An entry's texts as the dialog shows them, with its key on the server.
struct RECORD_ENTRY {
    server::REMOTE_RECORD_KEY key;
    std::string source;
    std::string target;
    std::string note;
};

class CRecordEntryDlg final : public wxDialog {
public:
    // Without `existing` a new entry; with it, the entry to edit, whose source (terms) or source
    // and translation (memory records) change only when `editable`. The note always may.
    CRecordEntryDlg(wxWindow* parent, server::CProjectGroupClient& client, server::RECORD_KIND kind,
                    std::optional<RECORD_ENTRY> existing, bool editable, std::shared_ptr<CRequestLatches> latches);

    // After OK: the entry's key as the server gave it back; the old key when nothing changed.
    server::REMOTE_RECORD_KEY key() const { return key_; }
    bool busy() const { return request_.busy(); }

private:
    void on_ok(wxCommandEvent& event);
    void add(const std::string& source, const std::string& target, const std::string& note);
    void update(const std::string& source, const std::string& target, const std::string& note);
    void finish(std::shared_ptr<server::REMOTE_RECORD_KEY> key, const std::string& error);
    wxTextCtrl* field_of(server::RECORD_FIELD field) const;

    server::CProjectGroupClient& client_;
    const server::RECORD_KIND kind_;
    const std::optional<RECORD_ENTRY> existing_;
    const bool editable_;
    wxTextCtrl* source_;
    wxTextCtrl* target_;
    wxTextCtrl* note_;
    server::REMOTE_RECORD_KEY key_;
    CServerRequest request_;
};

}  // namespace qelt::serverview
