#pragma once
// Analysis of written words into the stems they are built from.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qelt {

enum MORPHOLOGY_KIND : uint32_t {
    MORPHOLOGY_NOUN = 16,
    MORPHOLOGY_VERB = 32,
    MORPHOLOGY_ADJECTIVE = 48,
};

struct MORPHOLOGY_RESULT {
    std::string form;  // the stem, UTF-8
    uint32_t kind = 0;
    friend bool operator==(const MORPHOLOGY_RESULT&, const MORPHOLOGY_RESULT&) = default;
};

// A dictionary is a member of its language support and is never deleted through this
// interface, hence the protected destructor.
class CMorphologyDictionary {
public:
    // Replaces results with the analyses of the UTF-8 word and returns their number.
    virtual size_t analyze_word(std::vector<MORPHOLOGY_RESULT>& results, const char* word) const = 0;

protected:
    CMorphologyDictionary() = default;
    ~CMorphologyDictionary() = default;
};

}  // namespace qelt
