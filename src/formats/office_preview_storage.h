#pragma once
// What the Word and PowerPoint preview pages load besides themselves: the kind's style sheet and
// script from the built-in archive, and the pictures of the document's package.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "project/file_format_processor.h"

namespace qelt {

class COoxmlPackage;

// The package's parts for the page, each with its MIME type. Metafiles are converted once and
// kept: EMF as PNG, WMF as SVG; a failed conversion answers null and is tried again next time.
class CPreviewPackageImages {
public:
    // Null without a package, for a name the package does not hold, or a part that cannot be shown.
    const char* read(const COoxmlPackage* package, std::vector<std::uint8_t>& data, std::string_view name);
    void clear() { converted_.clear(); }

private:
    std::map<std::string, std::vector<std::uint8_t>, std::less<>> converted_;
};

// "index.html" is the processor's page; "<kind>.css" and "<kind>.js" come from the archive's
// preview templates; any other name is a picture of the package.
class COfficePreviewStorage : public CPreviewFileSystem {
public:
    COfficePreviewStorage(CFileFormatProcessor& processor, std::string_view kind);
    const char* read_file(std::vector<std::uint8_t>& data, std::string_view name, std::uint32_t value) override;

protected:
    virtual const char* read_package_image(std::vector<std::uint8_t>& data, std::string_view name) = 0;

private:
    CFileFormatProcessor& processor_;
    std::string style_sheet_;
    std::string script_;
};

// The page may load its own files and the document's parts, nothing from elsewhere: style sheets
// and pictures in the document could otherwise name remote addresses. The program reaches the
// page's script ("select") through scripts that the web view runs with eval, so eval stays
// allowed; inline scripts and every other source stay barred.
inline constexpr std::string_view kPreviewSecurityPolicy =
    "<meta http-equiv='Content-Security-Policy' content=\"default-src client:; script-src client: 'unsafe-eval'; "
    "style-src client: 'unsafe-inline'\">";

}  // namespace qelt
