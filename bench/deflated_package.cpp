/*
 * Builds a package in memory by zipping the parts uncompressed, opening that zip, then rewriting
 * it with each part replaced by its own content.
 */
#include "deflated_package.h"

#include <sstream>

#include "office/ooxml_package.h"
#include "office/package_writer.h"
#include "testing/stored_zip.h"

namespace qelt::bench {

// The parts are stored first and the package writer compresses every one of them.
GENERATED_PACKAGE make_deflated_package(const std::vector<std::pair<std::string, std::string>>& parts) {
    GENERATED_PACKAGE out;
    PACKAGE_REPLACEMENTS compressed;
    for (const auto& [name, content] : parts) {
        out.unpacked_size += content.size();
        compressed[name] = content;
    }
    const std::string stored = testing::make_stored_zip(parts);
    COoxmlPackage package;
    std::ostringstream written;
    // If opening or rewriting fails, `bytes` stays empty although `unpacked_size` is already
    // counted, so only `bytes` shows the failure.
    if (open_ooxml_package(package, reinterpret_cast<const std::uint8_t*>(stored.data()), stored.size()) &&
        rewrite_package(package, written, compressed))
        out.bytes = std::move(written).str();
    return out;
}

}  // namespace qelt::bench
