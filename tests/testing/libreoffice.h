#pragma once
// Reading documents back through LibreOffice (headless, with its own profile in the folder).

#include <filesystem>
#include <string>

#include "testing/temp_dir.h"

namespace qelt::testing {

// The document's text as LibreOffice reads it (UTF-8 plain text); the conversion's profile, text
// and log go into the folder. A failed conversion is a test failure with LibreOffice's output.
std::string text_seen_by_libreoffice(const TempDir& work, const std::filesystem::path& document);

}  // namespace qelt::testing
