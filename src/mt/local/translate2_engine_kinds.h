#pragma once
// The six kinds of local neural engine and the tables that turn the program's language codes into
// the tokens or prompt texts their models expect.

#include "mt/local/translate2_engine.h"

#include <sentencepiece_processor.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qelt::mt::local {

// Language code of the program → the model's own token, ordered by code.
using LANGUAGE_TOKEN_TABLE = std::map<std::string, std::string, std::less<>>;

const LANGUAGE_TOKEN_TABLE& m2m100_language_tokens();
const LANGUAGE_TOKEN_TABLE& mbart_language_codes();
const LANGUAGE_TOKEN_TABLE& nllb200_language_codes();
// Target code → the text put in front of the source, which is how a T5 model learns the target.
const LANGUAGE_TOKEN_TABLE& t5_prompt_prefixes();

// A bilingual model with one SentencePiece model.
class CNMTEngine final : public CBaseTranslate2Engine {
public:
    const char* get_language_token(const char* code) override;
    bool prepare_input(std::vector<std::string>& source_tokens, std::vector<std::string>& target_prefix,
                       std::string_view text, const char* target, const char* source) override;
    std::string decode_output(const std::vector<std::string>& tokens) override;

    sentencepiece::SentencePieceProcessor tokenizer;
};

// A bilingual model with separate source and target SentencePiece models.
class COpusTranslationEngine final : public CBaseTranslate2Engine {
public:
    const char* get_language_token(const char* code) override;
    bool prepare_input(std::vector<std::string>& source_tokens, std::vector<std::string>& target_prefix,
                       std::string_view text, const char* target, const char* source) override;
    std::string decode_output(const std::vector<std::string>& tokens) override;

    sentencepiece::SentencePieceProcessor source_tokenizer;
    sentencepiece::SentencePieceProcessor target_tokenizer;
};

// A model told the target language by a prompt in front of the text.
class CT5TranslationEngine final : public CBaseTranslate2Engine {
public:
    const char* get_language_token(const char* code) override;
    bool prepare_input(std::vector<std::string>& source_tokens, std::vector<std::string>& target_prefix,
                       std::string_view text, const char* target, const char* source) override;
    std::string decode_output(const std::vector<std::string>& tokens) override;

    sentencepiece::SentencePieceProcessor tokenizer;
};

// Multilingual models told both languages by special tokens: the source's in front of the text,
// the target's as the first token of the output, which the decoded text leaves out.
class CTransformersEngine : public CBaseTranslate2Engine {
public:
    // Both lists are the codes of the kind's table.
    bool get_languages(std::string& source, std::string& target) override;
    const char* get_language_token(const char* code) override;
    bool prepare_input(std::vector<std::string>& source_tokens, std::vector<std::string>& target_prefix,
                       std::string_view text, const char* target, const char* source) override;
    std::string decode_output(const std::vector<std::string>& tokens) override;

    sentencepiece::SentencePieceProcessor tokenizer;

protected:
    virtual const LANGUAGE_TOKEN_TABLE& language_table() const = 0;
};

class CM2M100Engine final : public CTransformersEngine {
protected:
    const LANGUAGE_TOKEN_TABLE& language_table() const override { return m2m100_language_tokens(); }
};

class CMBARTEngine final : public CTransformersEngine {
protected:
    const LANGUAGE_TOKEN_TABLE& language_table() const override { return mbart_language_codes(); }
};

class CNLLB200Engine final : public CTransformersEngine {
protected:
    const LANGUAGE_TOKEN_TABLE& language_table() const override { return nllb200_language_codes(); }
};

// A package member that holds a tokenizer of the engine, and where it is loaded.
struct TOKENIZER_MEMBER {
    const char* name;
    sentencepiece::SentencePieceProcessor* tokenizer;
};

// An engine of the package type (1 to 6) without tokenizers or model, and its tokenizer members in
// the order they are loaded; null for any other type.
std::unique_ptr<CBaseTranslate2Engine> make_translate2_engine(std::uint16_t type, std::vector<TOKENIZER_MEMBER>& tokenizers);

}  // namespace qelt::mt::local
