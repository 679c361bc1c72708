// Decoding speed of the local sequence-to-sequence runtime against the machine's memory bandwidth,
// on a Transformer-base model (6 + 6 layers, width 512, 8 heads, feed-forward 2048, 32k shared
// vocabulary, random weights) that the model writer makes when the benchmark starts, with int8 and
// float32 weights, greedy and beam 4, on 1 and 4 threads (2 where the machine has fewer cores).
//
// Decoding one token for one to four hypotheses reads every decoder weight once, so its rate is
// bounded by the memory bandwidth: BM_StreamingRead measures it over a 1 GiB buffer, and each
// BM_Decode run reports
//   steps/s  decoding steps (output tokens) per second, the encoder's time taken off;
//   bound    the bandwidth on as many threads divided by the bytes of weights one step reads
//            (decoder layers and output projection, with scales, biases and norms);
//   share    steps/s ÷ bound; the target for int8 weights is at least 0.6.
// BM_Encoder times the encoder (and the single step that follows it) for the 25-token source.
// BM_LoadFromPackage reports the peak resident memory while a model loads from a model package,
// against the size of its "model.bin" (target: at most twice).
#include <benchmark/benchmark.h>

#include "memory_measurement.h"
#include "mt/local/model_package.h"
#include "mt/local/seq2seq/files_model_reader.h"
#include "mt/local/seq2seq/translator.h"
#include "seq2seq_models/model_writer.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace qelt::seq2seq {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t source_length = 25;
// Every decoding runs this many steps: the minimum length keeps the end token out until then.
constexpr std::size_t decoding_steps = 64;
constexpr std::size_t streamed_bytes = std::size_t(1) << 30;

writer::TRANSFORMER_SHAPE base_shape(DataType weights) {
    writer::TRANSFORMER_SHAPE shape;
    shape.weights = weights;
    return shape;
}

DataType weights_of(const benchmark::State& state) { return state.range(0) == 8 ? DataType::INT8 : DataType::FLOAT32; }

std::size_t max_threads() { return std::thread::hardware_concurrency() >= 4 ? 4 : 2; }

// The model folder on disk, made once per weight type and removed when the benchmark ends.
class CBenchModel {
public:
    explicit CBenchModel(DataType weights)
        : folder(std::filesystem::temp_directory_path() /
                 ("qelt-seq2seq-bench-" + std::to_string(getpid()) + "-" + std::to_string(int(weights)))) {
        const writer::ModelFiles files = writer::random_transformer(base_shape(weights));
        model_bin_bytes = files.at("model.bin").size();
        if (const std::string error = writer::write_model_folder(folder, files); !error.empty())
            throw std::runtime_error(error);
    }
    ~CBenchModel() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    CBenchModel(const CBenchModel&) = delete;
    CBenchModel& operator=(const CBenchModel&) = delete;

    // A package of the folder's files, written on first use.
    const std::filesystem::path& package() {
        if (!package_path.empty())
            return package_path;
        mt::local::CModelPackage writer;
        writer.type = 1;
        writer.source_languages = "en";
        writer.target_languages = "zh";
        std::vector<std::u16string> inputs;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            inputs.push_back(entry.path().u16string());
        const std::filesystem::path path = folder.string() + ".package";
        if (const std::string error = writer.write(path.u16string(), inputs); !error.empty())
            throw std::runtime_error(error);
        package_path = path;
        return package_path;
    }

    std::filesystem::path folder;
    std::filesystem::path package_path;
    std::size_t model_bin_bytes = 0;
};

CBenchModel& bench_model(DataType weights) {
    static std::map<DataType, std::unique_ptr<CBenchModel>> models;
    auto& model = models[weights];
    if (!model)
        model = std::make_unique<CBenchModel>(weights);
    return *model;
}

std::unique_ptr<Translator> load_translator(DataType weights, std::size_t threads) {
    ModelLoader loader(CFilesModelReader::from_folder(bench_model(weights).folder));
    ReplicaPoolConfig config;
    config.num_threads_per_replica = threads;
    return std::make_unique<Translator>(loader, config);
}

