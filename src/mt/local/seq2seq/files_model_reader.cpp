#include "mt/local/seq2seq/files_model_reader.h"

#include <fstream>
#include <iterator>
#include <streambuf>
#include <system_error>

namespace qelt::seq2seq {

namespace {

// A get area over bytes that the reader keeps; nothing is ever written through it.
class CViewBuffer : public std::streambuf {
public:
    explicit CViewBuffer(const std::string& bytes) {
        char* begin = const_cast<char*>(bytes.data());
        setg(begin, begin, begin + bytes.size());
    }
};

// Reads the reader's bytes without a copy: a model file served to the runtime costs no more
// memory than the reader holds already. The buffer is a base so it exists before the stream.
class CViewStream : private CViewBuffer, public std::istream {
public:
    explicit CViewStream(const std::string& bytes) : CViewBuffer(bytes), std::istream(this) {}
};

}  // namespace

CFilesModelReader::CFilesModelReader(std::string model_id, std::map<std::string, std::string> files)
    : id(std::move(model_id)), files(std::move(files)) {}

std::shared_ptr<CFilesModelReader> CFilesModelReader::from_folder(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (!entry.is_regular_file(error))
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (!in.good() && !in.eof())
            return nullptr;
        files.emplace(entry.path().filename().string(), std::move(bytes));
    }
    if (error)
        return nullptr;
    return std::make_shared<CFilesModelReader>(folder.string(), std::move(files));
}

std::unique_ptr<std::istream> CFilesModelReader::get_file(const std::string& filename, bool) {
    asked.push_back(filename);
    const auto it = files.find(filename);
    if (it == files.end())
        return nullptr;
    given.push_back(filename);
    return std::make_unique<CViewStream>(it->second);
}

}  // namespace qelt::seq2seq
