// Moving a group's collections to and from files: reading a 1,000,000-record ".qpm" for an upload
// beside loading the same image as a project memory (with the peak memory over the records' text),
// and 100,000 terms and memory records (held, or read from a ".qpm") going up in chunks and coming
// down into CSV against the stand-in group server, each beside the bare chunk and block requests
// of the client.
#include "server/group_transfer.h"
#include "server/group_upload_readers.h"

#include "memory_measurement.h"
#include "server/group_peer.h"
#include "testing/temp_dir.h"

#include "platform/mapped_file.h"
#include "project/tm_database.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qelt;
using namespace qelt::server;

constexpr std::size_t image_records = 1'000'000;
constexpr std::size_t transfer_records = 100'000;

// Distinct synthetic sentences of 8 to 15 words: the record's number, then words out of a
// vocabulary of a few thousand.
std::string sentence(std::size_t index, const char* prefix) {
    std::string text = prefix + std::to_string(index);
    const std::size_t words = 8 + index % 8;
    for (std::size_t w = 1; w < words; ++w) text += " " + (prefix + std::to_string((index * 7919 + w * 104729) % 5000));
    return text;
}

// A ".qpm" of `count` records whose sides are the sentences of the two prefixes.
struct MEMORY_FILE {
    testing::TempDir dir;
    std::filesystem::path path = dir / "memory.qpm";
    std::size_t text_bytes = 0;

    MEMORY_FILE(std::size_t count, const char* source_prefix, const char* target_prefix) {
        CDynamicTMDatabase memory;
        memory.source_language = 1;
        memory.target_language = 2;
        std::vector<std::string> texts;
        texts.reserve(2 * count);
        for (std::size_t i = 0; i < count; ++i) {
            texts.push_back(sentence(i, source_prefix));
            texts.push_back(sentence(i, target_prefix));
        }
        std::vector<CDynamicTMDatabase::TEXT_PAIR> pairs;
        pairs.reserve(count);
        for (std::size_t i = 0; i < count; ++i) pairs.emplace_back(texts[2 * i], texts[2 * i + 1]);
        memory.add_pairs(std::move(pairs));
        CDynamicTMDatabase exported;
        memory.export_to(exported);
        std::FILE* stream = std::fopen(path.c_str(), "wb");
        exported.write(stream);
        std::fclose(stream);
        for (const std::string& text : texts) text_bytes += text.size();
    }
};

MEMORY_FILE& memory_file() {
    static MEMORY_FILE file(image_records, "w", "z");
    return file;
}

// Reading is what comes before the first chunk goes: the image loaded and its usable records
// counted. The records themselves are built chunk by chunk while they are sent; building all of
// them is timed apart (`take_ms`), beside the reading.
void BM_ReadQpmForUpload(benchmark::State& state) {
    const MEMORY_FILE& file = memory_file();
    const UPLOAD_CONTEXT context{1, 2, 42, true, {}};
    std::size_t peak = 0;
    double take_ms = 0;
    for (auto _ : state) {
        const std::size_t before = bench::start_memory_measurement();
        CUploadRecords<TM_TRANSFER_RECORD> records;
        const UPLOAD_FILE read = read_upload_file(file.path, context, records);
        if (!read.error.empty() || records.size() != image_records) state.SkipWithError("the memory did not read");
        state.PauseTiming();
        const auto start = std::chrono::steady_clock::now();
        std::vector<TM_TRANSFER_RECORD> chunk;
        std::size_t taken = 0;
        for (records.take(chunk, memory_upload_chunk); !chunk.empty(); records.take(chunk, memory_upload_chunk))
            taken += chunk.size();
        take_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        peak = std::max(peak, bench::peak_resident_bytes() - before);
        if (taken != image_records) state.SkipWithError("the records did not all come");
        records = {};
        state.ResumeTiming();
    }
    state.counters["records"] = static_cast<double>(image_records);
    state.counters["take_ms"] = take_ms / static_cast<double>(state.iterations());
    state.counters["peak_over_text"] = static_cast<double>(peak) / static_cast<double>(file.text_bytes);
}
BENCHMARK(BM_ReadQpmForUpload)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadQpmAsProjectMemory(benchmark::State& state) {
    const MEMORY_FILE& file = memory_file();
    for (auto _ : state) {
        const platform::CMappedFile mapped(file.path, platform::FILE_HOLD::copied);
        CDynamicTMDatabase memory;
        std::size_t position = 0;
        if (!memory.load_image(mapped.text().data(), mapped.size(), position)) state.SkipWithError("no image");
        benchmark::DoNotOptimize(memory.records.size());
    }
}
BENCHMARK(BM_LoadQpmAsProjectMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

// The server does most of the work of a transfer, so these count wall time.

// A group client attached to the store of a stand-in server, as an administrator.
struct STORE_CLIENT {
    std::unique_ptr<testing::CPeerProcess> peer =
        start_group_peer({"--member", "alice:42:1", "--store", "--group", "9:组", "--quiet"});
    TEST_DIRECTORY directory{peer_address(*peer)};
    CCorperativeServerRegistry registry{directory.directory()};
    CProjectGroupClient client{registry, [] { return GROUP_BINDING{"team", "", "组", 1, 2, 0x3000}; }};
};

std::vector<TERM_TRANSFER_RECORD> terms() {
    std::vector<TERM_TRANSFER_RECORD> records(transfer_records);
    for (std::size_t i = 0; i < records.size(); ++i) records[i] = {0, 42, sentence(i, "t").substr(0, 40), "译", ""};
    return records;
}

std::vector<TM_TRANSFER_RECORD> memory_records() {
    std::vector<TM_TRANSFER_RECORD> records(transfer_records);
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].flags = 42;
        records[i].source = sentence(i, "s");
        records[i].target = sentence(i, "t");
    }
    return records;
}

