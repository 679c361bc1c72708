#pragma once
// Full-width/half-width conversion of every translation of a document.

#include "project/data_file.h"
#include "text/width_conversion.h"

namespace qelt {

// Converts the non-empty target of every record, locked records included, moving each target's
// tag codes with their characters. A record that cannot be converted without harm (see
// `convert_text_width`) stays as it was and is counted as skipped. The file is marked modified
// when a target changed.
WIDTH_CONVERSION_COUNTS convert_data_file_widths(CDataFile& file, bool to_full, WIDTH_CLASS_MASK mask);

}  // namespace qelt
