#pragma once
// Large PowerPoint presentations for the benchmarks, generated in memory: slides with a title,
// paragraphs of formatted runs and a table, each with notes, sharing one layout and one master.

#include "deflated_package.h"

namespace qelt::bench {

// A .pptx package of `slides` slides. Each has a title, eight paragraphs of two sentences in three
// formatted runs, a 4×4 table and two notes paragraphs.
GENERATED_PACKAGE make_large_pptx(int slides);

// A .pptx package for the slide preview: a theme and master text styles, and on each slide a title,
// bulleted and numbered lists, ten preset shapes with solid and gradient fills, outlines, arrow
// heads and shadows, a group, a picture, a table on every fifth slide, and notes.
GENERATED_PACKAGE make_preview_pptx(int slides);

}  // namespace qelt::bench
