// The settings sheets: from the command to a painted sheet, and from a tab click to its painted
// page, each page in turn; the listing of the installed font faces that the interface page makes
// while the sheet is built; and the refusal of a 1 GB file whose header is wrong, with the memory
// it takes. Starts the window toolkit itself, so it runs under xvfb-run.

#include "base/settings_store.h"
#include "dictionary/reference_dictionary_manager.h"
#include "memory_measurement.h"
#include "step_times.h"
#include "project/project_file.h"
#include "settingsview/interface_page.h"
#include "settingsview/project_settings.h"
#include "settingsview/project_settings_sheet.h"
#include "settingsview/reference_checks.h"
#include "settingsview/software_settings.h"
#include "settingsview/software_settings_sheet.h"
#include "settingsview/symbol_list.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/bookctrl.h>
#include <wx/frame.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace qelt;

// Lets the toolkit paint what is pending.
void paint(wxWindow& window) {
    window.Update();
    while (wxTheApp->Pending())
        wxTheApp->Dispatch();
    wxTheApp->ProcessPendingEvents();
}

// The median and worst of the sheet's opening and of each tab click, page by page ("page2_" is
// the second tab). The first opening of the process is reported on its own, and the openings'
// processor time beside their wall time (on a shared machine the wall time also holds the waits
// for a processor).
template <typename SHEET>
void time_sheet(benchmark::State& state, const std::function<std::unique_ptr<SHEET>()>& make) {
    std::vector<double> opens;
    std::vector<double> open_processor;
    std::vector<std::vector<double>> clicks;
    for (auto _ : state) {
        const auto start = bench::step_clock::now();
        const auto processor_start = bench::thread_cpu_time();
        std::unique_ptr<SHEET> sheet = make();
        sheet->LayoutDialog();
        sheet->Show();
        paint(*sheet);
        opens.push_back(bench::elapsed_ms(start));
        open_processor.push_back(bench::to_ms(bench::thread_cpu_time() - processor_start));
        clicks.resize(sheet->pages().size());
        for (std::size_t page = 1; page < sheet->pages().size(); ++page) {
            const auto click = bench::step_clock::now();
            sheet->GetBookCtrl()->SetSelection(page);
            paint(*sheet);
            clicks[page].push_back(bench::elapsed_ms(click));
        }
        sheet->Hide();
        sheet.reset();
        paint(*wxTheApp->GetTopWindow());
    }
    for (std::size_t page = 1; page < clicks.size(); ++page)
        bench::report(state, clicks[page], "page" + std::to_string(page + 1) + "_");
    if (opens.empty())
        return;
    state.counters["open_first_ms"] = opens.front();
    bench::report(state, std::vector<double>(open_processor.begin() + 1, open_processor.end()), "open_processor_");
    bench::report(state, std::vector<double>(opens.begin() + 1, opens.end()), "open_");
}

void BM_SoftwareSettingsSheet(benchmark::State& state) {
    CSettingsStore settings;
    CSymbolList symbols;
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    symbols.load(folder);
    // Without a manager the dictionaries page is left out of the sheet.
    CReferenceDictionaryManager dictionaries;
    const SOFTWARE_SETTINGS_CONTEXT context{.settings = settings,
                                            .symbols = symbols,
                                            .user_folder = folder,
                                            .engines = nullptr,
                                            .dictionaries = &dictionaries,
                                            .running_font_scale = 1.0f,
                                            .notify_main_windows = {}};
    time_sheet<CSoftwareSettingsSheet>(state, [&] {
        return std::make_unique<CSoftwareSettingsSheet>(wxTheApp->GetTopWindow(), context);
    });
}

void BM_ProjectSettingsSheet(benchmark::State& state) {
    auto project = new_project_file(PROJECT_TRANSLATION, 1, 2);
    const PROJECT_SETTINGS_CONTEXT context{*project, u"", {}};
    time_sheet<CProjectSettingsSheet>(state, [&] {
        return std::make_unique<CProjectSettingsSheet>(wxTheApp->GetTopWindow(), context);
    });
}

// The faces the interface page offers, listed on the window thread while the sheet is built. The
// first listing of the process is reported on its own (the toolkit reads the font configuration
// then); it runs before the sheets, as the first sheet of a session meets it.
void BM_InstalledFontFaces(benchmark::State& state) {
    double first_ms = -1;
    double worst_ms = 0;
    std::size_t faces = 0;
    for (auto _ : state) {
        const auto start = bench::step_clock::now();
        const std::vector<std::u16string> listed = installed_font_faces();
        const double took = bench::elapsed_ms(start);
        faces = listed.size();
        if (first_ms < 0)
            first_ms = took;
        else
            worst_ms = std::max(worst_ms, took);
    }
    state.counters["first_ms"] = first_ms;
    state.counters["later_worst_ms"] = worst_ms;
    state.counters["faces"] = static_cast<double>(faces);
}

// A sparse file of 1 GB with a wrong header, offered as a reference project, term base or memory
// (the argument): only its first bytes are ever read.
void BM_RefuseLargeFileWithWrongHeader(benchmark::State& state) {
    const auto kind = static_cast<REFERENCE_KIND>(state.range(0));
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "qelt_settings_bench_large";
    {
        std::FILE* stream = std::fopen(file.c_str(), "wb");
        std::fputs("WRONG", stream);
        std::fclose(stream);
        std::filesystem::resize_file(file, std::uintmax_t{1} << 30);
    }
    const std::size_t before = bench::start_memory_measurement();
    std::vector<double> calls;
    calls.reserve(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        const auto start = bench::step_clock::now();
        const REFERENCE_CHECK check = check_reference_file(kind, file, 1, 2);
        calls.push_back(bench::elapsed_ms(start));
        benchmark::DoNotOptimize(check);
    }
    bench::report(state, calls, "call_");
    state.counters["extra_resident_KB"] = static_cast<double>(bench::peak_resident_bytes() - before) / 1024.0;
    std::filesystem::remove(file);
}

}  // namespace

int main(int argc, char** argv) {
    wxApp::SetInstance(new wxApp());
    int wx_argc = 1;
    if (!wxEntryStart(wx_argc, argv)) {
        std::fputs("cannot start the window toolkit (run under xvfb-run)\n", stderr);
        return 1;
    }
    // The sheets need an owner, as they have in the program.
    auto* owner = new wxFrame(nullptr, wxID_ANY, "owner");
    owner->Show();
    wxTheApp->SetTopWindow(owner);
    benchmark::RegisterBenchmark("BM_InstalledFontFaces", BM_InstalledFontFaces)
        ->Iterations(20)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_SoftwareSettingsSheet", BM_SoftwareSettingsSheet)
        ->Iterations(20)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ProjectSettingsSheet", BM_ProjectSettingsSheet)
        ->Iterations(20)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_RefuseLargeFileWithWrongHeader", BM_RefuseLargeFileWithWrongHeader)
        ->ArgName("kind")
        ->DenseRange(0, 2)
        ->Iterations(1000)
        ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    owner->Destroy();
    wxEntryCleanup();
    return 0;
}
