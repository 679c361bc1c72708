// The preview pane in the web engine, with its views made as the program makes them (through the
// web-page module): from `set_document` to the load event for the generated 500-page Word
// document and for 5 MB of text (whose page then fetches its content: that time too), the page's
// building by the processor given apart, and an editor move to the finished selection in the
// Word page (median at most 16 ms); each with the window thread's longest handler. Starts the
// toolkit: run under xvfb-run, from the build's bin folder (the module is found there).

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/webview.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/web_pages.h"
#include "browser/web_view.h"
#include "editor/document_preview.h"
#include "formats/text/txt_format_processor.h"
#include "formats/word/docx_format_processor.h"
#include "package_file.h"
#include "preview/preview_resources.h"
#include "project/data_file.h"
#include "sample_paragraphs.h"
#include "testing/handler_timer.h"
#include "text/language_support.h"
#include "window_bench_main.h"
#include "window_bench_timing.h"
#include "word_document_generator.h"

namespace qelt {
namespace {

constexpr int kPages = 500;
constexpr std::size_t kTextBytes = 5u << 20;
constexpr LANGUAGE_ID kEnglish = 2;
constexpr auto kLoadLimit = std::chrono::seconds(120);

std::unique_ptr<CDataFile> data_file_of(std::unique_ptr<CFileFormatProcessor> processor) {
    auto file = std::make_unique<CDataFile>(u"bench");
    std::vector<CTranslationRecord> records;
    processor->get_segments(records);
    file->set_processor(std::move(processor));
    file->records = std::move(records);
    return file;
}

// The 500-page document with its preview model built, as the editor leaves it; the model's
// building time in `model_ms`.
CDataFile* word_document(benchmark::State& state, double* model_ms = nullptr) {
    static const bench::CPackageFile package("large.docx", make_large_docx(kPages));
    static std::unique_ptr<CDataFile> document;
    static double model_building_ms = 0;
    if (!document) {
        auto processor = std::make_unique<CDocxFormatProcessor>(get_language_support(kEnglish));
        if (!bench::import_package(*processor, package, state)) return nullptr;
        const auto start = bench::clock_type::now();
        processor->prepare_preview_model();
        model_building_ms = bench::elapsed_ms(start);
        document = data_file_of(std::move(processor));
    }
    if (model_ms != nullptr) *model_ms = model_building_ms;
    return document.get();
}

// 5 MB of English paragraphs, one a line, opened as the text import opens a file.
CDataFile* text_document() {
    static std::unique_ptr<CDataFile> document;
    if (!document) {
        const std::filesystem::path file =
            std::filesystem::temp_directory_path() / ("qelt-preview-bench-" + std::to_string(::getpid()) + ".txt");
        {
            std::ofstream out(file, std::ios::binary);
            std::size_t written = 0;
            for (const std::string& paragraph : bench::english_paragraphs()) {
                if (written >= kTextBytes) break;
                out << paragraph << '\n';
                written += paragraph.size() + 1;
            }
        }
        auto processor = std::make_unique<CTxtFormatProcessor>(get_language_support(kEnglish));
        std::uint32_t options = 0;
        const std::string error = processor->open_file(file, options);
        std::filesystem::remove(file);
        if (!error.empty()) return nullptr;
        document = data_file_of(std::move(processor));
    }
    return document.get();
}

std::string run_script(wxWebView& view, const std::string& script) {
    wxString result;
    return view.RunScript(wxString::FromUTF8(script), &result) ? result.utf8_string() : std::string("<error>");
}

bool wait_until(const std::function<bool()>& done) {
    const auto start = bench::clock_type::now();
    while (!done()) {
        if (bench::clock_type::now() - start > kLoadLimit) return false;
        wxTheApp->Yield(true);
    }
    return true;
}

// One preview pane filling a frame.
struct PREVIEW_FRAME {
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "preview", wxDefaultPosition, wxSize(1000, 700));
    CDocumentPreview* preview = new CDocumentPreview(frame);

