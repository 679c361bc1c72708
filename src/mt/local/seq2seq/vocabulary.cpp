/*
 * Loads a model's token lists and builds the lookup from token text to id, an id being the token's
 * position in the list. read_vocabularies tries one shared list first, then a target and a source
 * list, each as JSON before plain text. Errors travel as returned texts, empty on success. The id
 * map holds views into the token strings, so it is filled only once the list is complete.
 */
#include "mt/local/seq2seq/vocabulary.h"

#include <nlohmann/json.hpp>

#include <iterator>
#include <memory>

namespace qelt::seq2seq {

namespace {

// The parser is told not to throw: malformed JSON gives a discarded value, which is not an array
// and so is refused here too.
bool read_json_tokens(std::istream& in, std::vector<std::string>& tokens) {
    const nlohmann::json list = nlohmann::json::parse(in, nullptr, false);
    if (!list.is_array())
        return false;
    tokens.reserve(list.size());
    for (const nlohmann::json& token : list) {
        if (!token.is_string())
            return false;
        tokens.push_back(token.get<std::string>());
    }
    return true;
}

// An empty line becomes an empty token, which keeps ids equal to line positions.
void read_lines(std::istream& in, std::vector<std::string>& tokens) {
    for (std::string line; std::getline(in, line);)
        tokens.push_back(std::move(line));
}

// The first of the file names the reader has, opened; null when it has none of them.
std::unique_ptr<std::istream> open_vocabulary(ModelReader& reader, const std::string& stem, bool& one_per_line) {
    if (auto json = reader.get_file(stem + ".json", false)) {
        one_per_line = false;
        return json;
    }
    one_per_line = true;
    return reader.get_file(stem + ".txt", false);
}

std::string read_one(std::istream& file, bool one_per_line, const std::string& unknown_token,
                     std::shared_ptr<const CVocabulary>& out) {
    auto vocabulary = std::make_shared<CVocabulary>();
    if (std::string error = vocabulary->read(file, one_per_line, unknown_token); !error.empty())
        return error;
    // Reached only after a successful read, so a failed one leaves `out` as it was.
    out = std::move(vocabulary);
    return {};
}

}  // namespace

std::string CVocabulary::read(std::istream& in, bool one_per_line, const std::string& unknown_token) {
    tokens.clear();
    ids.clear();
    if (one_per_line)
        read_lines(in, tokens);
    else if (!read_json_tokens(in, tokens))
        return "vocabulary is not a list of tokens";
    // The first of two equal tokens keeps its id, so later duplicates never hide it.
    ids.reserve(tokens.size() + 1);
    // emplace leaves an existing key alone: for the list a, b, a the map holds a at 0 and b at 1,
    // while token(2) still gives a.
    for (std::size_t i = 0; i < tokens.size(); ++i)
        ids.emplace(tokens[i], i);
    if (const auto it = ids.find(unknown_token); it != ids.end()) {
        unknown = it->second;
        return {};
    }
    // Appending may move the strings, so the views are rebuilt.
    tokens.push_back(unknown_token);
    ids.clear();
    for (std::size_t i = 0; i < tokens.size(); ++i)
        ids.emplace(tokens[i], i);
    // The appended token comes last, so no id from the file shifts: after three tokens it gets id
    // 3.
    unknown = tokens.size() - 1;
    return {};
}

std::size_t CVocabulary::id(std::string_view token) const {
    const auto it = ids.find(token);
    return it == ids.end() ? unknown : it->second;
}

std::string read_vocabularies(ModelReader& reader, const std::string& unknown_token, MODEL_VOCABULARIES& out) {
    bool one_per_line = false;
    if (auto shared = open_vocabulary(reader, "shared_vocabulary", one_per_line)) {
        std::string error = read_one(*shared, one_per_line, unknown_token, out.source);
        out.target = out.source;
        return error.empty() ? error : "shared vocabulary: " + error;
    }
    auto target = open_vocabulary(reader, "target_vocabulary", one_per_line);
    if (!target)
        return "the model has no vocabulary";
    // out.target stays set if the source list then fails, so `out` is complete only when the
    // returned text is empty.
    if (std::string error = read_one(*target, one_per_line, unknown_token, out.target);
        !error.empty())
        return "target vocabulary: " + error;
    auto source = open_vocabulary(reader, "source_vocabulary", one_per_line);
    if (!source)
        return "the model has no source vocabulary";
    if (std::string error = read_one(*source, one_per_line, unknown_token, out.source);
        !error.empty())
        return "source vocabulary: " + error;
    return {};
}

}  // namespace qelt::seq2seq
