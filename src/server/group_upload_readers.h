#pragma once
// Reading the user's file for an upload to the group: the program's own dictionary (".qpd") or
// memory (".qpm") file, or a CSV file as a download writes it, into transfer records. Every
// record over the limits is left out, so each text fits the chunk's 16-bit lengths.

#include "server/group_records.h"
#include "server/upload_records.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qelt::server {

inline constexpr std::size_t max_upload_term_text = 4096;
inline constexpr std::size_t max_upload_memory_text = 0x3000;
inline constexpr std::size_t max_upload_memory_note = 4096;

// Who uploads, into which project.
struct UPLOAD_CONTEXT {
    std::uint16_t source_language = 0;
    std::uint16_t target_language = 0;
    std::uint32_t current_user = 0;
    bool can_confirm = false;
    // The id of a group user by account name, 0 when the client does not know it.
    std::function<std::uint32_t(std::string_view name)> find_user_id;
};

enum class UPLOAD_KIND { terms, memory };

// The texts of each kind's messages.
struct UPLOAD_TEXTS {
    std::string_view caption;
    std::string_view open_failed;
    std::string_view wrong_file;
    std::string_view wrong_languages;
    std::string_view nothing_to_upload;
};
const UPLOAD_TEXTS& upload_texts(UPLOAD_KIND kind);

// A ".qpd" image: the term entries (flag bit 15) in the file's order, credited to the current
// user and unconfirmed. Empty, or why the file is refused.
std::string read_dictionary_upload(std::string_view image, const UPLOAD_CONTEXT& context,
                                   std::vector<TERM_TRANSFER_RECORD>& records);
// A ".qpm" image: every record, credited to the current user and unconfirmed; a memory of the
// project's pair reversed has its sides exchanged. The records are counted now and built while they
// are taken; `image_owner` keeps the image's bytes for as long as they are.
std::string read_memory_upload(std::string_view image, std::shared_ptr<const void> image_owner,
                               const UPLOAD_CONTEXT& context, CUploadRecords<TM_TRANSFER_RECORD>& records);

// CSV text (a leading byte-order mark is skipped): source, target, note, kind, confirmed, member.
// Records may span lines inside quotes. Lines with fewer than two fields or an empty source or
// target are left out; the confirmed and member columns count only for users who may confirm.
void read_term_csv_upload(std::string_view text, const UPLOAD_CONTEXT& context,
                          std::vector<TERM_TRANSFER_RECORD>& records);
void read_memory_csv_upload(std::string_view text, const UPLOAD_CONTEXT& context,
                            std::vector<TM_TRANSFER_RECORD>& records);

// What reading the chosen file gave.
struct UPLOAD_FILE {
    std::string error;  // shown under the kind's caption; empty otherwise
    // Own-format files ask users who may confirm whether the records go up confirmed.
    bool ask_confirmation = false;
};
// Reads the file by its extension (".qpd" or ".qpm" for the kind, ".csv"; any other gives no
// records). No records and no error: the caller says there is nothing to upload.
UPLOAD_FILE read_upload_file(const std::filesystem::path& file, const UPLOAD_CONTEXT& context,
                             CUploadRecords<TERM_TRANSFER_RECORD>& records);
UPLOAD_FILE read_upload_file(const std::filesystem::path& file, const UPLOAD_CONTEXT& context,
                             CUploadRecords<TM_TRANSFER_RECORD>& records);

}  // namespace qelt::server
