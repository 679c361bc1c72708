#pragma once
// The local neural engines: a sequence-to-sequence model from a model package, run by the
// project's own runtime and tokenised with SentencePiece. Six kinds differ in their tokenizers and
// in how they tell the model the languages; load_translate2_engine picks the kind from the
// package. The engines hold no lock: their owner, the local engine adapter, serialises every call.

#include "mt/local/model_package.h"
#include "mt/translation_engine.h"

#include "mt/local/seq2seq/model_loader.h"
#include "mt/local/seq2seq/translator.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qelt::mt::local {

inline constexpr std::string_view translate_error_text = "Error translate.";

class CTranslate2Engine {
public:
    virtual ~CTranslate2Engine() = default;
    // Translates one text; on success `output` holds the translation, possibly empty, and on
    // failure it is left as it was. The target code comes first.
    virtual MT_ERROR translate(std::string& output, std::string_view text, const char* target, const char* source) = 0;
    // True when the name is a known option (exact case); the value is then in force.
    virtual bool set_bool_option(std::string_view name, bool value);
    virtual bool set_int_option(std::string_view name, int value);
    // The language codes of both sides, each followed by a colon; false without a model.
    virtual bool get_languages(std::string& source, std::string& target);
    // The token or prompt text that tells the model this language, or null.
    virtual const char* get_language_token(const char* code) = 0;
};

class CBaseTranslate2Engine : public CTranslate2Engine {
public:
    MT_ERROR translate(std::string& output, std::string_view text, const char* target, const char* source) override;
    // "replace_unknowns".
    bool set_bool_option(std::string_view name, bool value) override;
    // "max_decoding_length" and "max_input_length"; a negative value is refused.
    bool set_int_option(std::string_view name, int value) override;
    // The package's own two lists.
    bool get_languages(std::string& source, std::string& target) override;

    // The source tokens and the target prefix of one text; false when there is nothing to
    // translate.
    virtual bool prepare_input(std::vector<std::string>& source_tokens, std::vector<std::string>& target_prefix,
                               std::string_view text, const char* target, const char* source) = 0;
    // The text of one hypothesis.
    virtual std::string decode_output(const std::vector<std::string>& tokens) = 0;

    // Takes the package over first (it stays the engine's even when loading fails), then reads the
    // model through it. False when the model cannot be loaded.
    bool load_from_package(std::unique_ptr<CModelPackage> package, const char* device);
    // A member of the package taken over was refused for inflating past its budget.
    bool package_too_large() const;
    // The translation of a batch of one: empty without a result; throws when the result has no
    // hypothesis.
    std::string best_translation(const std::vector<seq2seq::TranslationResult>& results);
    const seq2seq::TranslationOptions& translation_options() const { return options; }

protected:
    // Declared in reverse order of release: the reader goes first, the loader last.
    std::unique_ptr<seq2seq::ModelLoader> model_loader;
    std::unique_ptr<seq2seq::Translator> translator;
    seq2seq::TranslationOptions options;
    std::shared_ptr<CCT2ModelReader> model_reader;
};

// Failure codes of load_translate2_engine.
inline constexpr int engine_loaded = 0;
inline constexpr int engine_not_package = -1;
inline constexpr int engine_not_usable = -2;
inline constexpr int engine_unknown_version = -3;
inline constexpr int engine_too_large = -4;  // a member inflates past its budget

// A complete engine for the package, or null with `code` saying why.
std::unique_ptr<CTranslate2Engine> load_translate2_engine(const std::u16string& path, int& code);

}  // namespace qelt::mt::local
