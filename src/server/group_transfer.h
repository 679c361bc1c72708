#pragma once
// Moving a group's term base or memory to and from the user's files: the CSV lines of a download,
// the chunks of an upload, and the two task loops that run them block by block under a progress
// window and stop between blocks when asked.

#include "server/group_records.h"
#include "server/upload_records.h"

#include "base/task_runner.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qelt::server {

class CProjectGroupClient;

inline constexpr std::uint16_t term_download_block = 100;
inline constexpr std::uint16_t memory_download_block = 20;
inline constexpr std::size_t term_upload_chunk = 100;
inline constexpr std::size_t memory_upload_chunk = 20;

inline constexpr std::string_view csv_byte_order_mark = "\xEF\xBB\xBF";

// The account name of a record's member, none when the group client does not know the user.
using MEMBER_NAME = std::function<std::optional<std::string>(std::uint32_t user_id)>;

// One line per record: source, target, note, kind, confirmed ("1" or "0"), member name, then CR
// LF. Texts go in byte for byte, quoted where they hold a quote, a comma or a line break, so a
// line break inside a text stays as it was and the file reads back whole.
void append_csv_lines(std::string& out, const std::vector<TERM_TRANSFER_RECORD>& records, const MEMBER_NAME& name_of);
void append_csv_lines(std::string& out, const std::vector<TM_TRANSFER_RECORD>& records, const MEMBER_NAME& name_of);

// An upload chunk: u16 count, then records [first, first + count) as the group server takes them.
std::string upload_chunk(const std::vector<TERM_TRANSFER_RECORD>& records, std::size_t first, std::size_t count);
std::string upload_chunk(const std::vector<TM_TRANSFER_RECORD>& records, std::size_t first, std::size_t count);

// Waits for the answer to a chunk sent: empty, or the refusal.
using CHUNK_WAIT = std::function<std::string()>;
// Sends one chunk now.
using SEND_CHUNK = std::function<CHUNK_WAIT(std::string_view chunk)>;
// Sends the records in chunks, moving the progress position past each chunk that went; stops at
// the first refusal (its text is the result) or, between chunks, when a stop is asked. What
// earlier chunks sent stays on the server. The next chunk is made while the last one travels.
std::string upload_records(CUploadRecords<TERM_TRANSFER_RECORD>& records, const SEND_CHUNK& send,
                           CTaskProgress& progress);
std::string upload_records(CUploadRecords<TM_TRANSFER_RECORD>& records, const SEND_CHUNK& send,
                           CTaskProgress& progress);
std::string upload_records(const std::vector<TERM_TRANSFER_RECORD>& records, const SEND_CHUNK& send,
                           CTaskProgress& progress);
std::string upload_records(const std::vector<TM_TRANSFER_RECORD>& records, const SEND_CHUNK& send,
                           CTaskProgress& progress);

// One block of a download as it came: the number of its records and what appends their CSV
// lines, or the failure text.
struct DOWNLOAD_BLOCK {
    std::string failure;
    std::size_t count = 0;
    std::function<void(std::string& lines)> append_lines;
};
// Waits for a block asked for; not calling it drops the block.
using BLOCK_WAIT = std::function<DOWNLOAD_BLOCK()>;
// Asks for the next block. The download asks while it writes the last one, so the round trip
// runs meanwhile; the next one is asked for only once that block came.
using FETCH_BLOCK = std::function<BLOCK_WAIT()>;
// The block fetches of a download through the group client, for the filter of the window.
FETCH_BLOCK term_block_fetcher(CProjectGroupClient& client, std::uint32_t member_filter, std::uint8_t state_filter);
FETCH_BLOCK memory_block_fetcher(CProjectGroupClient& client, std::uint32_t member_filter, std::uint8_t state_filter);

struct DOWNLOAD_TEXTS {
    std::string_view create_failed;  // "建立术语文件出错。"
    std::string_view save_failed;    // "保存术语文件出错。"
};
inline constexpr DOWNLOAD_TEXTS term_download_texts{"建立术语文件出错。", "保存术语文件出错。"};
inline constexpr DOWNLOAD_TEXTS memory_download_texts{"建立记忆库文件出错。", "保存记忆库文件出错。"};

// The download task: blocks until an empty one, a failure or a stop, then the file through a
// temporary file and a rename, holding every finished block also after a failure or a stop. At a
// stop the block waited for is still written, the one asked for while writing is left out, and
// nothing more is asked. The failure of a block comes first, then the failure to write.
std::string download_to_csv(const std::filesystem::path& file, const FETCH_BLOCK& fetch, const DOWNLOAD_TEXTS& texts,
                            CTaskProgress& progress);

}  // namespace qelt::server
