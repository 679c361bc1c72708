// Feeds arbitrary bytes to the readers of upload files (dictionary and memory images, CSV of
// either kind), checks that every record fits its limits and goes into chunks that read back the
// same, that a memory image gives as many records as it counted, and that records read from CSV
// are written and read again unchanged.
#include "server/group_records.h"
#include "server/group_transfer.h"
#include "server/group_upload_readers.h"

#include "base/binary_io.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace qelt::server;
using qelt::BINARY_READER;

namespace {

std::uint32_t id_of(std::string_view name) {
    std::uint32_t id = 0;
    if (!name.starts_with('u')) return 0;
    std::from_chars(name.data() + 1, name.data() + name.size(), id);
    return id;
}

const UPLOAD_CONTEXT context{1, 2, 42, true, id_of};

const MEMBER_NAME names = [](std::uint32_t id) -> std::optional<std::string> { return "u" + std::to_string(id); };

void check(bool condition) {
    if (!condition) std::abort();
}

bool within_limits(const TERM_TRANSFER_RECORD& record) {
    return record.source.size() <= max_upload_term_text && record.target.size() <= max_upload_term_text &&
           record.note.size() <= max_upload_term_text;
}

bool within_limits(const TM_TRANSFER_RECORD& record) {
    return record.source.size() <= max_upload_memory_text && record.target.size() <= max_upload_memory_text &&
           record.note.size() <= max_upload_memory_note;
}

// Every record within its limits, and the first chunk reads back as the server reads it.
template <typename Record>
void check_chunk(const std::vector<Record>& records, std::size_t chunk_size,
                 bool (*read_one)(BINARY_READER&, Record&)) {
    for (const Record& record : records) check(within_limits(record));
    const std::size_t count = std::min(records.size(), chunk_size);
    const std::string chunk = upload_chunk(records, 0, count);
    BINARY_READER reader(chunk);
    std::uint16_t read_count = 0;
    check(reader.read_u16(read_count) && read_count == count);
    for (std::size_t i = 0; i < count; ++i) {
        Record back;
        check(read_one(reader, back) && back == records[i]);
    }
}

// Every record a memory image gives, taken chunk by chunk as an upload takes them.
std::vector<TM_TRANSFER_RECORD> taken_in_chunks(CUploadRecords<TM_TRANSFER_RECORD>& counted, std::size_t most) {
    std::vector<TM_TRANSFER_RECORD> all;
    std::vector<TM_TRANSFER_RECORD> chunk;
    for (counted.take(chunk, most); !chunk.empty(); counted.take(chunk, most)) {
        check(chunk.size() <= most);
        all.insert(all.end(), chunk.begin(), chunk.end());
    }
    return all;
}

template <typename Record, typename Read>
void check_round_trip(const std::vector<Record>& records, const Read& read) {
    std::string text(csv_byte_order_mark);
    append_csv_lines(text, records, names);
    std::vector<Record> back;
    read(text, context, back);
    check(back == records);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<TERM_TRANSFER_RECORD> terms;
    std::vector<TM_TRANSFER_RECORD> records;
    switch (data[0] % 4) {
    case 0:
        read_dictionary_upload(bytes, context, terms);
        check_chunk(terms, term_upload_chunk, read_term_transfer_record);
        break;
    case 1: {
        CUploadRecords<TM_TRANSFER_RECORD> counted;
        read_memory_upload(bytes, nullptr, context, counted);
        records = taken_in_chunks(counted, memory_upload_chunk);
        check(records.size() == counted.size());
        check_chunk(records, memory_upload_chunk, read_tm_record_body);
        break;
    }
    case 2:
        read_term_csv_upload(bytes, context, terms);
        check_chunk(terms, term_upload_chunk, read_term_transfer_record);
        check_round_trip(terms, read_term_csv_upload);
        break;
    default:
        read_memory_csv_upload(bytes, context, records);
        check_chunk(records, memory_upload_chunk, read_tm_record_body);
        check_round_trip(records, read_memory_csv_upload);
        break;
    }
    return 0;
}
