#pragma once
// A large Excel workbook for the benchmarks, generated in memory: two sheets of ten columns whose
// cells are 70% shared strings of English sentences (a tenth of the strings rich, most strings
// shown by several cells) and otherwise styled numbers and dates, with merged cells and column
// widths.

#include "deflated_package.h"

namespace qelt::bench {

// A workbook of about `cells` cells; the same count always gives the same bytes.
GENERATED_PACKAGE make_large_xlsx(int cells);

}  // namespace qelt::bench
