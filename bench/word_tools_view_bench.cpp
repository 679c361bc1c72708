// The word tools' windows on the window thread: a word list of 100,000 words over the
// benchmark's corpus (a repaint of the page, Page Down, F5 and a typed translation, each with the
// rows it changed painted; a header sort with its repaint; the export of the list), the sentence
// grid above it taking 10,000 occurrences when the worker's results arrive and paging through
// them, and the phrase list over 100,000 pairs (a corrected phrase: the search stopped, the text
// split into the pools and the row asked for again; a header sort with its repaint). Each step is
// timed on its own; the counters give the median and the worst time in milliseconds, the longest
// window handler the keys ran, and the peak resident memory; the counters named "cpu_" give the
// window thread's processor time of the same steps, which waits for a processor do not stretch.
// Runs under xvfb-run.

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/splitter.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "align_wordtools_inputs.h"
#include "memory_measurement.h"
#include "processor_time.h"
#include "step_times.h"
#include "project/project_file.h"
#include "testing/handler_timer.h"
#include "text/language_support.h"
#include "textcore/utf8.h"
#include "textcore/word_ids.h"
#include "window_canvas.h"
#include "wordtools/phrase_list.h"
#include "wordtools/word_list.h"
#include "wordtools/word_list_csv.h"
#include "wordtoolsview/phrase_list_view.h"
#include "wordtoolsview/phrase_match_view.h"
#include "wordtoolsview/word_list_view.h"
#include "wordtoolsview/word_match_view.h"

namespace {

using namespace qelt;

constexpr std::size_t kRows = 100'000;
constexpr std::size_t kOccurrences = 10'000;
constexpr int body_width = 1200;
constexpr int body_height = 700;

using clock_type = bench::step_clock;
using bench::elapsed_ms;
using bench::to_ms;

using bench::STEP_TIMES;

// A key pressed in the window, handled at once.
void press(wxWindow& window, int code) {
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = code;
    key.SetEventObject(&window);
    window.GetEventHandler()->ProcessEvent(key);
}

// The words of the list: distinct corpus-like words, every third with a translation.
std::vector<WORD_FREQ_RECORD> word_rows() {
    std::vector<WORD_FREQ_RECORD> rows(kRows);
    for (std::size_t i = 0; i < kRows; ++i) {
        rows[i].word = bench::make_word(i);
        if (i % 3 == 0) rows[i].translation = bench::han_translation(i);
        rows[i].frequency = 3 + (i * 2654435761u) % 5000;
        rows[i].flags = WORD_IGNORE_CASE | WORD_INFLECTED_FORMS;
    }
    return rows;
}

// A window with a splitter holding a sentence grid over a list, as the word tool windows lay them
// out, over the first pairs of the corpus.
template <typename MATCHES, typename LIST>
struct WINDOW_FIXTURE {
    template <typename... LIST_ARGUMENTS>
    explicit WINDOW_FIXTURE(std::size_t pairs, LIST_ARGUMENTS&... arguments)
        : project(new_project_file(PROJECT_TRANSLATION, 2, 1)), source(pairs) {
        bench::start_memory_measurement();
        project->source_language_support = get_language_support(2);
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(body_width, 2 * body_height + 60));
        auto* splitter = new wxSplitterWindow(frame, wxID_ANY);
        matches = new MATCHES(splitter, *project, source);
        list = new LIST(splitter, *project, source, arguments..., *matches);
        splitter->SplitHorizontally(matches, list, body_height);
        frame->Show();
        for (int i = 0; i < 10; ++i) wxTheApp->Yield(true);
        bench::touch_canvas(canvas);
    }
    ~WINDOW_FIXTURE() {
        frame->Destroy();
        wxTheApp->Yield(true);
    }
    void paint(grid::CGridViewCtrl& grid) {
        wxMemoryDC dc(canvas);
        grid.paint_rows(dc, wxRect(0, 0, body_width, body_height));
    }

