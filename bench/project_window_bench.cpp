// The project window's heavy paths: importing the generated 500-page Word document through the
// import command (against the processor's own time), the full safe save of the resulting project
// (against writing its bytes once), and filling the tree of a project of 1,000 documents. Starts
// the window toolkit for the tree: run under xvfb-run.

#include <benchmark/benchmark.h>
#include <wx/frame.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/word/docx_format_processor.h"
#include "grid/grid_resources.h"
#include "package_file.h"
#include "project/data_file.h"
#include "project/project_file.h"
#include "projectview/document_import.h"
#include "projectview/project_tree.h"
#include "projectview/safe_save.h"
#include "text/language_support.h"
#include "word_document_generator.h"

namespace qelt {
namespace {

constexpr LANGUAGE_ID kEnglish = 2;

const bench::CPackageFile& bench_document() {
    static const bench::CPackageFile document("large.docx", make_large_docx(500));
    return document;
}

void prepare() {
    register_format_processor_factory(FILE_FORMAT_DOCX, new_docx_format_processor);
    get_language_support(kEnglish);
    bench_document();
}

std::vector<std::unique_ptr<CDataFile>> import_bench_document(benchmark::State& state) {
    return import_documents(bench_document().folder, {bench_document().file.filename()}, IMPORT_KIND::word, 0,
                            get_language_support(kEnglish),
                            [&state](std::string_view message) { state.SkipWithError(std::string(message).c_str()); });
}

// The processor alone: what the command adds is measured against this.
void BM_ProcessorImport(benchmark::State& state) {
    prepare();
    for (auto _ : state) {
        CDocxFormatProcessor processor(get_language_support(kEnglish));
        std::uint32_t options = 0;
        if (!processor.open_file(bench_document().file, options).empty()) return state.SkipWithError("open failed");
        std::vector<CTranslationRecord> records;
        benchmark::DoNotOptimize(processor.get_segments(records));
    }
}

void BM_ImportCommand(benchmark::State& state) {
    prepare();
    std::size_t units = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<CDataFile>> files = import_bench_document(state);
        units = files.empty() ? 0 : files[0]->records.size();
    }
    state.counters["units"] = static_cast<double>(units);
}

std::unique_ptr<CProjectFile> imported_project(benchmark::State& state) {
    prepare();
    auto project = new_project_file(PROJECT_TRANSLATION, kEnglish, 1);
    for (std::unique_ptr<CDataFile>& file : import_bench_document(state)) project->root.add_child(std::move(file));
    return project;
}

// Writing the project's bytes once to a new file, flushed: the floor of a safe save.
void BM_WriteProjectBytes(benchmark::State& state) {
    std::unique_ptr<CProjectFile> project = imported_project(state);
    const std::filesystem::path path = bench_document().folder / "bytes.qpr";
    std::size_t size = 0;
    for (auto _ : state) {
        std::string bytes;
        project_image(*project, PROJECT_TRANSLATION, bytes);
        size = bytes.size();
        if (!write_synced_file(path, bytes).empty()) return state.SkipWithError("write failed");
    }
    state.counters["bytes"] = static_cast<double>(size);
}

// A full save over an existing project: temporary file, backup, rename.
void BM_SafeSave(benchmark::State& state) {
    std::unique_ptr<CProjectFile> project = imported_project(state);
    const std::filesystem::path path = bench_document().folder / "saved.qpr";
    if (!save_project_file(*project, path, false)) return state.SkipWithError("first save failed");
    for (auto _ : state) {
        project->modified = true;
        if (!save_project_file(*project, path, false)) return state.SkipWithError("save failed");
    }
}

// The tree of a project of 1,000 documents in 10 folders, filled into the tree window.
void BM_TreeFill(benchmark::State& state) {
    grid::create_grid_resources();
    auto project = new_project_file(PROJECT_TRANSLATION, kEnglish, 1);
    for (int f = 0; f < 10; ++f) {
        auto folder = std::make_unique<CFolder>(u"folder " + std::u16string(1, static_cast<char16_t>(u'0' + f)));
        for (int d = 0; d < 100; ++d) {
            auto file = std::make_unique<CDataFile>(u"document " + std::u16string(1, static_cast<char16_t>(u'0' + d % 10)) + u".docx");
            folder->add_child(std::move(file));
        }
        project->root.add_child(std::move(folder));
    }
    auto* frame = new wxFrame(nullptr, wxID_ANY, "tree");
    auto* tree = new CProjectTreeView(frame);
    frame->Show();
    for (auto _ : state) {
        std::list<CTreeViewData> top(3);
        top.front().name = u"项目文件";
        top.front().children = folder_nodes(project->root);
        for (CTreeViewData& node : top) set_parent_links(node);
        tree->fill(top);
        state.PauseTiming();
        tree->DeleteAllItems();
        state.ResumeTiming();
    }
    frame->Destroy();
}

BENCHMARK(BM_ProcessorImport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportCommand)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteProjectBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SafeSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TreeFill)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qelt
