// The sentence editor over the units of the generated 500-page Word document: opening the
// document from a click in the project tree (the work panel switched in, rows made, the
// remembered unit's editors opened, the first page painted), the same from handing the document
// to the editor, moving to
// the next row after typing (commit, three editors loaded, two rows painted) and a typed
// character that changes the translation's line count (row measured again, editors moved, row
// painted). Each step is timed on its own; the counters give the median and the worst time in
// milliseconds. Runs under xvfb-run.

#include "deflated_package.h"
#include "editor/sentence_editor_view.h"
#include "editor/sentence_editors.h"
#include "editor/translation_work_panel.h"
#include "formats/word/docx_format_processor.h"
#include "package_file.h"
#include "project/data_file.h"
#include "project/project_file.h"
#include "projectview/translation_project_view.h"
#include "text/language_support.h"
#include "window_canvas.h"
#include "word_document_generator.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using namespace qelt;

constexpr int pages = 500;
constexpr int body_width = 1600;
constexpr int body_height = 900;

// The document's data file; null (the benchmark skipped with the reason) when it does not open.
std::unique_ptr<CDataFile> import_document(benchmark::State& state) {
    static const bench::CPackageFile document("large.docx", make_large_docx(pages));
    auto processor = std::make_unique<CDocxFormatProcessor>(get_language_support(2));
    if (!bench::import_package(*processor, document, state))
        return nullptr;
    auto file = std::make_unique<CDataFile>();
    processor->get_segments(file->records);
    file->set_processor(std::move(processor));
    return file;
}

// Paints the rows that meet a rectangle of the body off screen.
void paint_rows(CSentenceEditorView& view, wxBitmap& canvas, const wxRect& rect) {
    wxMemoryDC dc(canvas);
    view.paint_rows(dc, rect);
}

struct EDITOR_FIXTURE {
    explicit EDITOR_FIXTURE(benchmark::State& state)
        : project(new_project_file(PROJECT_TRANSLATION, 2, 1)), file(import_document(state)) {
        project->source_language_support = get_language_support(2);
        project->target_language_support = get_language_support(1);
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(body_width, body_height + 40));
        view = new CSentenceEditorView(frame, *project);
        view->Show();
        frame->Show();
        for (int i = 0; i < 10; ++i)
            wxTheApp->Yield(true);
        bench::touch_canvas(canvas);
    }
    ~EDITOR_FIXTURE() {
        frame->Destroy();
        wxTheApp->Yield(true);
    }
    void paint(const wxRect& rect) { paint_rows(*view, canvas, rect); }
    wxRect row_rect(int row) {
        grid::GRID_RECT rect;
        view->model().get_row_rect(rect, static_cast<std::size_t>(row));
        return {0, rect.top, body_width, rect.height()};
    }

    std::unique_ptr<CProjectFile> project;
    std::unique_ptr<CDataFile> file;
    wxFrame* frame = nullptr;
    CSentenceEditorView* view = nullptr;
    wxBitmap canvas{body_width, body_height};
};

using clock_type = std::chrono::steady_clock;

double elapsed_ms(clock_type::time_point start) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

void report(benchmark::State& state, std::vector<double> times) {
    if (times.empty())
        return;
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["worst_ms"] = times.back();
    state.counters["samples"] = static_cast<double>(times.size());
}

void BM_OpenDocument(benchmark::State& state) {
    EDITOR_FIXTURE fixture(state);
    if (!fixture.file)
        return;
    state.counters["units"] = static_cast<double>(fixture.file->records.size());
    std::vector<double> times;
    std::uint32_t unit = 0;
    for (auto _ : state) {
        fixture.file->file_value = unit;
        unit = (unit + 997) % static_cast<std::uint32_t>(fixture.file->records.size());
        const auto start = clock_type::now();
        fixture.view->set_data_file(fixture.file.get());
        fixture.view->activate();
        fixture.paint(wxRect(0, 0, body_width, body_height));
        times.push_back(elapsed_ms(start));
        fixture.view->deactivate();
    }
    report(state, times);
}

