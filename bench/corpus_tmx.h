#pragma once
// The 1,000,000 synthetic pairs of the memory benchmarks (synthetic_corpus.h) written as a TMX file
// in the codes other tools use, "en-US" and "zh-CN", one unit per pair; and the temporary TMX files
// the import benchmarks write.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace qelt::bench {

// A TMX file that `write` fills in the temporary folder, piece by piece so that writing costs no
// memory; removed when the program ends.
class CTemporaryTmx {
public:
    CTemporaryTmx(const std::string& name, const std::function<void(std::ofstream&)>& write);
    ~CTemporaryTmx();
    CTemporaryTmx(const CTemporaryTmx&) = delete;
    CTemporaryTmx& operator=(const CTemporaryTmx&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::uintmax_t size() const { return size_; }

private:
    std::filesystem::path path_;
    std::uintmax_t size_ = 0;
};

// Written on first use.
const CTemporaryTmx& corpus_tmx();

// Answers a language question, should one come, with the file's two codes in their order.
bool choose_english_to_chinese(const std::vector<std::u16string>& codes, int& source, int& target);

}  // namespace qelt::bench
