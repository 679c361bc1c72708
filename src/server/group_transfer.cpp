/*
 * Moves group records between the client and CSV text or upload chunks, always keeping one step of
 * local work running beside one request on the way. Uploads all pass through upload_in_chunks,
 * which differs only in where the next chunk comes from: a vector held whole or a source that
 * hands records out. Downloads pair a fetcher, which keeps the cursor between blocks, with
 * download_to_csv, which gathers the lines in memory and writes the file once at the end. Both
 * loops finish waiting for one answer before they send the request after the next.
 */
#include "server/group_transfer.h"

#include "server/project_group_client.h"

#include "base/binary_io.h"
#include "office/csv.h"
#include "platform/file_descriptor.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace qelt::server {

namespace {

// The common shape of a term and a memory record for the CSV writer. Its texts are views into the
// record, which must outlive it.
struct CSV_LINE {
    std::string_view source;
    std::string_view target;
    std::string_view note;
    unsigned kind = 0;
    bool confirmed = false;
    std::uint32_t member = 0;
};

// An unconfirmed record "a", "b" with no note, kind 0 and member "li" becomes a,b,,0,0,li. Without
// a member name the line ends after the comma, so the sixth field is still there, only empty.
void append_csv_line(std::string& out, const CSV_LINE& line, const std::optional<std::string>& member_name) {
    for (const std::string_view text : {line.source, line.target, line.note}) {
        append_csv_field(out, text);
        out += ',';
    }
    // Sixteen characters hold any 32-bit number, so the conversion cannot run out of room and its
    // error code is not looked at.
    char kind[16];
    out.append(kind, std::to_chars(kind, kind + sizeof kind, line.kind).ptr);
    out += line.confirmed ? ",1," : ",0,";
    if (member_name) append_csv_field(out, *member_name);
    out += "\r\n";
}

CSV_LINE line_of(const TERM_TRANSFER_RECORD& record) {
    return {record.source, record.target, record.note, static_cast<unsigned>(record.flags & term_transfer_kind),
            (record.flags & term_transfer_confirmed) != 0, record.creator};
}

// A memory record has no kind, so its column is 0; the member and the confirmed mark share the
// flags word and are taken apart by their masks.
CSV_LINE line_of(const TM_TRANSFER_RECORD& record) {
    return {record.source, record.target, record.note, 0, (record.flags & memory_transfer_confirmed) != 0,
            record.flags & memory_transfer_member};
}

// The records of a block mostly share their member, so a name is looked up only when it changes.
template <typename Record>
void append_lines(std::string& out, const std::vector<Record>& records, const MEMBER_NAME& name_of) {
    // Starts empty rather than at 0, so the first record always causes a lookup, even when its
    // member is 0.
    std::optional<std::uint32_t> named;
    std::optional<std::string> name;
    for (const Record& record : records) {
        const CSV_LINE line = line_of(record);
        if (named != line.member) {
            name = name_of(line.member);
            named = line.member;
        }
        append_csv_line(out, line, name);
    }
}

// The length is a byte count in 16 bits, so callers must keep each text within 65535 bytes.
void append_short_text(std::string& out, std::string_view text) {
    append_u16(out, static_cast<std::uint16_t>(text.size()));
    out += text;
}

void append_texts(std::string& out, const auto& record) {
    append_short_text(out, record.source);
    append_short_text(out, record.target);
    append_short_text(out, record.note);
}

// The bytes of the chunk after the first `done` records, and how many records it holds: none at the
// end.
using NEXT_CHUNK = std::function<std::string(std::size_t done, std::size_t& count)>;

// With 250 records in chunks of 100, the second chunk is built while the first is on its way, and
// the position goes 100, 200, 250. After the last chunk no other is made, the count stays 0 and
// the loop ends. A total of 0 sends nothing.
std::string upload_in_chunks(std::size_t total, const NEXT_CHUNK& next_chunk, const SEND_CHUNK& send,
                             CTaskProgress& progress) {
    progress.set_total(total);
    std::size_t done = 0;
    std::size_t count = 0;
    std::string chunk;
    if (total > 0) chunk = next_chunk(0, count);
    while (count > 0 && !progress.stop_requested()) {
        const CHUNK_WAIT sent = send(chunk);
        std::size_t next_count = 0;
        // Built in a string of its own: the bytes handed to send must stay unchanged until its
        // answer is in.
        std::string next;
        if (done + count < total) next = next_chunk(done + count, next_count);
        // The position moves only after this answer, so it counts accepted records alone. A stop
        // asked meanwhile is seen at the head of the loop, after the chunk under way has been
        // counted; the chunk already built is then dropped.
        if (std::string refusal = sent(); !refusal.empty()) return refusal;
        done += count;
        progress.set_position(done);
        chunk = std::move(next);
        count = next_count;
    }
    return {};
}

template <typename Record>
std::string upload_held(const std::vector<Record>& records, std::size_t chunk_size, const SEND_CHUNK& send,
                        CTaskProgress& progress) {
    // The subtraction cannot wrap, because the loop asks for a chunk only while `done` is below
    // the total.
    const NEXT_CHUNK next_chunk = [&records, chunk_size](std::size_t done, std::size_t& count) {
        count = std::min(chunk_size, records.size() - done);
        return upload_chunk(records, done, count);
    };
    return upload_in_chunks(records.size(), next_chunk, send, progress);
}

// The source keeps its own place, so the `done` argument is ignored and each chunk must be asked
// for once, in order. One vector serves all chunks: its records are already turned into bytes when
// the next take overwrites them. A source that runs dry early gives a count of 0, which ends the
// upload.
template <typename Record>
std::string upload_taken(CUploadRecords<Record>& records, std::size_t chunk_size, const SEND_CHUNK& send,
                         CTaskProgress& progress) {
    std::vector<Record> chunk;
    const NEXT_CHUNK next_chunk = [&records, &chunk, chunk_size](std::size_t, std::size_t& count) {
        records.take(chunk, chunk_size);
        count = chunk.size();
        return upload_chunk(chunk, 0, count);
    };
    return upload_in_chunks(records.size(), next_chunk, send, progress);
}

}  // namespace