// The project window as the main window shows it: the tree with the document under "项目文件"
// and the work area whose work panel holds the sentence editor.
struct PROJECT_VIEW_FIXTURE {
    explicit PROJECT_VIEW_FIXTURE(benchmark::State& state) : project(new_project_file(PROJECT_TRANSLATION, 2, 1)) {
        std::unique_ptr<CDataFile> document = import_document(state);
        if (!document)
            return;
        file = document.get();
        project->source_language_support = get_language_support(2);
        project->target_language_support = get_language_support(1);
        project->root.add_child(std::move(document));
        install_work_panel_factory(new_translation_work_panel);
        install_sentence_editor_view();
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(body_width, body_height + 40));
        view = std::make_unique<CTranslationProjectView>(*project);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view->create_window(frame), 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        frame->Layout();
        for (int i = 0; i < 10; ++i)
            wxTheApp->Yield(true);
        bench::touch_canvas(canvas);
    }
    ~PROJECT_VIEW_FIXTURE() {
        if (frame)
            frame->Destroy();
        wxTheApp->Yield(true);
        view.reset();
        install_work_panel_factory({});
        install_sentence_editor_factory({});
    }
    void select(const CTreeViewData& item) { view->tree()->SelectItem(item.item); }
    CSentenceEditorView* editor() const {
        auto* panel = dynamic_cast<CTranslationWorkPanel*>(view->work_panel());
        return panel ? dynamic_cast<CSentenceEditorView*>(panel->editor()) : nullptr;
    }

    std::unique_ptr<CProjectFile> project;
    CDataFile* file = nullptr;
    wxFrame* frame = nullptr;
    std::unique_ptr<CTranslationProjectView> view;
    wxBitmap canvas{body_width, body_height};
};

// From the click on the document in the tree to its first page painted with the editors open;
// before each click the project folder is selected, as the user leaves the document.
void BM_OpenDocumentFromTree(benchmark::State& state) {
    PROJECT_VIEW_FIXTURE fixture(state);
    if (!fixture.file)
        return;
    state.counters["units"] = static_cast<double>(fixture.file->records.size());
    const CTreeViewData& folder = fixture.view->top_items().front();
    const CTreeViewData& document = folder.children.front();
    std::vector<double> times;
    std::uint32_t unit = 0;
    for (auto _ : state) {
        fixture.select(folder);
        wxTheApp->Yield(true);
        fixture.file->file_value = unit;
        unit = (unit + 997) % static_cast<std::uint32_t>(fixture.file->records.size());
        const auto start = clock_type::now();
        fixture.select(document);
        CSentenceEditorView* editor = fixture.editor();
        if (editor == nullptr || !editor->target_editor().IsShown()) {
            state.SkipWithError("the document did not open in the sentence editor");
            return;
        }
        paint_rows(*editor, fixture.canvas, wxRect(0, 0, body_width, body_height));
        times.push_back(elapsed_ms(start));
        wxTheApp->Yield(true);
    }
    report(state, times);
}

void BM_NextRowAfterTyping(benchmark::State& state) {
    EDITOR_FIXTURE fixture(state);
    if (!fixture.file)
        return;
    fixture.view->set_data_file(fixture.file.get());
    fixture.view->activate();
    fixture.view->select_and_edit(0);
    std::vector<double> times;
    for (auto _ : state) {
        const int row = fixture.view->model().current_row();
        CSentenceEditorView::CTargetEditor& target = fixture.view->target_editor();
        target.AddText(wxString::FromUTF8("译"));
        const auto start = clock_type::now();
        fixture.view->text_model().on_key_down(grid::GRID_KEY::down, {});
        fixture.paint(fixture.row_rect(row));
        fixture.paint(fixture.row_rect(fixture.view->model().current_row()));
        times.push_back(elapsed_ms(start));
        if (fixture.view->model().current_row() == row)
            fixture.view->select_and_edit(0);
    }
    report(state, times);
}

void BM_CharacterThatWrapsTheLine(benchmark::State& state) {
    EDITOR_FIXTURE fixture(state);
    if (!fixture.file)
        return;
    fixture.view->set_data_file(fixture.file.get());
    fixture.view->activate();
    int row = 0;
    fixture.view->select_and_edit(row);
    std::vector<double> times;
    for (auto _ : state) {
        CSentenceEditorView::CTargetEditor& target = fixture.view->target_editor();
        // Characters go in until one of them starts a new line; only that one is kept.
        for (int typed = 0; typed < 400; ++typed) {
            const int lines = target.display_lines();
            const auto start = clock_type::now();
            target.AddText(wxString::FromUTF8("字"));
            if (target.display_lines() == lines)
                continue;
            fixture.paint(fixture.row_rect(row));
            times.push_back(elapsed_ms(start));
            break;
        }
        if (target.display_lines() > 6) {
            row = (row + 1) % 200;
            fixture.view->select_and_edit(row);
        }
    }
    report(state, times);
}

BENCHMARK(BM_OpenDocumentFromTree)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenDocument)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NextRowAfterTyping)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CharacterThatWrapsTheLine)->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace
