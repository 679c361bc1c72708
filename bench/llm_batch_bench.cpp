// The language-model tools' own cost, apart from the models: a batch translation of 11,000 units
// (about what a 500-page document holds) against an engine that answers at once, whose rate in
// units per second has to stay at 10,000 or more; a batch translation of 200 units on a tiny local
// model against the same 200 generations called directly, which the batch has to stay within 5 %
// of; and a repaint of the grid of all engines with ten answers of 2,000 characters each, which
// has to stay within one frame (16 ms). Starts the toolkit: run under xvfb-run.
#include <benchmark/benchmark.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "assistant/llm_batch.h"
#include "base/task_runner.h"
#include "editor/engine_result_panes.h"
#include "editor/llm_view_state.h"
#include "llm/llm_engine_manager.h"
#include "llm/local/llama_engine.h"
#include "project/data_file.h"
#include "project/project_file.h"
#include "sample_paragraphs.h"
#include "testing/gguf_models.h"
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

constexpr std::size_t local_units = 200;

// A manager whose one local engine runs a tiny model of the fixture generator that answers
// "m：译文" to any prompt, and the engine it loaded.
class CTinyLocalModel {
public:
    CTinyLocalModel() {
        const std::filesystem::path model = folder_.path() / "tiny.gguf";
        if (!testing::write_gguf_model(model, "scripted", testing::chinese_answer_pieces)) return;
        llm::LLM_MANAGER_OPTIONS options;
        options.local_engines = &models_;
        options.user_folder = folder_.path();
        options.program_folder = folder_.path();
        manager_ = std::make_unique<llm::CLLMEngineManager>(std::move(options));
        manager_->parse_engine_list(R"([{"name": "本地模型", "code": "L", "type": "local",
            "model_list": [{"arch": "llama", "name": "qelt-tiny", "type": 0}], "params": [{"path": ""}]}])");
        manager_->find_engine("L")->set_parameters({{"path", model.string()}});
    }

    llm::CLLMEngineManager* manager() { return manager_.get(); }
    // The model the worker loaded; null before the first request was served.
    std::shared_ptr<llm::CllamaEngine> engine() {
        llm::CLLMEngineInfoEX& description = *manager_->find_engine("L");
        const std::lock_guard guard(description.lock);
        return std::dynamic_pointer_cast<llm::CllamaEngine>(description.engine);
    }

private:
    testing::TempDir folder_;
    llm::CLlamaLocalEngines models_;
    std::unique_ptr<llm::CLLMEngineManager> manager_;
};

// Untranslated units of a sentence's length whose sources no earlier round asked for, so that the
// engine's cache of answers never serves them.
void fill_fresh_units(CDataFile& file, std::size_t count, std::size_t round) {
    const std::vector<std::string>& paragraphs = bench::english_paragraphs();
    file.records.clear();
    for (std::size_t unit = 0; unit < count; ++unit) {
        CTranslationRecord record;
        record.id = static_cast<std::uint32_t>(unit + 1);
        const std::string& paragraph = paragraphs[unit % paragraphs.size()];
        record.source = std::to_string(round) + "." + std::to_string(unit) + " " + paragraph.substr(0, 60);
        file.records.push_back(std::move(record));
    }
}

using bench_clock = std::chrono::steady_clock;

double seconds_since(bench_clock::time_point start) {
    return std::chrono::duration<double>(bench_clock::now() - start).count();
}

// The batch over the file; false when a unit went unanswered.
bool timed_batch(llm::CLLMEngineManager& manager, const LLM_BATCH_SETUP& setup, const CDataFile& file, double& seconds) {
    CTaskProgress progress;
    const auto start = bench_clock::now();
    const LLM_BATCH_RESULT result = run_llm_batch(manager, setup, file, progress);
    seconds = seconds_since(start);
    return result.error.empty() && result.outputs.size() == file.records.size();
}

// What the engine's worker does for each unit, called directly: one generation per source.
bool timed_direct_calls(llm::CllamaEngine& engine, const CDataFile& file, double& seconds) {
    const auto start = bench_clock::now();
    for (const CTranslationRecord& record : file.records) {
        std::string answer;
        if (!engine.generate(answer, "", {{"user", record.source}})) return false;
        benchmark::DoNotOptimize(answer);
    }
    seconds = seconds_since(start);
    return true;
}

void BM_LocalModelBatchAgainstDirectCalls(benchmark::State& state) {
    static CTinyLocalModel local;
    if (!local.manager()) {
        state.SkipWithError("the tiny model could not be written");
        return;
    }
    const std::unique_ptr<CProjectFile> project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    llm::LLM_COMMAND command;
    command.name = "翻译";
    command.chat_prompt = "{{SourceSentence}}";
    command.flags = llm::LLM_CMD_GENERATE_TRANSLATION;
    const LLM_BATCH_SETUP setup = make_llm_batch_setup(*project, LLM_BATCH_KIND::translation, "L", command, false, nullptr);
    CDataFile file;
    // Shared by every run of the process, so that no run asks for a source an earlier one did.
    static std::size_t round = 0;
    // One unit loads the model in the worker, outside the figures.
    fill_fresh_units(file, 1, round++);
    double seconds = 0;
    const std::shared_ptr<llm::CllamaEngine> engine = timed_batch(*local.manager(), setup, file, seconds) ? local.engine() : nullptr;
    if (!engine) {
        state.SkipWithError("the local engine did not answer");
        return;
    }
    engine->parameters.threads = static_cast<std::int32_t>(state.range(0));
    double batch_seconds = 0, direct_seconds = 0;
    bool batch_first = true;
    for (auto _ : state) {
        fill_fresh_units(file, local_units, round++);
        double batch = 0, direct = 0;
        // Alternating the order spreads any drift of the machine's load over both.
        const bool answered = batch_first ? timed_batch(*local.manager(), setup, file, batch) &&
                                                timed_direct_calls(*engine, file, direct)
                                          : timed_direct_calls(*engine, file, direct) &&
                                                timed_batch(*local.manager(), setup, file, batch);
        if (!answered) {
            state.SkipWithError("a unit went unanswered");
            return;
        }
        batch_first = !batch_first;
        batch_seconds += batch;
        direct_seconds += direct;
        state.SetIterationTime(batch);
    }
    const double units = static_cast<double>(state.iterations() * local_units);
    state.counters["batch_units/s"] = units / batch_seconds;
    state.counters["direct_units/s"] = units / direct_seconds;
    state.counters["batch/direct"] = batch_seconds / direct_seconds;
}
// On one thread and on four, the engine's own choice on a machine of eight.
BENCHMARK(BM_LocalModelBatchAgainstDirectCalls)->Arg(1)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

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
