#pragma once
// Large PowerPoint presentations for the benchmarks, generated in memory: slides with a title,
// paragraphs of formatted runs and a table, each with notes, sharing one layout and one master.

#include "deflated_package.h"

namespace qelt::bench {

// A .pptx package of `slides` slides. Each has a title, eight paragraphs of two sentences in three
// formatted runs, a 4×4 table and two notes paragraphs.
GENERATED_PACKAGE make_large_pptx(int slides);

}  // namespace qelt::bench
