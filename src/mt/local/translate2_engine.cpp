/*
 * Turns a model package into a ready translation engine and runs single texts through it.
 * load_translate2_engine opens the package, checks its version, has the kind chosen, fills the
 * tokenizers, and then moves the package into the engine, which reads the model through it.
 * translate takes a text through the kind's prepare_input, the translator and the kind's
 * decode_output. Exceptions from loading the model or running the translator are caught and become
 * false or an error text.
 */
#include "mt/local/translate2_engine.h"

#include "mt/local/translate2_engine_kinds.h"

#include <exception>
#include <stdexcept>

namespace qelt::mt::local {

namespace {

// Each tokenizer from its member, in the kind's order; false at the first one missing or unusable.
bool load_tokenizers(const CModelPackage& package, const std::vector<TOKENIZER_MEMBER>& tokenizers) {
    // The buffer is reused for each member, so `serialized` must be parsed before the next read.
    std::vector<std::uint8_t> bytes;
    for (const TOKENIZER_MEMBER& member : tokenizers) {
        if (!package.read_member(member.name, bytes)) return false;
        const absl::string_view serialized(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (!member.tokenizer->LoadFromSerializedProto(serialized).ok()) return false;
    }
    return true;
}

}  // namespace

bool CTranslate2Engine::set_bool_option(std::string_view, bool) { return false; }

bool CTranslate2Engine::set_int_option(std::string_view, int) { return false; }

bool CTranslate2Engine::get_languages(std::string&, std::string&) { return false; }

MT_ERROR CBaseTranslate2Engine::translate(std::string& output, std::string_view text, const char* target,
                                          const char* source) {
    std::vector<std::vector<std::string>> source_batch(1);
    std::vector<std::vector<std::string>> prefix_batch(1);
    if (!prepare_input(source_batch[0], prefix_batch[0], text, target, source)) {
        // Nothing to translate counts as success with an empty output, not as an error.
        output.clear();
        return std::nullopt;
    }
    try {
        if (prefix_batch[0].empty()) prefix_batch.clear();
        // Assigned only after decoding has succeeded, so an exception leaves the caller's `output`
        // untouched.
        output = best_translation(translator->translate_batch(source_batch, prefix_batch, options, 0,
                                                              seq2seq::BatchType::Examples));
        return std::nullopt;
    } catch (const std::exception&) {
        return std::string(translate_error_text);
    }
}

std::string CBaseTranslate2Engine::best_translation(const std::vector<seq2seq::TranslationResult>& results) {
    if (results.empty()) return {};
    // translate catches this and returns its error text, whereas an empty result list gives an
    // empty translation.
    if (results.front().hypotheses.empty()) throw std::runtime_error("the translation has no hypothesis");
    return decode_output(results.front().hypotheses.front());
}

bool CBaseTranslate2Engine::set_bool_option(std::string_view name, bool value) {
    if (name != "replace_unknowns") return false;
    options.replace_unknowns = value;
    return true;
}

bool CBaseTranslate2Engine::set_int_option(std::string_view name, int value) {
    // Checked before the casts below, where -1 would wrap to the largest std::size_t and in effect
    // lift the limit. Zero is accepted.
    if (value < 0) return false;
    if (name == "max_decoding_length") {
        options.max_decoding_length = static_cast<std::size_t>(value);
        return true;
    }
    if (name == "max_input_length") {
        options.max_input_length = static_cast<std::size_t>(value);
        return true;
    }
    return false;
}

bool CBaseTranslate2Engine::get_languages(std::string& source, std::string& target) {
    if (!model_reader) return false;
    source = model_reader->model_package().source_languages;
    target = model_reader->model_package().target_languages;
    return true;
}

bool CBaseTranslate2Engine::load_from_package(std::unique_ptr<CModelPackage> package, const char* device) {
    try {
        // Stored before the loader and translator are built, so package_too_large can still ask
        // the package why loading failed.
        model_reader = std::make_shared<CCT2ModelReader>(std::move(package));
        model_loader = std::make_unique<seq2seq::ModelLoader>(model_reader);
        model_loader->device = seq2seq::str_to_device(device);
        model_loader->device_indices = {0};
        model_loader->compute_type = seq2seq::ComputeType::DEFAULT;
        model_loader->num_replicas_per_device = 1;
        seq2seq::ReplicaPoolConfig config;
        config.num_threads_per_replica = 0;
        config.max_queued_batches = 0;
        config.cpu_core_offset = -1;
        // The constructor reads the model, so one that cannot be loaded throws here and ends as
        // false.
        translator = std::make_unique<seq2seq::Translator>(*model_loader, config);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool CBaseTranslate2Engine::package_too_large() const {
    return model_reader && model_reader->model_package().too_large();
}

std::unique_ptr<CTranslate2Engine> load_translate2_engine(const std::u16string& path, int& code) {
    auto package = std::make_unique<CModelPackage>();
    if (!package->open(path)) {
        code = engine_not_package;
        return nullptr;
    }
    if (package->version != model_package_version) {
        code = engine_unknown_version;
        return nullptr;
    }
    // Set ahead of the remaining steps: each early return below reports this code unless a more
    // exact one replaces it.
    code = engine_not_usable;
    std::vector<TOKENIZER_MEMBER> tokenizers;
    std::unique_ptr<CBaseTranslate2Engine> engine = make_translate2_engine(package->type, tokenizers);
    if (!engine) return nullptr;
    if (!load_tokenizers(*package, tokenizers)) {
        // load_tokenizers only borrows the package, so it can be asked directly here; after the
        // move below, only the engine can answer.
        if (package->too_large()) code = engine_too_large;
        return nullptr;
    }
    if (!engine->load_from_package(std::move(package), "auto")) {
        if (engine->package_too_large()) code = engine_too_large;
        return nullptr;
    }
    code = engine_loaded;
    return engine;
}

}  // namespace qelt::mt::local
