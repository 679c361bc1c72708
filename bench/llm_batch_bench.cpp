// The language-model tools' own cost, apart from the models: a batch translation of 11,000 units
// (about what a 500-page document holds) against an engine that answers at once, whose rate in
// units per second has to stay at 10,000 or more; a batch translation of 200 units on a tiny local
// model against the same 200 generations called directly (the two taking turns), which the batch
// has to stay within 5 % of, with where the batch's time goes; and a repaint of the grid of all
// engines with ten answers of 2,000 characters each, which has to stay within one frame (16 ms).
// Starts the toolkit: run under xvfb-run.
#include <benchmark/benchmark.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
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
#include "processor_time.h"
#include "sample_paragraphs.h"
#include "step_times.h"
#include "testing/gguf_models.h"
#include "testing/recording_llm_engine.h"
#include "testing/temp_dir.h"
#include "window_canvas.h"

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

using bench_clock = std::chrono::steady_clock;

double seconds_since(bench_clock::time_point start) {
    return std::chrono::duration<double>(bench_clock::now() - start).count();
}

// The local model as the manager's worker sees it: each generation timed, so that a batch's
// time splits into the worker's generations and what passes between them (the hand-overs).
class CTimedLlamaEngine final : public llm::CLLMEngine {
public:
    explicit CTimedLlamaEngine(std::shared_ptr<llm::CllamaEngine> model) : model_(std::move(model)) {}

    std::unique_ptr<llm::CLLMContext> create_context(std::shared_ptr<llm::CLLMInputSource> input,
                                                     llm::LLM_TEXT_CALLBACK on_text, llm::LLM_STATE_CALLBACK on_state,
                                                     std::string system_prompt, std::vector<llm::LLM_MESSAGE> messages,
                                                     bool interactive) override {
        return model_->create_context(std::move(input), std::move(on_text), std::move(on_state), std::move(system_prompt),
                                      std::move(messages), interactive);
    }
    std::string get_name() override { return model_->get_name(); }
    bool generate(std::string& output, const std::string& system_prompt,
                  const std::vector<llm::LLM_MESSAGE>& messages) override {
        const auto start = bench_clock::now();
        const bool generated = model_->generate(output, system_prompt, messages);
        generating_ns_ += std::chrono::duration_cast<std::chrono::nanoseconds>(bench_clock::now() - start).count();
        return generated;
    }

    const std::shared_ptr<llm::CllamaEngine>& model() const { return model_; }
    // Seconds spent generating since the last call.
    double take_generating_seconds() { return static_cast<double>(generating_ns_.exchange(0)) / 1e9; }

private:
    std::shared_ptr<llm::CllamaEngine> model_;
    std::atomic<std::int64_t> generating_ns_{0};
};

class CTimedLocalEngines final : public llm::ILLMLocalEngines {
public:
    bool read_gguf_metadata(const std::filesystem::path& file, std::map<std::string, std::string>& values) override {
        return llm::read_gguf_metadata(values, file);
    }
    std::shared_ptr<llm::CLLMEngine> get_llama_engine(const std::filesystem::path& file, std::string& error) override {
        std::shared_ptr<llm::CllamaEngine> model = llm::get_llama_engine(file, error);
        if (!model) return nullptr;
        const std::lock_guard guard(lock_);
        timed_ = std::make_shared<CTimedLlamaEngine>(std::move(model));
        return timed_;
    }
    void clear_llama_engines() override { llm::clear_llama_engines(); }

    // The engine the worker loaded; null before the first request was served.
    std::shared_ptr<CTimedLlamaEngine> timed() {
        const std::lock_guard guard(lock_);
        return timed_;
    }

private:
    std::mutex lock_;
    std::shared_ptr<CTimedLlamaEngine> timed_;
};

// A manager whose one local engine runs a tiny model of the fixture generator that answers
// "m：译文" to any prompt.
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
    std::shared_ptr<CTimedLlamaEngine> engine() { return models_.timed(); }

private:
    testing::TempDir folder_;
    CTimedLocalEngines models_;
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

// What one side of the comparison cost: the wall time; the processor time of every thread of
// the process, and of it the time in the kernel; the kernel's count of waits (a thread gave up
// its processor: the generation's threads sleep at every step of the computation); for the
// batch, the time the worker spent inside generations.
struct PHASE_COST {
    double seconds = 0, processor_seconds = 0, system_seconds = 0, generating_seconds = 0;
    long waits = 0;

    PHASE_COST& operator+=(const PHASE_COST& other) {
        seconds += other.seconds;
        processor_seconds += other.processor_seconds;
        system_seconds += other.system_seconds;
        generating_seconds += other.generating_seconds;
        waits += other.waits;
        return *this;
    }
};

double seconds_of(const timeval& time) { return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6; }

class CPhaseMeter {
public:
    CPhaseMeter() : start_(bench_clock::now()), processor_(bench::process_cpu_time()) { getrusage(RUSAGE_SELF, &usage_); }