    PREVIEW_FRAME() {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(preview, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        bench::settle();
    }
    ~PREVIEW_FRAME() {
        preview->clear_document();
        frame->Destroy();
        bench::settle();
    }
    wxWebView& browser() const { return *static_cast<wxWebView*>(preview->web_view()->window()); }
    // Shows the document and waits for its load event; false after the limit.
    bool show(CDataFile* document) {
        preview->set_document(document);
        return preview->web_view() != nullptr && wait_until([&] { return !preview->page_loading(); });
    }
};

// The processor's page, built as the pane's request builds it.
void report_page_building(benchmark::State& state, CFileFormatProcessor& processor) {
    const auto start = bench::clock_type::now();
    const std::string page = processor.get_preview_html(0);
    state.counters["page_building_ms"] = bench::elapsed_ms(start);
    state.counters["page_MB"] = static_cast<double>(page.size()) / (1 << 20);
}

// From `set_document` to the load event; with `content_check`, also to the content in place.
void time_page_loads(benchmark::State& state, CDataFile* document, const char* content_check) {
    if (document == nullptr) {
        state.SkipWithError("the document did not open");
        return;
    }
    report_page_building(state, *document->processor);
    PREVIEW_FRAME window;
    std::vector<double> loads;
    std::vector<double> contents;
    std::chrono::nanoseconds longest{};
    for (auto _ : state) {
        // The blank page between two loads: each load is a new document number, never cached.
        window.show(nullptr);
        testing::CHandlerTimer timer;
        const auto start = bench::clock_type::now();
        if (!window.show(document)) {
            state.SkipWithError("the page did not load");
            return;
        }
        loads.push_back(bench::elapsed_ms(start));
        if (content_check != nullptr) {
            if (!wait_until([&] { return run_script(window.browser(), content_check) == "true"; })) {
                state.SkipWithError("the page did not get its content");
                return;
            }
            contents.push_back(bench::elapsed_ms(start));
        }
        longest = std::max(longest, timer.longest().duration);
        state.SetIterationTime(loads.back() / 1000);
    }
    bench::report(state, loads, longest);
    if (!contents.empty()) {
        std::sort(contents.begin(), contents.end());
        state.counters["content_median_ms"] = contents[contents.size() / 2];
        state.counters["content_worst_ms"] = contents.back();
    }
}

void BM_WordPageToLoadEvent(benchmark::State& state) {
    double model_ms = 0;
    CDataFile* document = word_document(state, &model_ms);
    state.counters["preview_model_ms"] = model_ms;
    time_page_loads(state, document, nullptr);
}
BENCHMARK(BM_WordPageToLoadEvent)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_TextPageToLoadEvent(benchmark::State& state) {
    time_page_loads(state, text_document(), "document.querySelectorAll('#content span[id]').length > 0");
}
BENCHMARK(BM_TextPageToLoadEvent)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// An editor move in the loaded Word page: from `select_sentence` to the page's selection of the
// unit, for units spread over the document.
void BM_WordPageSelectionMove(benchmark::State& state) {
    CDataFile* document = word_document(state);
    if (document == nullptr) return;
    PREVIEW_FRAME window;
    if (!window.show(document)) {
        state.SkipWithError("the page did not load");
        return;
    }
    const int units = static_cast<int>(document->records.size());
    std::vector<double> times;
    std::chrono::nanoseconds longest{};
    int step = 0;
    for (auto _ : state) {
        const int unit = static_cast<int>((static_cast<long long>(++step) * 7919) % units);
        run_script(window.browser(), "window.getSelection().removeAllRanges()");
        testing::CHandlerTimer timer;
        const auto start = bench::clock_type::now();
        window.preview->select_sentence(unit);
        if (!wait_until([&] { return run_script(window.browser(), "window.getSelection().toString()") != ""; })) {
            state.SkipWithError("the unit was not selected");
            return;
        }
        times.push_back(bench::elapsed_ms(start));
        longest = std::max(longest, timer.longest().duration);
        state.SetIterationTime(times.back() / 1000);
    }
    bench::report(state, times, longest);
}
BENCHMARK(BM_WordPageSelectionMove)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

// Pages load through the program's web-page module, the preview's resources in place.
[[maybe_unused]] const bool preview_pages = bench::run_with_web_pages({
    [] {
        load_preview_resource_archive();
        browser::install_web_view_factory([](wxWindow* parent, bool bridge, std::vector<std::string> prefixes) {
            return app::web_pages().make_web_view(parent, bridge, std::move(prefixes));
        });
    },
    [] {
        browser::install_web_view_factory({});
        app::web_pages().stop();
    }});

}  // namespace
}  // namespace qelt