    std::unique_ptr<CProjectFile> project;
    const bench::CORPUS_SOURCE source;
    wxFrame* frame = nullptr;
    MATCHES* matches = nullptr;
    LIST* list = nullptr;
    wxBitmap canvas{body_width, body_height};
};

using WORD_WINDOW = WINDOW_FIXTURE<CWordMatchView, CWordListView>;
using PHRASE_WINDOW = WINDOW_FIXTURE<CExtractPhraseMatchWordListView, CExtractPhraseListView>;

// Repaint, Page Down, F5 and a typed translation in turn, each with its painting, each reported
// under its own name.
void BM_WordListKeys(benchmark::State& state) {
    WORD_WINDOW window(kRows);
    window.list->replace_records(word_rows());
    const std::function<void()> keys[] = {
        [] {},
        [&] { press(window.list->body(), WXK_PAGEDOWN); },
        [&] { press(window.list->body(), WXK_F5); },
        [&] {
            const int row = window.list->model().current_row();
            window.list->model().find_column(WORD_COLUMN_TRANSLATION)->set_cell_text(
                window.list->model().data_source(), static_cast<std::size_t>(row), u"新的译文");
            window.list->model().hooks.redraw_rows(row, -1);
        },
    };
    const char* const names[] = {"repaint_", "page_down_", "f5_", "typed_"};
    STEP_TIMES times[std::size(keys)];
    std::vector<double> longest;
    std::size_t step = 0;
    for (auto _ : state) {
        std::optional<testing::CHandlerTimer> timer(std::in_place);
        const std::size_t key = step++ % std::size(keys);
        times[key].time([&] {
            keys[key]();
            window.paint(*window.list);
        });
        longest.push_back(to_ms(timer->longest().duration));
    }
    for (std::size_t key = 0; key < std::size(keys); ++key) times[key].report(state, names[key]);
    std::sort(longest.begin(), longest.end());
    if (!longest.empty()) state.counters["longest_handler_ms"] = longest.back();
}
BENCHMARK(BM_WordListKeys)->Unit(benchmark::kMillisecond)->Iterations(200);

// A column's header clicked, and the name its times are reported under.
struct HEADER_CLICK {
    std::uint32_t column;
    const char* name;
};

// Header clicks on the columns in turn, each with the page painted, each column reported apart.
template <typename WINDOW>
void time_header_sorts(benchmark::State& state, WINDOW& window, const std::vector<HEADER_CLICK>& clicks) {
    std::vector<STEP_TIMES> times(clicks.size());
    std::size_t step = 0;
    for (auto _ : state) {
        const std::size_t click = step++ % clicks.size();
        times[click].time([&] {
            window.list->sort_by(clicks[click].column);
            window.paint(*window.list);
        });
    }
    for (std::size_t click = 0; click < clicks.size(); ++click) times[click].report(state, clicks[click].name);
}

void BM_WordListSort(benchmark::State& state) {
    WORD_WINDOW window(kRows);
    window.list->replace_records(word_rows());
    time_header_sorts(state, window,
                      {{WORD_COLUMN_WORD, "word_"}, {WORD_COLUMN_TRANSLATION, "translation_"},
                       {WORD_COLUMN_FREQUENCY, "frequency_"}});
}
BENCHMARK(BM_WordListSort)->Unit(benchmark::kMillisecond)->Iterations(45);

void BM_WordListExport(benchmark::State& state) {
    const std::vector<WORD_FREQ_RECORD> records = word_rows();
    const std::vector<std::uint64_t> rows = rows_in_record_order(records.size());
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "qelt_word_list_bench.csv";
    STEP_TIMES times;
    for (auto _ : state) {
        std::string error;
        times.time([&] { error = export_word_list(path, records, rows); });
        if (!error.empty()) state.SkipWithError(error.c_str());
    }
    std::filesystem::remove(path);
    times.report(state);
}
BENCHMARK(BM_WordListExport)->Unit(benchmark::kMillisecond)->Iterations(30);

