#pragma once
// A model's tokens and their ids, and the files they come from.

#include "mt/local/seq2seq/model_reader.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qelt::seq2seq {

class CVocabulary {
public:
    CVocabulary() = default;
    // The id index points into the token strings, so a copy would point into the original.
    CVocabulary(const CVocabulary&) = delete;
    CVocabulary& operator=(const CVocabulary&) = delete;

    // A JSON array of token strings, or with `one_per_line` the legacy text form. The unknown token
    // is appended when the file lacks it. An error text on a file that is not such a list.
    std::string read(std::istream& in, bool one_per_line, const std::string& unknown_token);

    std::size_t size() const { return tokens.size(); }
    const std::string& token(std::size_t id) const { return tokens[id]; }
    // The id of a token; a token the model does not know gets the unknown token's id.
    std::size_t id(std::string_view token) const;
    std::size_t unknown_id() const { return unknown; }

private:
    std::vector<std::string> tokens;
    std::unordered_map<std::string_view, std::size_t> ids;
    std::size_t unknown = 0;
};

struct MODEL_VOCABULARIES {
    // Both point at `shared` when the model has one vocabulary for both sides.
    std::shared_ptr<const CVocabulary> source;
    std::shared_ptr<const CVocabulary> target;
};

// Reads "shared_vocabulary" or "source_vocabulary" + "target_vocabulary", each as ".json" or
// ".txt", through the reader.
std::string read_vocabularies(ModelReader& reader, const std::string& unknown_token, MODEL_VOCABULARIES& out);

}  // namespace qelt::seq2seq
