// Dictionaries for the aligner's tests, filled entry by entry in the order its lookups expect.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "project/dictionary_database.h"

namespace qelt::testing {

inline void add_entry(CDynamicDictionaryDatabase& dictionary, std::string_view source, std::string translation) {
    WORD_ID_STRING ids;
    ASSERT_TRUE(dictionary.encode(ids, source));
    dictionary.entries.emplace_back(0, 0, ids, std::move(translation), "");
    dictionary.entries.stable_sort(
        [](const auto& a, const auto& b) { return compare_word_ids(a.ids(), b.ids()) < 0; });
}

}  // namespace qelt::testing