// Bytes of weights one decoding step reads. The keys and values of the encoder output are
// projected once per source, so their matrices do not count.
double step_bytes(const writer::TRANSFORMER_SHAPE& shape) {
    const double item = double(item_size(shape.weights));
    const double d = double(shape.width);
    const double ff = double(shape.feed_forward);
    const bool scaled = shape.weights == DataType::INT8;
    const auto matrix = [&](double rows, double cols, bool bias) {
        return rows * cols * item + (scaled ? rows * 4 : 0) + (bias ? rows * 4 : 0);
    };
    const double norm = 2 * d * 4;
    const double layer = matrix(3 * d, d, true) + matrix(d, d, true) + matrix(d, d, true) + matrix(d, d, true) +
                         matrix(ff, d, true) + matrix(d, ff, true) + 3 * norm;
    return double(shape.decoder_layers) * layer + norm + matrix(double(shape.vocabulary), d, false);
}

// The 1 GiB buffer, touched once so that its pages exist before any timing.
const std::vector<std::uint64_t>& stream_buffer() {
    static const std::vector<std::uint64_t> buffer = [] {
        std::vector<std::uint64_t> values(streamed_bytes / sizeof(std::uint64_t));
        std::iota(values.begin(), values.end(), std::uint64_t(1));
        return values;
    }();
    return buffer;
}

// Two 64-bit lanes: the adds keep up with the memory, so the loop measures the memory.
using Lanes = std::uint64_t __attribute__((vector_size(16)));

// Reads the whole buffer once, split among `threads`; the sums keep the reads from being dropped.
std::uint64_t stream_once(std::size_t threads) {
    const std::vector<std::uint64_t>& buffer = stream_buffer();
    std::vector<std::uint64_t> sums(threads);
    const auto read_share = [&](std::size_t index) {
        const std::size_t begin = buffer.size() * index / threads / 8 * 8;
        const std::size_t end = buffer.size() * (index + 1) / threads / 8 * 8;
        Lanes a{}, b{}, c{}, e{};
        for (std::size_t i = begin; i < end; i += 8) {
            Lanes lanes[4];
            std::memcpy(lanes, &buffer[i], sizeof lanes);
            a += lanes[0];
            b += lanes[1];
            c += lanes[2];
            e += lanes[3];
        }
        const Lanes total = a + b + c + e;
        sums[index] = total[0] + total[1];
    };
    std::vector<std::thread> helpers;
    for (std::size_t i = 1; i < threads; ++i)
        helpers.emplace_back(read_share, i);
    read_share(0);
    for (std::thread& helper : helpers)
        helper.join();
    return std::accumulate(sums.begin(), sums.end(), std::uint64_t(0));
}

// Bytes per second, the best of three reads.
double streaming_bandwidth(std::size_t threads) {
    static std::map<std::size_t, double> measured;
    if (const auto it = measured.find(threads); it != measured.end())
        return it->second;
    double best = 0;
    for (int run = 0; run < 3; ++run) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(stream_once(threads));
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        best = std::max(best, double(streamed_bytes) / seconds);
    }
    return measured[threads] = best;
}

void BM_StreamingRead(benchmark::State& state) {
    const std::size_t threads = std::size_t(state.range(0));
    stream_buffer();
    for (auto _ : state)
        benchmark::DoNotOptimize(stream_once(threads));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(streamed_bytes));
}
BENCHMARK(BM_StreamingRead)->Arg(1)->Arg(max_threads())->Unit(benchmark::kMillisecond)->UseRealTime();

std::vector<std::string> source_tokens() {
    std::vector<std::string> tokens;
    for (std::size_t i = 0; i + 1 < source_length; ++i)
        tokens.push_back("\u2581w" + std::to_string(100 + 37 * i));
    tokens.push_back("</s>");
    return tokens;
}

