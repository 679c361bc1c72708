/*
 * Helpers that run segmentation on a string without opening a file and read back the unit texts
 * for comparison.
 */
#include "formats/text/txt_test_documents.h"

#include <gtest/gtest.h>

namespace qelt::testing {

std::unique_ptr<CTxtFormatProcessor> segmented_text(std::string_view text, std::uint32_t options,
                                                     CLanguageSupport* language, std::string* error) {
    auto processor = std::make_unique<CTxtFormatProcessor>(language);
    processor->options = options;
    processor->text = text;
    const std::string result = processor->segment();
    // A caller that passes error checks the message itself; otherwise a failed segmentation fails
    // the calling test here.
    if (error != nullptr)
        *error = result;
    else
        EXPECT_EQ(result, "");
    std::vector<CTranslationRecord> records;
    // The records are dropped; callers get the processor as it stands after get_segments.
    processor->get_segments(records);
    return processor;
}

std::vector<std::string> unit_texts(const CTxtFormatProcessor& processor) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < processor.units.size(); ++i)
        texts.push_back(processor.get_unit_text(static_cast<int>(i)));
    return texts;
}

}  // namespace qelt::testing
