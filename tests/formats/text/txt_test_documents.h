#pragma once
// Plain-text documents made in the tests, divided by the real English and Chinese splitters.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/text/txt_format_processor.h"
#include "text/language_support.h"

namespace qelt::testing {

inline CLanguageSupport* chinese_support() { return get_language_support(1); }
inline CLanguageSupport* english_support() { return get_language_support(2); }

// A processor holding the text divided by the options, numbered as an import numbers it; the
// error text of the division in `error` when given.
std::unique_ptr<CTxtFormatProcessor> segmented_text(std::string_view text, std::uint32_t options = 0,
                                                     CLanguageSupport* language = english_support(),
                                                     std::string* error = nullptr);

// The texts of all units.
std::vector<std::string> unit_texts(const CTxtFormatProcessor& processor);

}  // namespace qelt::testing