// The worker's 10,000 occurrences of a new word reach the sentence grid, which shows its first
// page; then Page Down through them. Each round is another word in sentences no round before it
// showed, so the grid has read, laid out and shaped none of its cells, as when the user moves on to
// a word in the program. The process's first words also have the font engine render glyphs it
// never drew before (the corpus's Han characters are spread evenly over 3,500 of them); their
// times are reported apart, under "first_words_".
constexpr int kFirstWords = 3;
constexpr int kMatchRounds = 20;

void BM_WordMatchesArriveAndPageDown(benchmark::State& state) {
    WORD_WINDOW window(kOccurrences * (kFirstWords + kMatchRounds));
    std::vector<CSourceMatchSegmentInfo> occurrences(kOccurrences);
    STEP_TIMES first_arrive;
    STEP_TIMES first_page_down;
    STEP_TIMES arrive;
    STEP_TIMES page_down;
    std::size_t round = 0;
    for (auto _ : state) {
        const bool first_word = round < kFirstWords;
        const std::size_t first = round++ * kOccurrences;
        for (std::size_t i = 0; i < kOccurrences; ++i) occurrences[i] = {first + i, 0, 4};
        (first_word ? first_arrive : arrive).time([&] {
            window.matches->set_matches(occurrences);
            window.paint(*window.matches);
        });
        for (int page = 0; page < 5; ++page) {
            (first_word ? first_page_down : page_down).time([&] {
                press(window.matches->body(), WXK_PAGEDOWN);
                window.paint(*window.matches);
            });
        }
    }
    first_arrive.report(state, "first_words_arrive_");
    first_page_down.report(state, "first_words_page_down_");
    arrive.report(state, "arrive_");
    page_down.report(state, "page_down_");
}
BENCHMARK(BM_WordMatchesArriveAndPageDown)->Unit(benchmark::kMillisecond)->Iterations(kFirstWords + kMatchRounds);

// 100,000 pairs of two corpus words and their translation, in the pools as an extraction leaves them.
EXTRACT_PHRASE_OUTPUT phrase_pairs() {
    EXTRACT_PHRASE_OUTPUT output;
    output.results.resize(kRows);
    for (std::size_t i = 0; i < kRows; ++i) {
        CExtractPhraseResult& pair = output.results[i];
        pair.source_text = bench::make_word(i) + " " + bench::make_word(i + 7);
        pair.target_text = bench::han_translation(i);
        text_to_word_ids(pair.source_text, pair.source_ids, output.source_words, true);
        text_to_word_ids(pair.target_text, pair.target_ids, output.target_words, true);
        pair.score = 1.0 / static_cast<double>(i + 1);
    }
    return output;
}

// A corrected phrase on rows down the list: the search stopped, the words into the pool, the row
// asked for again and painted.
void BM_PhraseCorrection(benchmark::State& state) {
    EXTRACT_PHRASE_OUTPUT output = phrase_pairs();
    PHRASE_WINDOW window(kRows, output);
    STEP_TIMES times;
    int step = 0;
    for (auto _ : state) {
        const int row = (step * 997) % static_cast<int>(kRows);
        const std::u16string typed = u"corrected phrase " + utf8_to_wide_replacing(std::to_string(step++));
        times.time([&] {
            window.list->correct_text(row, PHRASE_COLUMN_PHRASE, typed);
            window.paint(*window.list);
        });
    }
    times.report(state);
}
BENCHMARK(BM_PhraseCorrection)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_PhraseSort(benchmark::State& state) {
    EXTRACT_PHRASE_OUTPUT output = phrase_pairs();
    for (std::size_t i = 0; i < output.results.size(); i += 5) output.results[i].flags |= PHRASE_CHECKED;
    PHRASE_WINDOW window(kRows, output);
    time_header_sorts(state, window,
                      {{PHRASE_COLUMN_CHECK, "check_"}, {PHRASE_COLUMN_PHRASE, "phrase_"},
                       {PHRASE_COLUMN_TRANSLATION, "translation_"}});
}
BENCHMARK(BM_PhraseSort)->Unit(benchmark::kMillisecond)->Iterations(45);

}  // namespace
