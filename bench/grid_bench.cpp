// Grid of 100,000 (and 1,000,000) rows of wrapped mixed Chinese and English text, every row
// measured on first sight: one full repaint of a 1920 x 1080 body, a jump to a random row
// (scrolled into view, then repainted), and Page Down from the top to the bottom. Each repaint
// is timed on its own; the counters give the median and the worst one in milliseconds, and the
// process's resident memory. Starts the window toolkit itself, so it runs under xvfb-run.

#include "grid/grid_view_ctrl.h"
#include "memory_measurement.h"
#include "processor_time.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace qelt::grid;

constexpr int body_width = 1920;

// Wall and processor time of one frame: the machine the benchmark shares may stretch the first.
struct FRAME_TIME {
    double wall_ms = 0;
    double cpu_ms = 0;
};

class CFrameClock {
public:
    CFrameClock() : wall_(std::chrono::steady_clock::now()), cpu_(qelt::bench::thread_cpu_ms()) {}
    FRAME_TIME elapsed() const {
        return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall_).count(),
                qelt::bench::thread_cpu_ms() - cpu_};
    }

private:
    std::chrono::steady_clock::time_point wall_;
    double cpu_;
};
constexpr int body_height = 1080;

// Text made from the row number: the grid holds no per-row state, and neither does the source.
std::u16string row_text(std::size_t row, std::uint32_t column) {
    static const std::u16string pieces[] = {u"翻译记忆库", u"translation memory ", u"术语", u"the quick brown fox ",
                                            u"中文句子的长度不同，", u"sentence ", u"匹配结果", u"12345 "};
    std::u16string text;
    std::uint64_t seed = row * 2654435761u + column * 40503u;
    const std::size_t count = 2 + seed % (column == 2 ? 40 : 25);
    for (std::size_t i = 0; i < count; ++i) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        text += pieces[(seed >> 33) % 8];
    }
    return text;
}

class CGeneratedRows : public CGridDataSource {
public:
    explicit CGeneratedRows(std::size_t count) : count_(count) {}
    void* get_record(std::size_t row) const override { return row < count_ ? const_cast<std::size_t*>(&count_) : nullptr; }
    std::size_t get_count() const override { return count_; }

private:
    std::size_t count_;
};

class CGeneratedText : public CDataAcessInterface {
public:
    std::optional<std::u16string> get_text(const CGridDataSource& source, std::size_t row, std::uint32_t id,
                                           bool) override {
        if (row >= source.get_count())
            return std::nullopt;
        if (id == 1) {
            const std::string number = std::to_string(row + 1);
            return std::u16string(number.begin(), number.end());
        }
        return row_text(row, id);
    }
};

struct GRID_FIXTURE {
    explicit GRID_FIXTURE(std::size_t rows) : source(rows) {
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(body_width, body_height + 60));
        grid = new CGridViewCtrl(frame);
        grid->add_sections({{u"序号", 1, 60, SECTION_FIXED}, {u"原文", 2, 900}, {u"译文", 3, 900}});
        const auto proxy = [this] { return std::make_unique<CDataAcessInterfaceProxy>(&text); };
        grid->set_columns({CGridColumn(1, COLUMN_ALIGN_RIGHT, proxy()),
                           CGridColumn(2, COLUMN_AUTO_HEIGHT | COLUMN_ACTIVE, proxy()),
                           CGridColumn(3, COLUMN_AUTO_HEIGHT | COLUMN_ACTIVE, proxy())});
        grid->model().set_data_source(&source);
        frame->Show();
        wxTheApp->Yield(true);
        grid->SetSize(0, 0, body_width, body_height + grid->model().header.height());
        wxTheApp->Yield(true);
        grid->refresh_rows();
        // The first paint loads the fonts; a running program has done that long before.
        repaint();
        grid->model().set_vertical_scroll_pos(0);
    }
    ~GRID_FIXTURE() {
        frame->Destroy();
        wxTheApp->Yield(true);
    }

    // One repaint of the whole body into an off-screen bitmap.
    void repaint() {
        wxMemoryDC dc(bitmap);
        grid->paint_rows(dc, wxRect(0, 0, body_width, body_height));
        dc.SelectObject(wxNullBitmap);
    }

    CGeneratedRows source;
    CGeneratedText text;
    wxFrame* frame = nullptr;
    CGridViewCtrl* grid = nullptr;
    wxBitmap bitmap{body_width, body_height};
};

void report(benchmark::State& state, const std::vector<FRAME_TIME>& frames) {
    if (frames.empty())
        return;
    std::vector<double> wall;
    std::vector<double> cpu;
    for (const FRAME_TIME& frame : frames) {
        wall.push_back(frame.wall_ms);
        cpu.push_back(frame.cpu_ms);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    state.counters["median_ms"] = wall[wall.size() / 2];
    state.counters["worst_ms"] = wall.back();
    state.counters["cpu_median_ms"] = cpu[cpu.size() / 2];
    state.counters["cpu_worst_ms"] = cpu.back();
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["resident_MB"] = static_cast<double>(qelt::bench::resident_bytes()) / (1024.0 * 1024.0);
}

void BM_FullRepaint(benchmark::State& state) {
    GRID_FIXTURE fixture(static_cast<std::size_t>(state.range(0)));
    std::vector<FRAME_TIME> times;
    std::size_t top = 0;
    for (auto _ : state) {
        // A page the grid has not measured yet: its rows are measured while painting.
        top = (top + 5000) % fixture.source.get_count();
        fixture.grid->model().set_vertical_scroll_pos(top);
        const CFrameClock clock;
        fixture.repaint();
        times.push_back(clock.elapsed());
    }
    report(state, times);
}

void BM_JumpToRandomRow(benchmark::State& state) {
    GRID_FIXTURE fixture(static_cast<std::size_t>(state.range(0)));
    std::mt19937_64 random(20);
    std::vector<FRAME_TIME> times;
    for (auto _ : state) {
        const std::size_t row = random() % fixture.source.get_count();
        const CFrameClock clock;
        fixture.grid->model().ensure_cell_visible(row, 1);
        fixture.repaint();
        times.push_back(clock.elapsed());
    }
    report(state, times);
}

void BM_PageDownToTheBottom(benchmark::State& state) {
    GRID_FIXTURE fixture(static_cast<std::size_t>(state.range(0)));
    CGridModel& model = fixture.grid->model();
    std::vector<FRAME_TIME> times;
    for (auto _ : state) {
        model.set_vertical_scroll_pos(0);
        model.set_current_row(0, false, true, false);
        fixture.repaint();
        const int last = static_cast<int>(model.row_count()) - 1;
        while (model.current_row() < last) {
            const CFrameClock clock;
            model.on_navigation_key(GRID_KEY::page_down, {});
            fixture.repaint();
            times.push_back(clock.elapsed());
        }
    }
    report(state, times);
}

BENCHMARK(BM_FullRepaint)->Arg(100000)->Arg(1000000)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JumpToRandomRow)->Arg(100000)->Arg(1000000)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageDownToTheBottom)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
