/*
 * Word export is refused: every call returns the same error text and writes nothing.
 */
#include "formats/docx_format_processor.h"

namespace qelt {

std::string CDocxFormatProcessor::export_file_ex(const std::filesystem::path& /*path*/,
                                                 const EXPORT_OPTIONS& /*options*/, int /*mode*/) {
    return "无法导出Word文件。";
}

}  // namespace qelt
