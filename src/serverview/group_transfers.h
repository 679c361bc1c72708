#pragma once
// Moving a group's term base or memory to and from the user's files, as the group window asks:
// the count comes from the server on a thread of its own, the download and the upload run as
// tasks under the progress window, and each failure shows with the command's caption.

#include "serverview/server_request.h"

#include "server/group_upload_readers.h"

#include <wx/dialog.h>

#include <cstdint>
#include <functional>

class wxRadioButton;

namespace qelt::server {
class CProjectGroupClient;
}

namespace qelt::serverview {

inline constexpr int ID_UPLOAD_UNCONFIRMED = 10001;
inline constexpr int ID_UPLOAD_CONFIRMED = 10002;

// Asks a member who may confirm whether the records of the program's own file go up confirmed;
// unconfirmed is chosen at first.
class CUploadSettingsDlg final : public wxDialog {
public:
    CUploadSettingsDlg(wxWindow* parent, server::UPLOAD_KIND kind);
    bool upload_confirmed() const;

private:
    wxRadioButton* confirmed_;
};

class CGroupTransfers {
public:
    // The count's request joins `latches`, which the window waits for before its client goes.
    CGroupTransfers(wxWindow& window, server::CProjectGroupClient& client, server::UPLOAD_KIND kind,
                    std::shared_ptr<CRequestLatches> latches = std::make_shared<CRequestLatches>());

    // Counts what the filters select on a thread of its own; when there is something, asks for the
    // CSV file and downloads into it under a progress window. False while a count still runs.
    bool download(std::uint32_t member_filter, std::uint8_t state_filter);
    // Asks for a file, reads it and sends its records in chunks under progress windows. `done` runs
    // when the upload ended without a failure (also after a stop), so the window shows what the
    // server holds now.
    void upload(const server::UPLOAD_CONTEXT& context, const std::function<void()>& done);
    bool busy() const { return count_request_.busy(); }

private:
    void download_counted(std::uint32_t count, std::uint32_t member_filter, std::uint8_t state_filter);
    template <typename Record>
    void upload_records_of(const server::UPLOAD_CONTEXT& context, const std::function<void()>& done);

    wxWindow& window_;
    server::CProjectGroupClient& client_;
    const server::UPLOAD_KIND kind_;
    CServerRequest count_request_;
};

}  // namespace qelt::serverview