void append_csv_lines(std::string& out, const std::vector<TERM_TRANSFER_RECORD>& records, const MEMBER_NAME& name_of) {
    append_lines(out, records, name_of);
}

void append_csv_lines(std::string& out, const std::vector<TM_TRANSFER_RECORD>& records, const MEMBER_NAME& name_of) {
    append_lines(out, records, name_of);
}

std::string upload_chunk(const std::vector<TERM_TRANSFER_RECORD>& records, std::size_t first, std::size_t count) {
    std::string chunk;
    append_u16(chunk, static_cast<std::uint16_t>(count));
    for (std::size_t i = first; i < first + count; ++i) {
        append_u16(chunk, records[i].flags);
        append_u32(chunk, records[i].creator);
        append_texts(chunk, records[i]);
    }
    return chunk;
}

// Unlike a term, a memory record has no separate creator field: the member travels inside the
// 32-bit flags.
std::string upload_chunk(const std::vector<TM_TRANSFER_RECORD>& records, std::size_t first, std::size_t count) {
    std::string chunk;
    append_u16(chunk, static_cast<std::uint16_t>(count));
    for (std::size_t i = first; i < first + count; ++i) {
        append_u32(chunk, records[i].flags);
        append_texts(chunk, records[i]);
    }
    return chunk;
}

std::string upload_records(CUploadRecords<TERM_TRANSFER_RECORD>& records, const SEND_CHUNK& send,
                           CTaskProgress& progress) {
    return upload_taken(records, term_upload_chunk, send, progress);
}

std::string upload_records(CUploadRecords<TM_TRANSFER_RECORD>& records, const SEND_CHUNK& send,
                           CTaskProgress& progress) {
    return upload_taken(records, memory_upload_chunk, send, progress);
}

std::string upload_records(const std::vector<TERM_TRANSFER_RECORD>& records, const SEND_CHUNK& send,
                           CTaskProgress& progress) {
    return upload_held(records, term_upload_chunk, send, progress);
}

std::string upload_records(const std::vector<TM_TRANSFER_RECORD>& records, const SEND_CHUNK& send,
                           CTaskProgress& progress) {
    return upload_held(records, memory_upload_chunk, send, progress);
}

namespace {

// User 0 stands for no member and is answered without asking the client. The client is held by
// reference and must outlive the returned function.
MEMBER_NAME member_names(CProjectGroupClient& client) {
    return [&client](std::uint32_t user_id) -> std::optional<std::string> {
        const auto user = user_id == 0 ? nullptr : client.get_user_info(user_id);
        if (!user) return std::nullopt;
        return user->name;
    };
}

}  // namespace

