#pragma once
// A project for the lookup tests: one data file of given units, a referenced memory file of
// generated pairs with some pairs of the test's own, a little in the project's own memory and a
// term and a plain word in its dictionary.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "project/data_file.h"
#include "project/project_file.h"
#include "testing/temp_dir.h"
#include "text/english_support.h"

namespace qelt::testing {

using TEXT_PAIRS = std::vector<std::pair<std::string, std::string>>;

// Sentences of 6 to 14 words over a vocabulary of 2,000 made-up words, always the same ones.
TEXT_PAIRS generated_pairs(std::size_t count);

// Own memory: "the old bridge crosses the river" / "旧桥横跨河流". Dictionary: the term "bank" /
// "银行" and the plain word "morning" / "早上".
struct CLookupProject {
    CLookupProject(std::size_t generated, const TEXT_PAIRS& extra, const std::vector<std::string>& units);

    TempDir folder;
    CEnglishSupport english{testing::bin_dir() / "language" / "english.model"};
    std::unique_ptr<CProjectFile> project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    CDataFile* file = nullptr;
};

}  // namespace qelt::testing
