/*
 * Puts a generated package on disk for a benchmark process, runs a format processor over it and
 * turns sizes and memory into counters. A CPackageFile has to outlive the runs that use its paths,
 * because its destructor deletes the folder together with whatever was exported into it. Import
 * failures reach the benchmark through its state.
 */
#include "package_file.h"

#include <fstream>
#include <string>
#include <unistd.h>

#include "memory_measurement.h"

namespace qelt::bench {

// The process id and file name in the folder's name keep parallel runs and several packages of one
// run apart.
CPackageFile::CPackageFile(std::string_view file_name, const GENERATED_PACKAGE& package)
    : folder(std::filesystem::temp_directory_path() /
             ("qelt-bench-" + std::to_string(::getpid()) + "-" + std::string(file_name))),
      file(folder / file_name), packed_size(package.bytes.size()), unpacked_size(package.unpacked_size) {
    std::filesystem::create_directories(folder);
    // The temporary stream closes at the end of this statement, so its data is flushed before a
    // processor opens the file.
    std::ofstream(file, std::ios::binary).write(package.bytes.data(), static_cast<std::streamsize>(package.bytes.size()));
}

CPackageFile::~CPackageFile() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(folder, ignored);
}

bool import_package(CFileFormatProcessor& processor, const CPackageFile& package, benchmark::State& state) {
    std::uint32_t options = 0;
    const std::string error = processor.open_file(package.file, options);
    // SkipWithError does not leave the calling function, so callers have to return when this gives
    // false.
    if (!error.empty())
        state.SkipWithError(error.c_str());
    return error.empty();
}

std::vector<CTranslationRecord> translated_records(CFileFormatProcessor& processor) {
    std::vector<CTranslationRecord> records;
    processor.get_segments(records);
    // The index in the record list doubles as the unit number, so records and units must be in the
    // same order.
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].target = records[i].source + " [译]";
        std::vector<TAG_CODE> tags;
        processor.get_unit_tags(tags, static_cast<int>(i));
        records[i].target_tags = tags;
    }
    return records;
}

std::size_t run_preview_pages(CFileFormatProcessor& processor, benchmark::State& state) {
    std::size_t page_bytes = 0;
    for (auto _ : state) {
        const std::string page = processor.get_preview_html(0);
        page_bytes = page.size();
        benchmark::DoNotOptimize(page.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page_bytes));
    state.counters["page_MB"] = static_cast<double>(page_bytes) / 1e6;
    return page_bytes;
}

void report_memory(benchmark::State& state, const CPackageFile& package, std::size_t resident_before) {
    const auto unpacked = static_cast<double>(package.unpacked_size);
    const std::size_t peak = peak_resident_bytes();
    state.counters["unpacked_MB"] = unpacked / 1e6;
    state.counters["packed_MB"] = static_cast<double>(package.packed_size) / 1e6;
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["peak_per_unpacked"] = static_cast<double>(peak) / unpacked;
    // Subtracting the smaller value keeps the unsigned difference from wrapping. A peak of 300 MB
    // over 100 MB before, with 50 MB unpacked, gives 4; a peak below the starting value gives 0.
    state.counters["added_per_unpacked"] = static_cast<double>(peak - std::min(peak, resident_before)) / unpacked;
}

}  // namespace qelt::bench
