// The language-model tools' own cost, apart from the models: a batch translation of 11,000 units
// (about what a 500-page document holds) against an engine that answers at once, whose rate in
// units per second has to stay at 10,000 or more, and a repaint of the grid of all engines with
// ten answers of 2,000 characters each, which has to stay within one frame (16 ms). Starts the
// toolkit: run under xvfb-run.
#include <benchmark/benchmark.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "assistant/llm_batch.h"
#include "base/task_runner.h"
#include "editor/engine_result_panes.h"
#include "editor/llm_view_state.h"
#include "project/data_file.h"
#include "project/project_file.h"
#include "sample_paragraphs.h"
#include "testing/recording_llm_engine.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

constexpr std::size_t batch_units = 11'000;

// Untranslated units cut from the sample paragraphs, each numbered so that no two are alike.
void fill_untranslated_document(CDataFile& file) {
    const std::vector<std::string>& paragraphs = bench::english_paragraphs();
    for (std::size_t unit = 0; unit < batch_units; ++unit) {
        CTranslationRecord record;
        record.id = static_cast<std::uint32_t>(unit + 1);
        record.source = std::to_string(unit) + " " + paragraphs[unit % paragraphs.size()];
        file.records.push_back(std::move(record));
    }
}

void BM_BatchTranslationOwnWork(benchmark::State& state) {
    const testing::TempDir folder;
    testing::CRecordingLLMManager llm(folder.path());
    const std::unique_ptr<CProjectFile> project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    llm::LLM_COMMAND command;
    command.name = "翻译";
    command.system_prompt = "Translate from {{SourceLanguage}} to {{TargetLanguage}}.";
    command.chat_prompt = "{{SourceSentence}}";
    command.flags = llm::LLM_CMD_GENERATE_TRANSLATION;
    const LLM_BATCH_SETUP setup = make_llm_batch_setup(*project, LLM_BATCH_KIND::translation, "L", command, false, nullptr);
    CDataFile file;
    fill_untranslated_document(file);
    std::size_t answered = 0;
    for (auto _ : state) {
        CTaskProgress progress;
        const LLM_BATCH_RESULT result = run_llm_batch(llm.manager(), setup, file, progress);
        answered = result.outputs.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["units"] = static_cast<double>(answered);
    state.counters["units_per_s"] =
        benchmark::Counter(static_cast<double>(answered * state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BatchTranslationOwnWork)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ten engines' rows, each answered with 2,000 characters of Chinese text.
void fill_ten_answers(CLLMViewState& answers) {
    std::vector<LLM_ENGINE_ENTRY> engines;
    for (int engine = 0; engine < 10; ++engine)
        engines.push_back({"E" + std::to_string(engine), "模型" + std::to_string(engine)});
    answers.set_engines(engines);
    answers.set_multiple_mode(true);
    const std::string& paragraph = bench::chinese_paragraphs().front();
    std::string answer;
    while (answer.size() < 2'000 * 3)
        answer += paragraph;
    for (const LLM_ENGINE_ENTRY& engine : engines)
        answers.deliver(engine.code, answers.request_id(), nullptr, answer);
}

void BM_MultipleViewRepaint(benchmark::State& state) {
    CLLMViewState answers;
    fill_ten_answers(answers);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "llm", wxDefaultPosition, wxSize(1200, 800));
    auto* grid = new CMultipleEngineView(frame, answers, frame->GetFont(), {u"语言模型", u"内容"});
    frame->Show();
    grid->SetSize(frame->GetClientSize());
    grid->rebuild_rows();
    grid->Update();
    // What a repaint after an answer does: the rows taken and measured again, then the body's rows
    // painted onto a bitmap of the body's size.
    const wxSize size = grid->body().GetClientSize();
    wxBitmap canvas(size);
    for (auto _ : state) {
        grid->refresh();
        wxMemoryDC dc(canvas);
        grid->paint_rows(dc, wxRect(size));
    }
    frame->Destroy();
}
BENCHMARK(BM_MultipleViewRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qelt
