/*
 * Turns text into the token lists each kind of translation model reads, and the model's output
 * tokens back into text. make_translate2_engine creates the engine for a type number and hands out
 * pointers to its still empty tokenizers, which have to be loaded before prepare_input or
 * decode_output can work. prepare_input cuts the text into SentencePiece pieces and adds the end
 * token, plus a prompt or language tokens for the kinds that need them. decode_output joins the
 * pieces the model returned. Language codes are looked up in constant tables, or compared with two
 * fixed codes for the bilingual kinds, and an unknown code gives null.
 */
#include "mt/local/translate2_engine_kinds.h"

#include <cstring>

namespace qelt::mt::local {

namespace {

constexpr const char* end_token = "</s>";

std::vector<std::string> encode(const sentencepiece::SentencePieceProcessor& tokenizer, std::string_view text) {
    // Pointer and length are passed on separately because a string_view need not end in a zero
    // byte.
    return tokenizer.EncodeAsPieces(absl::string_view(text.data(), text.size()));
}

// The pieces of the text and the end token; false when the text gives no pieces.
bool encode_sentence(const sentencepiece::SentencePieceProcessor& tokenizer, std::string_view text,
                     std::vector<std::string>& source_tokens) {
    // The caller's vector is overwritten even when the result is false, and is then left empty.
    source_tokens = encode(tokenizer, text);
    if (source_tokens.empty()) return false;
    source_tokens.emplace_back(end_token);
    return true;
}

const char* find_token(const LANGUAGE_TOKEN_TABLE& table, const char* code) {
    if (!code) return nullptr;
    // The table's transparent comparison (std::less<>) lets a string_view be looked up without
    // building a std::string. The pointer returned below stays valid because the tables are
    // constant statics.
    const auto found = table.find(std::string_view(code));
    return found == table.end() ? nullptr : found->second.c_str();
}

// The bilingual kinds name only their own two sides.
const char* bilingual_language_token(const char* code) {
    // strcmp must not be given null, so a missing code is answered first.
    if (!code) return nullptr;
    if (std::strcmp(code, "en") == 0) return "en";
    if (std::strcmp(code, "zh") == 0) return "zh";
    return nullptr;
}

}  // namespace

// Code and token do not always match: "nb" gives "__no__", so a token cannot be formed by putting
// underscores around the code.
const LANGUAGE_TOKEN_TABLE& m2m100_language_tokens() {
    static const LANGUAGE_TOKEN_TABLE table = {
        {"ar", "__ar__"}, {"bg", "__bg__"}, {"cs", "__cs__"}, {"da", "__da__"}, {"de", "__de__"}, {"el", "__el__"},
        {"en", "__en__"}, {"es", "__es__"}, {"et", "__et__"}, {"fi", "__fi__"}, {"fr", "__fr__"}, {"hu", "__hu__"},
        {"id", "__id__"}, {"it", "__it__"}, {"ja", "__ja__"}, {"ko", "__ko__"}, {"lt", "__lt__"}, {"lv", "__lv__"},
        {"nb", "__no__"}, {"nl", "__nl__"}, {"pl", "__pl__"}, {"pt", "__pt__"}, {"ro", "__ro__"}, {"ru", "__ru__"},
        {"sk", "__sk__"}, {"sl", "__sl__"}, {"sv", "__sv__"}, {"th", "__th__"}, {"tr", "__tr__"}, {"uk", "__uk__"},
        {"vi", "__vi__"}, {"zh", "__zh__"},
    };
    return table;
}

// Smaller than the M2M100 table: bg, da, el, hu, ko, nb, sk and sl are absent. find_token gives
// null for them, and prepare_input then refuses the direction.
const LANGUAGE_TOKEN_TABLE& mbart_language_codes() {
    static const LANGUAGE_TOKEN_TABLE table = {
        {"ar", "ar_AR"}, {"cs", "cs_CZ"}, {"de", "de_DE"}, {"en", "en_XX"}, {"es", "es_XX"}, {"et", "et_EE"},
        {"fi", "fi_FI"}, {"fr", "fr_XX"}, {"id", "id_ID"}, {"it", "it_IT"}, {"ja", "ja_XX"}, {"lt", "lt_LT"},
        {"lv", "lv_LV"}, {"nl", "nl_XX"}, {"pl", "pl_PL"}, {"pt", "pt_XX"}, {"ro", "ro_RO"}, {"ru", "ru_RU"},
        {"sv", "sv_SE"}, {"th", "th_TH"}, {"tr", "tr_TR"}, {"uk", "uk_UA"}, {"vi", "vi_VN"}, {"zh", "zh_CN"},
    };
    return table;
}

// Has two codes the other tables lack, "cht" and "yue". Both map to tokens in Traditional script,
// while plain "zh" means Simplified here.
const LANGUAGE_TOKEN_TABLE& nllb200_language_codes() {
    // Arabic is the model's Modern Standard Arabic in Arabic script.
    static const LANGUAGE_TOKEN_TABLE table = {
        {"ar", "arb_Arab"}, {"bg", "bul_Cyrl"}, {"cht", "zho_Hant"}, {"cs", "ces_Latn"}, {"da", "dan_Latn"},
        {"de", "deu_Latn"}, {"el", "ell_Grek"}, {"en", "eng_Latn"}, {"es", "spa_Latn"}, {"et", "est_Latn"},
        {"fi", "fin_Latn"}, {"fr", "fra_Latn"}, {"hu", "hun_Latn"}, {"id", "ind_Latn"}, {"it", "ita_Latn"},
        {"ja", "jpn_Jpan"}, {"ko", "kor_Hang"}, {"lt", "lit_Latn"}, {"lv", "lvs_Latn"}, {"nb", "nob_Latn"},
        {"nl", "nld_Latn"}, {"pl", "pol_Latn"}, {"pt", "por_Latn"}, {"ro", "ron_Latn"}, {"ru", "rus_Cyrl"},
        {"sk", "slk_Latn"}, {"sl", "slv_Latn"}, {"sv", "swe_Latn"}, {"th", "tha_Thai"}, {"tr", "tur_Latn"},
        {"uk", "ukr_Cyrl"}, {"vi", "vie_Latn"}, {"yue", "yue_Hant"}, {"zh", "zho_Hans"},
    };
    return table;
}

const LANGUAGE_TOKEN_TABLE& t5_prompt_prefixes() {
    // The space at the end of each prefix matters, since the text is appended straight after it.
    static const LANGUAGE_TOKEN_TABLE table = {
        {"en", "translate to en: "},
        {"ru", "translate to ru: "},
        {"zh", "translate to zh: "},
    };
    return table;
}

const char* CNMTEngine::get_language_token(const char* code) { return bilingual_language_token(code); }

// The languages are ignored and the target prefix is left untouched: the model's direction is
// fixed, so the pieces and the end token are the whole input.
bool CNMTEngine::prepare_input(std::vector<std::string>& source_tokens, std::vector<std::string>&,
                               std::string_view text, const char*, const char*) {
    return encode_sentence(tokenizer, text, source_tokens);
}

std::string CNMTEngine::decode_output(const std::vector<std::string>& tokens) { return tokenizer.DecodePieces(tokens); }

const char* COpusTranslationEngine::get_language_token(const char* code) { return bilingual_language_token(code); }

// Source text must be cut with the source tokenizer and output joined with the target one, as the
// two SentencePiece models may have different vocabularies.
bool COpusTranslationEngine::prepare_input(std::vector<std::string>& source_tokens, std::vector<std::string>&,
                                           std::string_view text, const char*, const char*) {
    return encode_sentence(source_tokenizer, text, source_tokens);
}

std::string COpusTranslationEngine::decode_output(const std::vector<std::string>& tokens) {
    return target_tokenizer.DecodePieces(tokens);
}

// The "token" of this kind is a whole prompt prefix, not a single vocabulary entry.
const char* CT5TranslationEngine::get_language_token(const char* code) { return find_token(t5_prompt_prefixes(), code); }

// The prompt alone still goes to the model, so an empty text is translated too.
bool CT5TranslationEngine::prepare_input(std::vector<std::string>& source_tokens, std::vector<std::string>&,
                                         std::string_view text, const char* target, const char*) {
    // Only the target decides whether the request can be served; the source language is not looked
    // at.
    const char* prefix = get_language_token(target);
    if (!prefix) return false;
    // Prefix and text are encoded as one string. With target "zh" and text "Hello" the tokenizer
    // sees "translate to zh: Hello", and the end token follows its pieces.
    source_tokens = encode(tokenizer, std::string(prefix).append(text));
    source_tokens.emplace_back(end_token);
    return true;
}

std::string CT5TranslationEngine::decode_output(const std::vector<std::string>& tokens) {
    return tokenizer.DecodePieces(tokens);
}

bool CTransformersEngine::get_languages(std::string& source, std::string& target) {
    // Without a loaded model no language is offered, and both output strings keep what they held.
    if (!model_reader) return false;
    std::string list(1, ':');
    // A colon stands on both sides of every code, as in ":ar:cs:de:", so a search for ":cs:"
    // cannot match part of a longer code.
    for (const auto& [code, token] : language_table()) list.append(code).push_back(':');
    source = list;
    target = std::move(list);
    return true;
}

const char* CTransformersEngine::get_language_token(const char* code) { return find_token(language_table(), code); }

bool CTransformersEngine::prepare_input(std::vector<std::string>& source_tokens, std::vector<std::string>& target_prefix,
                                        std::string_view text, const char* target, const char* source) {
    // The pieces go into a local vector and both languages are checked before any output is
    // written, so a false result leaves the caller's vectors unchanged.
    std::vector<std::string> pieces = encode(tokenizer, text);
    if (pieces.empty()) return false;
    const char* source_token = get_language_token(source);
    const char* target_token = get_language_token(target);
    if (!source_token || !target_token) return false;
    source_tokens.clear();
    // Two more than the pieces: the source token in front and the end token behind.
    source_tokens.reserve(pieces.size() + 2);
    source_tokens.emplace_back(source_token);
    std::move(pieces.begin(), pieces.end(), std::back_inserter(source_tokens));
    source_tokens.emplace_back(end_token);
    // The decoder is made to start with this token. For M2M100 from en to de, the source is
    // "__en__", the pieces and "</s>", and the prefix is "__de__".
    target_prefix.assign(1, target_token);
    return true;
}

std::string CTransformersEngine::decode_output(const std::vector<std::string>& tokens) {
    // The first token is the language token from the target prefix, so one token alone holds no
    // text. The check also keeps begin() + 1 within range when the list is empty.
    if (tokens.size() < 2) return {};
    return tokenizer.DecodePieces(std::vector<std::string>(tokens.begin() + 1, tokens.end()));
}

std::unique_ptr<CBaseTranslate2Engine> make_translate2_engine(std::uint16_t type, std::vector<TOKENIZER_MEMBER>& tokenizers) {
    const auto with_tokenizer = [&]<typename ENGINE>(std::unique_ptr<ENGINE> engine, const char* member) {
        // Replaces whatever the list held. The pointer goes to a member of the heap object, so it
        // survives the move of the unique_ptr below but is valid only as long as the engine lives.
        tokenizers = {{member, &engine->tokenizer}};
        return std::unique_ptr<CBaseTranslate2Engine>(std::move(engine));
    };
    switch (type) {
    case 1:
        return with_tokenizer(std::make_unique<CNMTEngine>(), "sentencepiece.bpe.model");
    case 2: {
        auto engine = std::make_unique<COpusTranslationEngine>();
        // This kind has no single member called tokenizer, so it fills the list itself instead of
        // using the lambda.
        tokenizers = {{"source.spm", &engine->source_tokenizer}, {"target.spm", &engine->target_tokenizer}};
        return engine;
    }
    case 3:
        return with_tokenizer(std::make_unique<CM2M100Engine>(), "sentencepiece.bpe.model");
    case 4:
        return with_tokenizer(std::make_unique<CMBARTEngine>(), "sentencepiece.bpe.model");
    case 5:
        return with_tokenizer(std::make_unique<CNLLB200Engine>(), "sentencepiece.bpe.model");
    case 6:
        return with_tokenizer(std::make_unique<CT5TranslationEngine>(), "spiece.model");
    // The tokenizer list is not cleared here, so the caller has to test the engine for null before
    // using it.
    default:
        return nullptr;
    }
}

}  // namespace qelt::mt::local