    PHASE_COST cost() const {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        PHASE_COST cost;
        cost.seconds = seconds_since(start_);
        cost.processor_seconds = std::chrono::duration<double>(bench::process_cpu_time() - processor_).count();
        cost.system_seconds = seconds_of(usage.ru_stime) - seconds_of(usage_.ru_stime);
        cost.waits = usage.ru_nvcsw - usage_.ru_nvcsw;
        return cost;
    }

private:
    bench_clock::time_point start_;
    std::chrono::nanoseconds processor_;
    rusage usage_{};
};

// The batch over the file; false when a unit went unanswered.
bool timed_batch(llm::CLLMEngineManager& manager, CTimedLlamaEngine& worker_engine, const LLM_BATCH_SETUP& setup,
                 const CDataFile& file, PHASE_COST& cost) {
    CTaskProgress progress;
    worker_engine.take_generating_seconds();
    const CPhaseMeter meter;
    const LLM_BATCH_RESULT result = run_llm_batch(manager, setup, file, progress);
    cost = meter.cost();
    cost.generating_seconds = worker_engine.take_generating_seconds();
    return result.error.empty() && result.outputs.size() == file.records.size();
}

// What the engine's worker does for each unit, called directly: one generation per source.
bool timed_direct_calls(llm::CllamaEngine& engine, const CDataFile& file, PHASE_COST& cost) {
    const CPhaseMeter meter;
    for (const CTranslationRecord& record : file.records) {
        std::string answer;
        if (!engine.generate(answer, "", {{"user", record.source}})) return false;
        benchmark::DoNotOptimize(answer);
    }
    cost = meter.cost();
    cost.generating_seconds = cost.seconds;
    return true;
}

void report_phase(benchmark::State& state, const std::string& side, const PHASE_COST& cost, double units) {
    state.counters[side + "_units/s"] = units / cost.seconds;
    state.counters[side + "_processor_ms/unit"] = cost.processor_seconds * 1e3 / units;
    state.counters[side + "_system_ms/unit"] = cost.system_seconds * 1e3 / units;
    state.counters[side + "_waits/unit"] = static_cast<double>(cost.waits) / units;
}

// The batch and the direct calls take turns this often. On a machine that others share, the same
// generations called twice in a row differ by half their time at four threads, with the load of the
// moment; turns of a fraction of a second let both sides meet the same load. Each turn's batch is
// a run of its own, so the batch's start and end count twenty times in 200 units, not once.
constexpr std::size_t turn_units = 10;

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
    CTaskProgress loading;
    const std::shared_ptr<CTimedLlamaEngine> worker_engine =
        run_llm_batch(*local.manager(), setup, file, loading).outputs.size() == 1 ? local.engine() : nullptr;
    if (!worker_engine) {
        state.SkipWithError("the local engine did not answer");
        return;
    }
    llm::CllamaEngine& engine = *worker_engine->model();
    engine.parameters.threads = static_cast<std::int32_t>(state.range(0));
    PHASE_COST batch_total, direct_total;
    bool batch_first = true;
    for (auto _ : state) {
        PHASE_COST batch_units;
        for (std::size_t turn = 0; turn < local_units / turn_units; ++turn) {
            fill_fresh_units(file, turn_units, round++);
            PHASE_COST batch, direct;
            const bool answered = batch_first ? timed_batch(*local.manager(), *worker_engine, setup, file, batch) &&
                                                    timed_direct_calls(engine, file, direct)
                                              : timed_direct_calls(engine, file, direct) &&
                                                    timed_batch(*local.manager(), *worker_engine, setup, file, batch);
            if (!answered) {
                state.SkipWithError("a unit went unanswered");
                return;
            }
            batch_first = !batch_first;
            batch_units += batch;
            direct_total += direct;
        }
        batch_total += batch_units;
        state.SetIterationTime(batch_units.seconds);
    }
    const double units = static_cast<double>(state.iterations() * local_units);
    report_phase(state, "batch", batch_total, units);
    report_phase(state, "direct", direct_total, units);
    state.counters["batch/direct"] = batch_total.seconds / direct_total.seconds;
    // Where a difference comes from: the worker's generations against the direct ones (the same
    // calls on another thread), and what passes between two generations on the worker: the
    // batch's own work and its two hand-overs per unit.
    state.counters["worker_generating/direct"] = batch_total.generating_seconds / direct_total.seconds;
    state.counters["batch_own_ms/unit"] = (batch_total.seconds - batch_total.generating_seconds) * 1e3 / units;
    state.counters["batch_own_share"] = (batch_total.seconds - batch_total.generating_seconds) / batch_total.seconds;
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
    bench::touch_canvas(canvas);
    std::vector<double> times;
    // The window thread's processor time too: on a busy machine a repaint may wait for a processor.
    std::vector<double> processor_times;
    for (auto _ : state) {
        const auto start = bench::step_clock::now();
        const auto processor_start = bench::thread_cpu_time();
        grid->refresh();
        wxMemoryDC dc(canvas);
        grid->paint_rows(dc, wxRect(size));
        processor_times.push_back(bench::to_ms(bench::thread_cpu_time() - processor_start));
        times.push_back(bench::elapsed_ms(start));
    }
    frame->Destroy();
    bench::report(state, times);
    bench::report(state, processor_times, "cpu_");
}
BENCHMARK(BM_MultipleViewRepaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);

}  // namespace
}  // namespace qelt
