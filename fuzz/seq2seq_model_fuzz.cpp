// Loads a model made of arbitrary "model.bin", "config.json" and vocabulary bytes, and when it
// loads, translates and scores a short sentence with it. Run with -malloc_limit_mb: the reader
// allocates nothing for lengths the input does not hold.
//
// Input: one byte choosing the vocabulary files (bit 0: one shared vocabulary, else source and
// target; bit 1: the legacy one-per-line form), then "config.json" and each vocabulary as a u16
// little-endian length and its bytes, then "model.bin" to the end. Lengths are cut to what remains.
#include "mt/local/seq2seq/files_model_reader.h"
#include "mt/local/seq2seq/translator.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

std::string take_part(std::string_view& input) {
    if (input.size() < 2)
        return std::string(std::exchange(input, {}));
    const std::size_t length =
        std::min<std::size_t>(input.size() - 2, std::uint8_t(input[0]) | std::uint8_t(input[1]) << 8);
    std::string part(input.substr(2, length));
    input.remove_prefix(2 + length);
    return part;
}

std::map<std::string, std::string> model_files(std::string_view input) {
    const std::uint8_t form = input.empty() ? 0 : std::uint8_t(input[0]);
    input.remove_prefix(input.empty() ? 0 : 1);
    const std::string extension = form & 2 ? ".txt" : ".json";
    std::map<std::string, std::string> files;
    files["config.json"] = take_part(input);
    if (form & 1) {
        files["shared_vocabulary" + extension] = take_part(input);
    } else {
        files["source_vocabulary" + extension] = take_part(input);
        files["target_vocabulary" + extension] = take_part(input);
    }
    files["model.bin"] = std::string(input);
    return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qelt::seq2seq;
    ModelLoader loader(std::make_shared<CFilesModelReader>(
        "fuzz", model_files(std::string_view(reinterpret_cast<const char*>(data), size))));
    ReplicaPoolConfig config;
    config.num_threads_per_replica = 1;
    try {
        Translator translator(loader, config);
        const std::vector<std::string> source = {"\u2581the", "\u2581cat", "<unk>", "</s>"};
        TranslationOptions options;
        options.max_decoding_length = 4;
        translator.translate_batch({source}, options);
        options.beam_size = 1;
        options.return_logits_vocab = true;
        options.replace_unknowns = true;
        translator.translate_batch({source}, {{"\u2581the"}}, options);
        translator.score_batch({source}, {{"\u2581cat"}});
    } catch (const std::exception&) {
        // A model that does not load or run is refused with a reason; only a crash is a fault.
    }
    return 0;
}