// The fetches of one kind: `ask` sends the request for the block at the cursor and gives the wait
// that fills the records and moves the cursor as that kind's server numbers its blocks. The lines
// are made on the task's thread once the block came.
template <typename Record, typename Ask>
FETCH_BLOCK block_fetcher(CProjectGroupClient& client, Ask ask) {
    // The cursor is shared by all calls of this fetcher, while each call gets a fresh vector, so a
    // reply arriving for the next block cannot disturb the records whose lines are still being
    // written.
    return [&client, ask, cursor = std::make_shared<std::uint32_t>(0)]() -> BLOCK_WAIT {
        auto records = std::make_shared<std::vector<Record>>();
        // `ask` runs while this closure is being made, so the request goes out at the fetch and
        // only the waiting is left for later. The closure also holds the vector that the reply
        // fills.
        return [&client, records, wait = ask(*records, cursor)]() -> DOWNLOAD_BLOCK {
            if (std::string error = wait(); !error.empty()) return {std::move(error), 0, {}};
            const std::size_t count = records->size();
            return {{}, count, [&client, records](std::string& lines) {
                        append_csv_lines(lines, *records, member_names(client));
                    }};
        };
    };
}

// The term server numbers its blocks: the reply gives the block index back and the next block is
// the one after it.
FETCH_BLOCK term_block_fetcher(CProjectGroupClient& client, std::uint32_t member_filter, std::uint8_t state_filter) {
    return block_fetcher<TERM_TRANSFER_RECORD>(
        client, [&client, member_filter, state_filter](auto& records, const std::shared_ptr<std::uint32_t>& block) {
            // The index moves only once the reply has come without an error, so a failed block
            // leaves it where it was.
            return [block, wait = client.download_term_later(records, member_filter, state_filter, *block,
                                                             term_download_block)] {
                std::string error = wait();
                if (error.empty()) ++*block;
                return error;
            };
        });
}

// The memory server counts records: its reply already names where the next block starts, so
// moving one further would skip a record at every block.
FETCH_BLOCK memory_block_fetcher(CProjectGroupClient& client, std::uint32_t member_filter, std::uint8_t state_filter) {
    return block_fetcher<TM_TRANSFER_RECORD>(
        client, [&client, member_filter, state_filter](auto& records, const std::shared_ptr<std::uint32_t>& position) {
            return client.download_tm_records_later(records, member_filter, state_filter, *position,
                                                    memory_download_block);
        });
}

std::string download_to_csv(const std::filesystem::path& file, const FETCH_BLOCK& fetch, const DOWNLOAD_TEXTS& texts,
                            CTaskProgress& progress) {
    // With no records at all, the file still gets written and holds just this mark.
    std::string text(csv_byte_order_mark);
    std::string failure;
    std::uint64_t done = 0;
    BLOCK_WAIT next;
    if (!progress.stop_requested()) next = fetch();
    while (next) {
        // Emptying `next` before the wait makes the loop end by itself unless another block is
        // asked for below.
        const DOWNLOAD_BLOCK block = std::exchange(next, nullptr)();
        if (!block.failure.empty()) {
            failure = block.failure;
            break;
        }
        // Only an empty block marks the end; a short one does not. 230 terms in blocks of 100
        // therefore take four requests.
        if (block.count == 0) break;
        if (!progress.stop_requested()) next = fetch();
        block.append_lines(text);
        done += block.count;
        // A total of 0 means it is unknown, and the plain count is shown. Otherwise the position
        // is capped, so records beyond the announced total cannot push it past the end.
        progress.set_position(std::min(done, progress.total() == 0 ? done : progress.total()));
        if (progress.stop_requested()) break;
    }
    bool created = false;
    // Reached after a failure or a stop as well, which is how the finished blocks get saved.
    // `created` tells the two write errors apart: set, the file could be made but not completed.
    const std::string written = platform::write_file_atomically(file, text, 0666, &created);
    if (!failure.empty()) return failure;
    if (written.empty()) return {};
    return std::string(created ? texts.save_failed : texts.create_failed) + "\n" + written;
}

}  // namespace qelt::server