template <typename Record>
void upload(benchmark::State& state, const std::vector<Record>& records, bool bare) {
    for (auto _ : state) {
        state.PauseTiming();
        STORE_CLIENT store;
        if (!store.client.ensure_attached().empty()) state.SkipWithError("not attached");
        const bool terms_kind = std::is_same_v<Record, TERM_TRANSFER_RECORD>;
        const SEND_CHUNK send = [&store, terms_kind](std::string_view chunk) {
            return terms_kind ? store.client.upload_term_later(chunk) : store.client.upload_tm_record_later(chunk);
        };
        std::vector<std::string> chunks;
        const std::size_t chunk_size = terms_kind ? term_upload_chunk : memory_upload_chunk;
        if (bare)
            for (std::size_t i = 0; i < records.size(); i += chunk_size)
                chunks.push_back(upload_chunk(records, i, std::min(chunk_size, records.size() - i)));
        state.ResumeTiming();
        CTaskProgress progress;
        if (bare) {
            // Each chunk sent and waited for in turn, as the blocking requests do.
            for (const std::string& chunk : chunks)
                if (!send(chunk)().empty()) state.SkipWithError("refused");
        } else if (!upload_records(records, send, progress).empty()) {
            state.SkipWithError("refused");
        }
    }
    state.counters["records/s"] = benchmark::Counter(static_cast<double>(records.size()), benchmark::Counter::kIsIterationInvariantRate);
}

// The user's upload of a memory file: the file read and its records built chunk by chunk while
// they go, beside the bare chunks of the same records (BM_UploadMemoryChunksAlone).
void BM_UploadMemoryFile(benchmark::State& state) {
    static const MEMORY_FILE file(transfer_records, "s", "t");
    const UPLOAD_CONTEXT context{1, 2, 42, true, {}};
    for (auto _ : state) {
        state.PauseTiming();
        STORE_CLIENT store;
        if (!store.client.ensure_attached().empty()) state.SkipWithError("not attached");
        state.ResumeTiming();
        CUploadRecords<TM_TRANSFER_RECORD> records;
        CTaskProgress progress;
        const SEND_CHUNK send = [&store](std::string_view chunk) { return store.client.upload_tm_record_later(chunk); };
        if (!read_upload_file(file.path, context, records).error.empty() || records.size() != transfer_records ||
            !upload_records(records, send, progress).empty())
            state.SkipWithError("not uploaded");
    }
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(transfer_records), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_UploadMemoryFile)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_UploadTerms(benchmark::State& state) { upload(state, terms(), false); }
void BM_UploadTermChunksAlone(benchmark::State& state) { upload(state, terms(), true); }
void BM_UploadMemoryRecords(benchmark::State& state) { upload(state, memory_records(), false); }
void BM_UploadMemoryChunksAlone(benchmark::State& state) { upload(state, memory_records(), true); }
BENCHMARK(BM_UploadTerms)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_UploadTermChunksAlone)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_UploadMemoryRecords)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_UploadMemoryChunksAlone)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// Downloads the whole term base (memory) of a store that holds 100,000 of them.
void download(benchmark::State& state, bool terms_kind, bool bare) {
    STORE_CLIENT store;
    CTaskProgress up;
    if (terms_kind)
        upload_records(terms(), [&store](std::string_view chunk) { return store.client.upload_term_later(chunk); }, up);
    else
        upload_records(memory_records(), [&store](std::string_view chunk) { return store.client.upload_tm_record_later(chunk); }, up);
    testing::TempDir dir;
    for (auto _ : state) {
        const FETCH_BLOCK fetch = terms_kind ? term_block_fetcher(store.client, 0, 0) : memory_block_fetcher(store.client, 0, 0);
        CTaskProgress progress;
        if (!bare) {
            if (!download_to_csv(dir / "out.csv", fetch, terms_kind ? term_download_texts : memory_download_texts,
                                 progress)
                     .empty())
                state.SkipWithError("not downloaded");
            continue;
        }
        std::uint32_t position = 0;
        for (;;) {
            std::size_t count = 0;
            if (terms_kind) {
                std::vector<TERM_TRANSFER_RECORD> block;
                if (!store.client.download_term(block, 0, 0, position, term_download_block).empty())
                    state.SkipWithError("no block");
                ++position;
                count = block.size();
            } else {
                std::vector<TM_TRANSFER_RECORD> block;
                if (!store.client.download_tm_records(block, 0, 0, position, memory_download_block).empty())
                    state.SkipWithError("no block");
                count = block.size();
            }
            if (count == 0) break;
        }
    }
    state.counters["records/s"] = benchmark::Counter(static_cast<double>(transfer_records), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DownloadTerms(benchmark::State& state) { download(state, true, false); }
void BM_DownloadTermBlocksAlone(benchmark::State& state) { download(state, true, true); }
void BM_DownloadMemoryRecords(benchmark::State& state) { download(state, false, false); }
void BM_DownloadMemoryBlocksAlone(benchmark::State& state) { download(state, false, true); }
BENCHMARK(BM_DownloadTerms)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_DownloadTermBlocksAlone)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_DownloadMemoryRecords)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_DownloadMemoryBlocksAlone)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
