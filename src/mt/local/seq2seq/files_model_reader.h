#pragma once
// A model whose files are held in memory by name: a model folder read from disk, or bytes made
// up by a test or a fuzzer. Packaged models have their own reader that inflates members on demand.

#include "mt/local/seq2seq/model_reader.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qelt::seq2seq {

class CFilesModelReader : public ModelReader {
public:
    CFilesModelReader(std::string model_id, std::map<std::string, std::string> files);

    // Every regular file of the folder; null when the folder cannot be read.
    static std::shared_ptr<CFilesModelReader> from_folder(const std::filesystem::path& folder);

    std::string get_model_id() const override { return id; }
    std::unique_ptr<std::istream> get_file(const std::string& filename, bool binary) override;

    // The names the runtime asked for and those it was given, in order.
    const std::vector<std::string>& requested() const { return asked; }
    const std::vector<std::string>& served() const { return given; }

private:
    std::string id;
    std::map<std::string, std::string> files;
    std::vector<std::string> asked;
    std::vector<std::string> given;
};

}  // namespace qelt::seq2seq