TranslationOptions fixed_length(std::size_t beam, std::size_t steps) {
    TranslationOptions options;
    options.beam_size = beam;
    options.min_decoding_length = steps;
    options.max_decoding_length = steps;
    return options;
}

double seconds_of(Translator& translator, const TranslationOptions& options) {
    const auto start = Clock::now();
    benchmark::DoNotOptimize(translator.translate_batch({source_tokens()}, options));
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The encoder and the first step: the least of five runs.
double encoder_seconds(Translator& translator, std::size_t beam) {
    double least = 1e9;
    for (int run = 0; run < 5; ++run)
        least = std::min(least, seconds_of(translator, fixed_length(beam, 1)));
    return least;
}

void BM_Encoder(benchmark::State& state) {
    const auto translator = load_translator(weights_of(state), std::size_t(state.range(2)));
    for (auto _ : state)
        benchmark::DoNotOptimize(translator->translate_batch({source_tokens()}, fixed_length(1, 1)));
}

void BM_Decode(benchmark::State& state) {
    const DataType weights = weights_of(state);
    const std::size_t beam = std::size_t(state.range(1));
    const std::size_t threads = std::size_t(state.range(2));
    const auto translator = load_translator(weights, threads);
    const double encoder = encoder_seconds(*translator, beam);
    double decoding = 0;
    for (auto _ : state)
        decoding += seconds_of(*translator, fixed_length(beam, decoding_steps)) - encoder;
    const double steps_per_second = double(state.iterations() * (decoding_steps - 1)) / decoding;
    const double bound = streaming_bandwidth(threads) / step_bytes(base_shape(weights));
    state.counters["steps/s"] = steps_per_second;
    state.counters["bound"] = bound;
    state.counters["share"] = steps_per_second / bound;
    state.counters["encoder_ms"] = encoder * 1e3;
}

void BM_LoadFromPackage(benchmark::State& state) {
    CBenchModel& model = bench_model(weights_of(state));
    const std::u16string package = model.package().u16string();
    std::size_t peak = 0;
    for (auto _ : state) {
        const std::size_t before = bench::start_memory_measurement();
        auto opened = std::make_unique<mt::local::CModelPackage>();
        if (!opened->open(package)) {
            state.SkipWithError("the package does not open");
            return;
        }
        ModelLoader loader(std::make_shared<mt::local::CCT2ModelReader>(std::move(opened)));
        ReplicaPoolConfig config;
        config.num_threads_per_replica = 1;
        const Translator translator(loader, config);
        peak = std::max(peak, bench::peak_resident_bytes() - before);
    }
    state.counters["peak_MB"] = double(peak) / 1e6;
    state.counters["model_bin_MB"] = double(model.model_bin_bytes) / 1e6;
    state.counters["peak/model_bin"] = double(peak) / double(model.model_bin_bytes);
}

// range(0): 8 for int8 weights, 32 for float32.
void weight_types(benchmark::internal::Benchmark* bench) {
    for (const int weights : {8, 32})
        bench->Args({weights});
}

void threads_per_type(benchmark::internal::Benchmark* bench) {
    for (const int weights : {8, 32})
        for (const std::size_t threads : {std::size_t(1), max_threads()})
            bench->Args({weights, 1, std::int64_t(threads)});
}

void beams_per_type(benchmark::internal::Benchmark* bench) {
    for (const int weights : {8, 32})
        for (const int beam : {1, 4})
            for (const std::size_t threads : {std::size_t(1), max_threads()})
                bench->Args({weights, beam, std::int64_t(threads)});
}

BENCHMARK(BM_Encoder)->Apply(threads_per_type)->ArgNames({"bits", "beam", "threads"})->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Decode)->Apply(beams_per_type)->ArgNames({"bits", "beam", "threads"})->Unit(benchmark::kMillisecond)
    ->UseRealTime()->Iterations(3);
BENCHMARK(BM_LoadFromPackage)->Apply(weight_types)->ArgNames({"bits"})->Unit(benchmark::kMillisecond)
    ->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace qelt::seq2seq
