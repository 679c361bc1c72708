#pragma once
// The settings of "config.json" that decoding needs.

#include "mt/local/seq2seq/model_reader.h"

#include <optional>
#include <string>

namespace qelt::seq2seq {

struct MODEL_CONFIG {
    bool add_source_bos = false;
    bool add_source_eos = false;
    std::string bos_token = "<s>";
    std::string eos_token = "</s>";
    std::string unk_token = "<unk>";
    // None: the caller's target prefix gives the first decoder token.
    std::optional<std::string> decoder_start_token = "<s>";
    // 0: each norm's own default.
    float layer_norm_epsilon = 0;
};

// A model without "config.json" keeps the defaults; keys this runtime does not use are ignored.
std::string read_model_config(ModelReader& reader, MODEL_CONFIG& out);

}  // namespace qelt::seq2seq
