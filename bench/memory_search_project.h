#pragma once
// The memory search's input in the benchmarks: the 1,000,000 pairs of the synthetic corpus and a
// query of two of its words. Built once per process. Also the corpus added to any memory.

#include <string>

#include "project/project_file.h"

namespace qelt::bench {

// Adds the 1,000,000 pairs to the memory, in the corpus's order.
void add_corpus_pairs(CDynamicTMDatabase& memory);

// The pairs in the project memory (editable: records on the heap one by one) or, in a second
// project, as a reference memory (".qpm": one image read in place).
CProjectFile& memory_search_project(bool reference);

// Two words of ranks 40 and 700 (in about 10 % and 1 % of the sources), anywhere in the source.
std::u16string two_word_memory_query();
// The word of rank 40 alone: its hits pass the 1,000 the search stops at.
std::u16string one_word_memory_query();

}  // namespace qelt::bench
