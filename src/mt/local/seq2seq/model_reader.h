#pragma once
// Where a model's files come from: a packaged model serves them from memory, tests from a folder.
// The runtime asks for "model.bin", "config.json" and the vocabulary files by name.

#include <istream>
#include <memory>
#include <string>

namespace qelt::seq2seq {

class ModelReader {
public:
    virtual ~ModelReader() = default;

    // A text naming the model for messages (a package's path, a folder).
    virtual std::string get_model_id() const = 0;
    // The file's bytes as a stream, or null when the model has no such file. Files are always read
    // byte for byte; `binary` only says which kind of file the runtime expects.
    virtual std::unique_ptr<std::istream> get_file(const std::string& filename, bool binary) = 0;
};

}  // namespace qelt::seq2seq
